// The Structogram extension in a real VS Code: code-server in Debian's
// chromium, headless, driven through the DevTools protocol the way a person
// would use it: keyboard shortcuts, the command palette, clicks. Checks that
// the view beside the editor shows the function at the cursor, that a click
// on a block moves the cursor to that block's line, that the cursor marks
// the block holding it, that unsaved edits reach the picture, that the code
// lenses open a function, that export writes a file, and that the picture
// is not blank.
// Usage: node structogram_test.mjs CHROMIUM URL WORKSPACE OUT
//   URL: code-server's address (loopback); WORKSPACE: the folder it shows,
//   holding queue.c; OUT: where screenshots and exports go.
// With QVB_MEASURE=N set, it also prints how long N cursor moves between
// the functions of WORKSPACE/long.c (lines in WORKSPACE/long.json) take to
// show their picture (no assertion).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import puppeteer from 'puppeteer-core';

const [chromium, url, workspace, out] = process.argv.slice(2);
const failures = [];
let passed = 0;
function check(ok, what) {
  if (ok) {
    ++passed;
    console.log('ok: ' + what);
  } else {
    failures.push(what);
    console.error('FAILED: ' + what);
  }
}

// Waits for `probe` to return a truthy value; fails naming `what`.
async function until(what, probe, timeout = 30000) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      last = await probe();
      if (last) return last;
    } catch (e) {
      last = e;
    }
    if (Date.now() > end) {
      throw new Error(`timed out after ${timeout / 1000} s waiting for ${what}` +
                      (last instanceof Error ? ` (${last.message})` : ''));
    }
    await new Promise((r) => setTimeout(r, 100));
  }
}

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'qvb-chromium-'));
const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  userDataDir: profile,
  // Loopback only: chromium's own background traffic would only fail.
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
         '--disable-background-networking', '--disable-component-update',
         '--disable-sync', '--disable-dev-shm-usage', '--window-size=1500,900'],
  defaultViewport: { width: 1500, height: 900 },
});

const origin = new URL(url).origin;
const offsite = [];
const cspErrors = [];
let shot = 0;

