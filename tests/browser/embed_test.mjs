// A page that embeds diagrams as image links, as a Markdown or wiki page
// does: the source of a function deflated and base64url-encoded into the
// link, and a snippet of statements. Each image must load, as large as the
// picture the command draws of it, and show something.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

const [chromium, work, sourcePath, svgPath, server] = process.argv.slice(2);
const failures = [];
const check = (ok, what) => { if (!ok) failures.push(what); };

function link(text, query = '') {
  const encoded = zlib.deflateSync(Buffer.from(text, 'utf8'))
    .toString('base64').replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  return `${server}/structogram/svg/${encoded}${query}`;
}

const source = fs.readFileSync(sourcePath, 'utf8');
const expected = fs.readFileSync(svgPath, 'utf8');
const expectedWidth = Number(/ width="([0-9.]+)"/.exec(expected)[1]);
const page = path.join(work, 'doc.html');
fs.writeFileSync(page, `<!DOCTYPE html><html><body>
<h1>queue_pop</h1>
<img id="function" alt="queue_pop" src="${link(source, '?function=queue_pop')}">
<h1>A snippet</h1>
<img id="snippet" alt="snippet" src="${link('if (n > 0) total += n; else total = 0;')}">
</body></html>`);

const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: 'new',
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
         '--disable-background-networking', '--disable-component-update',
         '--disable-sync', `--user-data-dir=${path.join(work, 'profile')}`],
});
try {
  const tab = await browser.newPage();
  await tab.goto(`file://${page}`, { waitUntil: 'load' });
  const images = await tab.evaluate(() => Array.from(document.images, (img) => ({
    id: img.id, complete: img.complete, width: img.naturalWidth, height: img.naturalHeight,
  })));
  for (const img of images) {
    check(img.complete && img.width > 0 && img.height > 0, `${img.id} did not load`);
  }
  const fn = images.find((img) => img.id === 'function');
  check(fn && Math.abs(fn.width - expectedWidth) < 1,
        `the embedded picture is ${fn && fn.width} wide, the command's ${expectedWidth}`);
  const shot = path.join(work, 'embed.png');
  await tab.screenshot({ path: shot });
  check(fs.statSync(shot).size > 5000, 'the screenshot is blank');
} finally {
  await browser.close();
}
if (failures.length) {
  console.error(failures.join('\n'));
  process.exit(1);
}
console.log('embedded diagrams load');
