// The service's web page in Debian's chromium, headless, against a real
// `vons serve`: a pasted source gets its diagrams, a block holds its text,
// a downloaded SVG is the file `vons convert --format svg` writes, a 2 MB
// file goes through the file field, unreadable files and bad settings give
// readable messages, and nothing is logged to the console.
// Usage: node service_page_test.mjs CHROMIUM WORK_DIR SOURCE EXPECTED_SVG
//            FUNCTION_COUNT PAGE_URL...
// (each PAGE_URL the page, served directly or under a proxy's prefix).
import fs from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const [chromium, work, sourcePath, svgPath, countText, ...pageUrls] = process.argv.slice(2);
const functionCount = Number(countText);
const failures = [];
let passed = 0;
function check(ok, what) {
  if (ok) {
    ++passed;
  } else {
    failures.push(what);
    console.error('FAILED: ' + what);
  }
}

const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  userDataDir: fs.mkdtempSync(path.join(work, 'chromium-')),
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
         '--disable-background-networking', '--disable-component-update',
         '--disable-sync', '--disable-dev-shm-usage'],
});

// Opens the page and collects everything logged or thrown, and every
// request that leaves the page's own server.
async function open(url, downloads) {
  const page = await browser.newPage();
  const logged = [];
  const origin = new URL(url).origin;
  page.on('console', (m) => logged.push(m.type() + ': ' + m.text()));
  page.on('pageerror', (e) => logged.push('thrown: ' + e));
  page.on('requestfailed', (r) => logged.push('request failed: ' + r.url()));
  page.on('request', (r) => {
    const u = r.url();
    if (!u.startsWith(origin + '/') && !u.startsWith('blob:') && !u.startsWith('data:')) {
      logged.push('request to ' + u);
    }
  });
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await page.setViewport({ width: 1200, height: 900 });
  await page.goto(url, { waitUntil: 'load' });
  return { page, logged };
}

async function waitForDownload(dir, name) {
  const file = path.join(dir, name);
  for (let i = 0; i < 200; ++i) {
    if (fs.existsSync(file) && !fs.existsSync(file + '.crdownload')) return fs.readFileSync(file);
    await new Promise((r) => setTimeout(r, 50));
  }
  return null;
}

// Waits until the page has finished: diagrams shown, or an error.
async function settled(page) {
  await page.waitForFunction(() => {
    const button = document.getElementById('convert');
    return !button.disabled && (document.getElementById('status').textContent !== '' ||
                                !document.getElementById('error').hidden);
  }, { timeout: 60000 });
}

async function errorText(page) {
  return page.$eval('#error', (e) => (e.hidden ? '' : e.textContent));
}

const source = fs.readFileSync(sourcePath, 'utf8');
const expectedSvg = fs.readFileSync(svgPath);