try {
  const page = await browser.newPage();
  page.on('request', (r) => {
    const u = r.url();
    if (!u.startsWith(origin) && !/^(data|blob|vscode-[a-z-]+):/.test(u)) offsite.push(u);
  });
  page.on('console', (m) => {
    if (/Content Security Policy/i.test(m.text())) cspErrors.push(m.text());
  });

  async function screenshot(name) {
    const file = path.join(out, `${String(++shot).padStart(2, '0')}-${name}.png`);
    await page.screenshot({ path: file });
    return file;
  }

  // --- the workbench and the file -------------------------------------
  await page.goto(`${url}?folder=${encodeURIComponent(workspace)}`, { waitUntil: 'domcontentloaded' });
  await until('the workbench', () => page.$('.monaco-workbench .part.editor'), 60000);
  await until('the explorer listing queue.c',
    () => page.$$eval('.explorer-folders-view .monaco-list-row', (rows) =>
      rows.some((r) => r.textContent.includes('queue.c'))), 60000);

  const keys = page.keyboard;
  async function chord(...names) {
    for (const n of names) await keys.down(n);
    for (const n of names.reverse()) await keys.up(n);
  }

  // Quick open, as a person opens a file.
  async function openFile(name) {
    await chord('Control', 'p');
    await until('quick open', () => page.$('.quick-input-widget:not([style*="display: none"]) input'));
    await keys.type(name);
    await until(`quick open offering ${name}`, () => page.$$eval('.quick-input-list .monaco-list-row',
      (rows, n) => rows.some((r) => r.textContent.includes(n)), name));
    await keys.press('Enter');
    await until(`${name} in the editor`, () => page.$eval('.tab.active', (t) => t.textContent.includes(name)));
    await until(`${name}'s text`, () => page.$eval('.monaco-editor .view-lines', (v) => v.textContent.length > 20));
  }

  async function cursor() {
    const text = await page.$eval('[id="status.editor.selection"]', (e) => e.textContent.trim());
    const m = /Ln (\d+), Col (\d+)/.exec(text);
    return m ? { line: Number(m[1]), column: Number(m[2]) } : null;
  }

  async function editorFocused() {
    return page.evaluate(() => !!document.activeElement?.closest('.monaco-editor .native-edit-context, .monaco-editor textarea, .monaco-editor'));
  }

  // Go to Line, as a person does.
  async function goToLine(line) {
    await chord('Control', 'g');
    await until('the Go to Line box', () => page.$('.quick-input-widget:not([style*="display: none"]) input'));
    await keys.type(String(line));
    await keys.press('Enter');
    await until(`the cursor on line ${line}`, async () => (await cursor())?.line === line);
  }

  async function runCommand(title) {
    await chord('Control', 'Shift', 'p');
    await until('the command palette', () => page.$('.quick-input-widget:not([style*="display: none"]) input'));
    await keys.type(title);
    await until(`the command "${title}" in the palette`, () => page.$$eval('.quick-input-list .monaco-list-row',
      (rows, t) => rows.some((r) => r.textContent.includes(t)), title));
    await keys.press('Enter');
  }

  // The webview's page is an iframe in an iframe: the frame holding #stage.
  async function viewFrame() {
    for (const f of page.frames()) {
      try {
        if (await f.$('#stage')) return f;
      } catch {
        // A frame going away while looked at.
      }
    }
    return null;
  }

  // What the view shows: the SVG's title, its words, its blocks, the marked one.
  async function view() {
    const f = await viewFrame();
    if (!f) return null;
    return f.evaluate(() => {
      const svg = document.querySelector('#stage svg');
      const status = document.getElementById('status');
      if (!svg) return { svg: false, status: status.hidden ? '' : status.textContent };
      const blocks = [...svg.querySelectorAll('g.blk')].map((g) => ({
        line: Number(g.getAttribute('data-line')),
        end: Number(g.getAttribute('data-end-line')),
        text: g.textContent.trim(),
        marked: g.classList.contains('marked'),
      }));
      const marked = svg.querySelector('g.blk.marked > rect.hit');
      const style = marked ? getComputedStyle(marked) : null;
      return {
        svg: true,
        title: svg.querySelector('title')?.textContent ?? '',
        text: svg.textContent,
        blocks,
        markFill: style ? { fill: style.fill, opacity: Number(style.fillOpacity) } : null,
        color: getComputedStyle(svg).color,
        status: status.hidden ? '' : status.textContent,
      };
    });
  }

  async function viewShowing(what, test, timeout) {
    try {
      return await until(what, async () => {
        const v = await view();
        return v && v.svg && test(v) ? v : null;
      }, timeout);
    } catch (e) {
      await screenshot('failed');
      throw new Error(`${e.message}; the view had: ${JSON.stringify(await view().catch(() => null))?.slice(0, 600)}`);
    }
  }

  function markedLines(v) {
    return v.blocks.filter((b) => b.marked).map((b) => b.line);
  }

  await openFile('queue.c');
  // Line 47: the for loop of queue_drop_negative.
  await goToLine(47);
  await runCommand('Structogram: Show');
  let v = await viewShowing('the view showing queue_drop_negative',
    (x) => x.title.includes('queue_drop_negative'), 60000);
  check(v.title.includes('void queue_drop_negative(struct queue *q)'), 'the view shows the function at the cursor: ' + v.title);
  check(v.text.includes('kept++;') && v.text.includes('q->count = kept;'), 'the picture holds the function\'s statements');
  check(v.blocks.length >= 5, `the picture has blocks (${v.blocks.length})`);
  check(!v.text.includes('queue_push') && !v.text.includes('"empty"'), 'the picture holds no other function');

  // The cursor's line marks the innermost block holding it.
  v = await viewShowing('the block of line 47 marked', (x) => markedLines(x).length === 1);
  check(markedLines(v)[0] === 47, 'line 47 marks the loop that starts there: ' + markedLines(v));
  check(v.markFill && v.markFill.fill !== 'transparent' && v.markFill.fill !== 'rgba(0, 0, 0, 0)' &&
        v.markFill.opacity > 0 && v.markFill.opacity < 1,
        'the marked block has a translucent fill: ' + JSON.stringify(v.markFill));
  // vons draws in black; the dark theme's light text colour must reach it.
  const rgb = (v.color.match(/\d+/g) || []).slice(0, 3).map(Number);
  check(rgb.length === 3 && rgb[0] + rgb[1] + rgb[2] > 450,
        'the picture takes the dark theme\'s text colour: ' + v.color);
  await screenshot('shown');

  // Focus back to the editor (the view took none), then move the cursor.
  await goToLine(52);
  v = await viewShowing('the block of line 52 (kept++) marked',
    (x) => markedLines(x).length === 1 && markedLines(x)[0] === 52);
  check(v.blocks.find((b) => b.marked).text.includes('kept++'), 'moving the cursor marks the block holding it');
  await goToLine(48);
  v = await viewShowing('the block of line 48 marked', (x) => markedLines(x)[0] === 48);
  check(markedLines(v).length === 1, 'one block is marked at a time');

  // A click on a block puts the cursor on its line.
  const frame = await viewFrame();
  const target = v.blocks.find((b) => b.text.includes('q->items[(q->head + kept) % QUEUE_SIZE] = v;'));
  check(target && target.line === 51, 'the assignment\'s block names its line 51: ' + JSON.stringify(target));
  const handle = await frame.$(`g.blk[data-line="${target.line}"] rect.hit`);
  await handle.click();
  await until(`the cursor on line ${target.line} after the click`, async () => (await cursor())?.line === target.line);
  const at = await cursor();
  check(at.line === 51 && at.column === 9, `a click on a block puts the cursor on its first word: Ln ${at.line}, Col ${at.column}`);
  v = await viewShowing('the clicked block marked', (x) => markedLines(x)[0] === 51);
  check(true, 'the clicked block is marked');

  // Unsaved edits reach the picture through standard input. The editor has
  // the focus again after the click, so typing goes into the buffer.
  await until('the editor focused after the click', editorFocused);
  await keys.press('End');
  await keys.press('Enter');
  await keys.type('kept += 0;');
  v = await viewShowing('the typed statement in the picture', (x) => x.text.includes('kept += 0;'));
  check(v.blocks.some((b) => b.line === 52 && b.text.includes('kept += 0;')),
        'an unsaved edit shows in the picture, at its line');
  const dirty = await page.$eval('.tab.active', (t) => t.classList.contains('dirty'));
  check(dirty, 'the edit is unsaved');
  await screenshot('edited');

  // Leaving every function keeps the picture and says so.
  await goToLine(43);
  v = await viewShowing('the note that line 43 has no function', (x) => /No function at line 43/.test(x.status));
  check(markedLines(v).length === 0 && v.title.includes('queue_drop_negative'),
        'between functions the last picture stays, unmarked');

  // Another function: the picture follows the cursor.
  await goToLine(35);
  v = await viewShowing('queue_pop after moving to line 35', (x) => x.title.includes('queue_pop'));
  check(v.status === '' && markedLines(v)[0] === 35, 'moving into another function shows it, marked at the cursor');

  // A code lens above each function opens it.
  const lenses = await until('the code lenses', async () => {
    const l = await page.$$eval('.monaco-editor .codelens-decoration a', (as) => as.map((a) => a.textContent));
    return l.filter((t) => t === 'Structogram').length >= 3 ? l : null;
  });
  check(lenses.every((t) => t === 'Structogram'), `the code lenses say Structogram (${lenses.length})`);
  // The cursor in queue_pop, a few lines below the lens: the lens is then
  // on screen, and its element is looked up afresh (the editor reuses the
  // elements of lines it scrolls away).
  await goToLine(36);
  await viewShowing('queue_pop at line 36', (x) => x.title.includes('queue_pop'));
  // Where the lens above queue_push stands, found and read in one step in
  // the page: the editor renders lenses anew as it likes, so an element
  // held across steps may be gone by the time it is clicked.
  const lensAt = () => page.evaluate(() => {
    const lines = [...document.querySelectorAll('.monaco-editor .view-line')].map((l) => ({
      top: l.getBoundingClientRect().top, text: l.textContent.replace(/\s+/g, ' ') }));
    for (const a of document.querySelectorAll('.monaco-editor .codelens-decoration a')) {
      const r = a.getBoundingClientRect();
      const next = lines.filter((l) => l.top > r.top).sort((x, y) => x.top - y.top)[0];
      if (r.width > 0 && next && next.text.includes('int queue_push(')) {
        return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
      }
    }
    return null;
  });
  for (let attempt = 1; ; ++attempt) {
    const at = await until('the lens above queue_push', lensAt);
    await page.mouse.click(at.x, at.y);
    try {
      await until('queue_push after the code lens', async () => (await view())?.title?.includes('queue_push'), 5000);
      break;
    } catch (e) {
      if (attempt === 3) throw e;
    }
  }
  v = await viewShowing('queue_push after the code lens', (x) => x.title.includes('queue_push'));
  check(true, 'the code lens shows its function');

  // Export: the save dialog (code-server's own, in the page) offers a name
  // beside the file; Enter writes the PDF.
  await goToLine(35);
  await viewShowing('queue_pop again', (x) => x.title.includes('queue_pop'));
  const pdf = path.join(workspace, 'queue_pop.pdf');
  await runCommand('Structogram: Export as PDF');
  const input = await until('the save dialog', () => page.$('.quick-input-widget:not([style*="display: none"]) input'));
  const offered = await until('the offered file name', async () => {
    const value = await input.evaluate((e) => e.value);
    return value && value.endsWith('.pdf') ? value : null;
  });
  check(offered.endsWith('/queue_pop.pdf'), 'the save dialog offers the function\'s name: ' + offered);
  await keys.press('Enter');
  await until(`${pdf} written`, () => fs.existsSync(pdf) && fs.statSync(pdf).size > 500);
  check(fs.readFileSync(pdf).subarray(0, 5).toString() === '%PDF-', 'the export is a PDF');

  // Back to the loop for the picture of the whole.
  await goToLine(51);
  v = await viewShowing('queue_drop_negative again, marked at 51',
    (x) => x.title.includes('queue_drop_negative') && markedLines(x)[0] === 51);
  const final = await screenshot('editor-and-view');
  // The picture's area of the page is not blank: many pixels differ from
  // the view's background.
  const box = await (await viewFrame()).evaluate(() => {
    const r = document.querySelector('#stage svg').getBoundingClientRect();
    return { w: r.width, h: r.height };
  });
  const outer = await page.evaluate(() => {
    // The view stands beside the editor, in the right half of the page.
    const frames = [...document.querySelectorAll('iframe')].map((f) => f.getBoundingClientRect())
      .filter((r) => r.width > 100 && r.height > 100 && r.x > window.innerWidth / 2);
    const r = frames[frames.length - 1];
    return r ? { x: r.x, y: r.y, width: r.width, height: r.height } : null;
  });
  check(outer !== null && box.w > 100 && box.h > 50, `the view has a real size: ${JSON.stringify({ outer, box })}`);
  // Measured until the view has painted (a busy machine may take a while
  // after the picture arrived), at most 15 s.
  const inkOf = async () => page.evaluate(async (data) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + data;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const px = g.getImageData(0, 0, c.width, c.height).data;
    const bg = [px[0], px[1], px[2]];
    let ink = 0;
    for (let i = 0; i < px.length; i += 4) {
      if (Math.abs(px[i] - bg[0]) + Math.abs(px[i + 1] - bg[1]) + Math.abs(px[i + 2] - bg[2]) > 60) ++ink;
    }
    return ink / (px.length / 4);
  }, await page.screenshot({ encoding: 'base64', clip: outer }));
  let share = 0;
  for (const end = Date.now() + 15000; Date.now() < end;) {
    share = await inkOf();
    if (share > 0.01) break;
    await new Promise((r) => setTimeout(r, 250));
  }
  check(share > 0.01, `the view's screenshot is not blank (${(share * 100).toFixed(1)} % ink): ${final}`);

  if (process.env.QVB_MEASURE) {
    // Not a test: from Go to Line's Enter to the new picture in the view,
    // moving between the 300-line function of long.c and a small one.
    const marks = JSON.parse(fs.readFileSync(path.join(workspace, 'long.json'), 'utf8'));
    await openFile('long.c');
    const frame = await viewFrame();
    const times = { big: [], small: [] };
    for (let i = 0; i < Number(process.env.QVB_MEASURE); ++i) {
      for (const [kind, line, name] of [['big', marks.big, 'big('], ['small', marks.small, 'after30(']]) {
        await chord('Control', 'g');
        await until('the Go to Line box', () => page.$('.quick-input-widget:not([style*="display: none"]) input'));
        await keys.type(String(line));
        const start = performance.now();
        await keys.press('Enter');
        await frame.waitForFunction((n) => document.querySelector('#stage svg title')?.textContent.includes(n),
          { polling: 'mutation', timeout: 30000 }, name);
        times[kind].push(performance.now() - start);
      }
    }
    for (const [kind, list] of Object.entries(times)) {
      list.sort((a, b) => a - b);
      console.log(`measured: cursor move to the ${kind} function's picture: median ` +
                  `${list[list.length >> 1].toFixed(1)} ms, p90 ${list[Math.floor(list.length * 0.9)].toFixed(1)} ms ` +
                  `over ${list.length} moves`);
    }
  }

  check(cspErrors.length === 0, 'no Content-Security-Policy violation: ' + cspErrors.join(' | '));
  check(offsite.length === 0, 'the page asked nothing of any other host: ' + offsite.slice(0, 5).join(' '));
} catch (e) {
  failures.push(e.message);
  console.error('FAILED: ' + e.message);
} finally {
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}

console.log(`${passed} passed, ${failures.length} failed`);
process.exit(failures.length === 0 ? 0 : 1);
