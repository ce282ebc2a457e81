// Loads generated diagram pages and pictures in Debian's chromium, headless,
// through the DevTools protocol, and checks what a reader would meet: no
// error logged, diagrams of real size, every block linking to the source
// line it came from, the marking of that line, and a picture that is not
// blank. Usage: node picture_page_test.mjs CHROMIUM PICTURE.svg PAGE.html...
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const [chromium, svgPath, ...pagePaths] = process.argv.slice(2);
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

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'qvb-chromium-'));
const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  userDataDir: profile,
  // The machine reaches no network: chromium's own background traffic
  // would only fail, loudly.
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
         '--disable-background-networking', '--disable-component-update',
         '--disable-sync', '--disable-dev-shm-usage'],
});

// Opens `file` and collects every error the page logs or throws, and every
// request that leaves the file.
async function open(file) {
  const page = await browser.newPage();
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('requestfailed', (r) => errors.push('request failed: ' + r.url()));
  page.on('request', (r) => {
    if (!r.url().startsWith('file:') && !r.url().startsWith('data:')) {
      errors.push('request to ' + r.url());
    }
  });
  await page.setViewport({ width: 1200, height: 900 });
  await page.goto('file://' + path.resolve(file), { waitUntil: 'load' });
  return { page, errors };
}

// The share of pixels of a screenshot (of `clip`, when given) that are not
// white.
async function inkShare(page, clip) {
  const png = await page.screenshot({ encoding: 'base64', clip });
  const blank = await browser.newPage();
  const share = await blank.evaluate(async (data) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + data;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const px = g.getImageData(0, 0, c.width, c.height).data;
    let ink = 0;
    for (let i = 0; i < px.length; i += 4) {
      if (px[i] < 200 || px[i + 1] < 200 || px[i + 2] < 200) ++ink;
    }
    return ink / (px.length / 4);
  }, png);
  await blank.close();
  return share;
}

try {
  for (const pagePath of pagePaths) {
    const { page, errors } = await open(pagePath);
    const sizes = await page.$$eval('figure.diagram svg', (svgs) =>
      svgs.map((s) => { const r = s.getBoundingClientRect(); return [r.width, r.height]; }));
    check(sizes.length > 0, pagePath + ': the page shows diagrams');
    check(sizes.every(([w, h]) => w > 50 && h > 20), 'every diagram has a real size: ' + JSON.stringify(sizes));

    // Every block links to a line of its own function's listing, and that
    // line holds the start of the block's text (the body loses comments and
    // runs of blanks, so the first word is compared).
    const links = await page.$$eval('a.blk', (blocks) => blocks.map((b) => {
      const href = b.getAttribute('xlink:href') || b.getAttribute('href');
      const target = document.getElementById(href.slice(1));
      const words = Array.from(b.querySelectorAll('text')).map((t) => t.textContent).join(' ').trim();
      return {
        id: b.id, href, line: b.getAttribute('data-line'),
        target: target ? target.textContent : null,
        targetId: target ? target.id : null,
        first: words.split(/\s+/)[0] || '',
      };
    }));
    check(links.length > 0, 'the diagrams have blocks');
    for (const l of links) {
      const prefix = l.id.slice(0, l.id.lastIndexOf('-b') + 1);
      check(l.href === '#' + prefix + 'L' + l.line, `${pagePath} ${l.id} links to its own listing's line ${l.line}`);
      check(l.target !== null, `${pagePath} ${l.id}: line ${l.line} exists`);
      if (l.target === null) continue;
      const number = l.target.match(/^\s*(\d+)/);
      check(number && number[1] === l.line, `${pagePath} ${l.id}: the line is numbered ${l.line}`);
      check(l.target.includes(l.first), `${pagePath} ${l.id}: line ${l.line} holds "${l.first}": ${l.target}`);
    }

    // With the keyboard alone: Tab reaches a block, focus marks its line,
    // Enter follows its link; the line's number leads back to a block.
    let focused = null;
    for (let i = 0; i < 200 && !focused; ++i) {
      await page.keyboard.press('Tab');
      focused = await page.evaluate(() => {
        const a = document.activeElement;
        return a && a.matches && a.matches('a.blk') ? a.id : null;
      });
    }
    check(focused !== null, pagePath + ': Tab reaches a block');
    const block = links.find((l) => l.id === focused) || links[0];
    check(await page.$eval('#' + block.targetId, (e) => e.classList.contains('hl')),
          pagePath + ': focusing a block marks its line');
    await page.keyboard.press('Enter');
    check(await page.evaluate(() => location.hash) === block.href,
          pagePath + ': Enter on a block lands on its line');
    const back = await page.$eval('#' + block.targetId + ' > a', (a) => a.getAttribute('href'));
    check(back && back.startsWith('#' + block.id.slice(0, block.id.lastIndexOf('-b') + 1) + 'b'),
          pagePath + ': a line with a block links back to a block');
    await page.click('#' + links[links.length - 1].id + ' rect.hit');
    check(await page.evaluate(() => location.hash) === links[links.length - 1].href,
          pagePath + ': a click on a block lands on its line');
    check(await inkShare(page) > 0.01, pagePath + ': the page is not blank');
    check(errors.length === 0, pagePath + ': the page logs no error: ' + errors.join(' | '));
    await page.close();
  }

  // A standalone picture.
  const svg = await open(svgPath);
  const box = await svg.page.$eval('svg', (s) => { const r = s.getBoundingClientRect(); return [r.width, r.height]; });
  check(box[0] > 50 && box[1] > 20, 'the picture has a real size: ' + box);
  check(await inkShare(svg.page, { x: 0, y: 0, width: box[0], height: box[1] }) > 0.02,
        'the picture is not blank');
  check(svg.errors.length === 0, 'the picture logs no error: ' + svg.errors.join(' | '));
} finally {
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failures.length} failed`);
process.exit(failures.length === 0 ? 0 : 1);