try {
  for (const [k, url] of pageUrls.entries()) {
    const downloads = fs.mkdtempSync(path.join(work, 'downloads-'));
    const { page, logged } = await open(url, downloads);
    check(await page.title() !== '', url + ': the page has a title');

    // Paste the source and ask with the keyboard alone.
    await page.focus('#source');
    await page.$eval('#source', (t, text) => {
      t.value = text;
      t.dispatchEvent(new Event('input', { bubbles: true }));
    }, source);
    await page.keyboard.press('Tab');  // the file field
    let onButton = false;
    for (let i = 0; i < 10 && !onButton; ++i) {
      await page.keyboard.press('Tab');
      onButton = await page.evaluate(() => document.activeElement.id === 'convert');
    }
    check(onButton, url + ': Tab reaches the button');
    await page.keyboard.press('Enter');
    await page.waitForFunction((n) => document.querySelectorAll('section.function svg').length === n,
                               { timeout: 60000 }, functionCount);
    await settled(page);
    const count = await page.$$eval('section.function svg', (s) => s.length);
    check(count === functionCount, `${url}: ${functionCount} diagrams, not ${count}`);
    check(await page.$eval('#status', (s) => s.textContent) === functionCount + ' diagrams.',
          url + ': the status line counts the diagrams');

    // queue_pop's diagram: its condition and a statement in their blocks,
    // and its source beside it.
    const pop = await page.$$eval('section.function', (sections) => {
      const s = sections.find((x) => x.querySelector('h2').textContent.includes('queue_pop'));
      if (!s) return null;
      return {
        texts: Array.from(s.querySelectorAll('svg text')).map((t) => t.textContent.trim()),
        source: s.querySelector('pre.source').textContent,
        title: s.querySelector('svg title').textContent,
      };
    });
    check(pop !== null, url + ': queue_pop has a section');
    if (pop) {
      check(pop.texts.includes('q->count == 0'), url + ': a block holds the condition: ' + pop.texts);
      check(pop.texts.includes('return -1;'), url + ': a block holds return -1;');
      check(pop.title === 'int queue_pop(struct queue *q, int *value)', url + ': the SVG has its title');
      check(pop.source.includes('   33  int queue_pop('), url + ': the source is shown with line numbers');
    }

    // Choose one function: the others are hidden.
    await page.select('#function', '2');
    const shown = await page.$$eval('section.function', (s) => s.filter((x) => !x.hidden).length);
    check(shown === 1, url + ': choosing a function shows only it');

    // Download its SVG with the keyboard, byte for byte the command's file.
    await page.focus('button[aria-label="Download the diagram of queue_pop as SVG"]');
    await page.keyboard.press('Enter');
    const svg = await waitForDownload(downloads, 'queue_pop.svg');
    check(svg !== null, url + ': the SVG was downloaded as queue_pop.svg');
    if (svg) check(Buffer.compare(svg, expectedSvg) === 0, url + ': the SVG is the one vons convert writes');
    for (const [label, name, magic] of [['PNG', 'queue_pop.png', '\x89PNG'], ['PDF', 'queue_pop.pdf', '%PDF'],
                                        ['Text', 'queue_pop.txt', 'int queue_pop']]) {
      await page.click(`button[aria-label="Download the diagram of queue_pop as ${label}"]`);
      const bytes = await waitForDownload(downloads, name);
      check(bytes !== null && bytes.subarray(0, magic.length).toString('latin1') === magic,
            `${url}: the ${label} was downloaded as ${name}`);
    }
    await page.select('#function', '');

    if (k === 0) {
      // A file of 2 MB through the file field.
      const big = path.join(work, 'big.c');
      fs.writeFileSync(big, source + '/*' + 'x'.repeat(2 * 1024 * 1024) + '*/\n');
      const field = await page.$('#file');
      await page.evaluate(() => { document.getElementById('status').textContent = ''; });
      await field.uploadFile(big);
      await page.waitForFunction(() => document.getElementById('status').textContent !== '' ||
                                 !document.getElementById('error').hidden, { timeout: 60000 });
      await settled(page);
      check(await errorText(page) === '', url + ': the 2 MB file is taken: ' + await errorText(page));
      check(await page.$$eval('section.function svg', (s) => s.length) === functionCount,
            url + ': the 2 MB file shows its diagrams');
      check((await page.$eval('#source', (t) => t.value.length)) > 2 * 1024 * 1024,
            url + ': the file fills the source field');

      check(logged.length === 0, url + ': nothing logged to the console: ' + JSON.stringify(logged));
      logged.length = 0;

      // Files the service cannot take, and settings it refuses. The
      // browser itself notes a refused request in the console; nothing
      // else may appear.
      const latin1 = path.join(work, 'latin1.c');
      fs.writeFileSync(latin1, Buffer.from('int f() { return 0; } /* gr\xfc\xdfe */\n', 'latin1'));
      await field.uploadFile(latin1);
      await page.waitForFunction(() => !document.getElementById('error').hidden, { timeout: 10000 });
      check(await errorText(page) === 'The file latin1.c is not UTF-8 text: save it as UTF-8 and open it again.',
            url + ': a file that is not UTF-8 is named: ' + await errorText(page));
      const huge = path.join(work, 'huge.c');
      fs.writeFileSync(huge, 'x'.repeat(5 * 1024 * 1024));
      await field.uploadFile(huge);
      await page.waitForFunction(() => document.getElementById('error').textContent.includes('huge.c'),
                                 { timeout: 10000 });
      check(await errorText(page) === 'The file huge.c is too large: 5.0 MiB, and the service takes sources up to 4.0 MiB.',
            url + ': a file too large is refused in words: ' + await errorText(page));
      await page.$eval('#source', (t) => { t.value = 'int f(void) { return 1; }'; });
      await page.$eval('#width', (w) => { w.value = '20'; });
      await page.click('#convert');
      await page.waitForFunction(() => !document.getElementById('error').hidden, { timeout: 10000 });
      check(await errorText(page) ===
            'The service could not take the request: "width" must be from 30 to 1000, not 20',
            url + ': a width out of range is explained: ' + await errorText(page));

      check(logged.every((m) => m.includes('status of 400 (Bad Request)')),
            url + ': only the refused request is logged: ' + JSON.stringify(logged));

      // Only compiled code: the build's macros typed in, one branch drawn.
      await page.$eval('#width', (w) => { w.value = '100'; });
      await page.$eval('#source', (t) => {
        t.value = 'int f(int x)\n{\n#ifdef _WIN32\n  x = win(x);\n#else\n  x = other(x);\n#endif\n  return x;\n}\n';
      });
      check(await page.$eval('#defines', (d) => d.disabled), url + ': the defines wait for the checkbox');
      await page.click('#active_only');
      await page.type('#defines', '_WIN32 FAST=1');
      await page.evaluate(() => { document.getElementById('status').textContent = ''; });
      await page.click('#convert');
      await settled(page);
      const texts = await page.$$eval('section.function svg text', (t) => t.map((x) => x.textContent.trim()));
      check(texts.includes('x = win(x);') && !texts.includes('x = other(x);') &&
            !texts.some((t) => t.startsWith('#')),
            url + ': only the compiled branch is drawn: ' + texts);
    } else {
      check(logged.length === 0, url + ': nothing logged to the console: ' + JSON.stringify(logged));
    }
    await page.close();
  }
} finally {
  await browser.close();
}

console.log(`${passed} checks passed, ${failures.length} failed`);
process.exit(failures.length === 0 ? 0 : 1);
