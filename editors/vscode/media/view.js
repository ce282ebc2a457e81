// The page of the Structogram view. It inlines the SVG that vons drew, so
// that view.css can paint it in the theme's colours; a click on a block
// sends its first source line back, and the extension's "mark" message
// highlights the innermost block holding the cursor's line.
(function () {
  'use strict';
  const vscode = acquireVsCodeApi();
  const stage = document.getElementById('stage');
  const status = document.getElementById('status');
  /** @type {{g: Element, first: number, last: number, area: number}[]} */
  let blocks = [];
  let marked = null;

  function number(el, name) {
    const v = Number(el.getAttribute(name));
    return Number.isFinite(v) ? v : NaN;
  }

  function showPicture(text, mark, seq) {
    const parsed = new DOMParser().parseFromString(text, 'image/svg+xml');
    const root = parsed.documentElement;
    if (!root || root.localName !== 'svg' || parsed.getElementsByTagName('parsererror').length) {
      setStatus('The picture could not be read.', 'error');
      return;
    }
    const svg = document.importNode(root, true);
    svg.setAttribute('role', 'img');
    stage.replaceChildren(svg);
    blocks = [];
    for (const g of svg.querySelectorAll('g.blk')) {
      const first = number(g, 'data-line');
      const last = number(g, 'data-end-line');
      if (!Number.isFinite(first)) continue;
      const hit = g.querySelector('rect.hit');
      const area = hit ? number(hit, 'width') * number(hit, 'height') : Infinity;
      blocks.push({ g, first, last: Number.isFinite(last) ? last : first, area });
      g.setAttribute('tabindex', '0');
    }
    marked = null;
    setStatus(null);
    markLine(mark, false);
    // Two frames: the first lays the picture out, the second has painted it.
    requestAnimationFrame(() => requestAnimationFrame(() =>
      vscode.postMessage({ type: 'shown', seq })));
  }

  // The innermost block of `line`: the fewest source lines, then the
  // smallest box (a condition and the statement it guards can share a line).
  function markLine(line, scroll) {
    let best = null;
    if (typeof line === 'number') {
      for (const b of blocks) {
        if (b.first <= line && line <= b.last &&
            (!best || b.last - b.first < best.last - best.first ||
             (b.last - b.first === best.last - best.first && b.area < best.area))) {
          best = b;
        }
      }
    }
    if (marked && marked !== best?.g) marked.classList.remove('marked');
    marked = best ? best.g : null;
    if (marked) {
      marked.classList.add('marked');
      if (scroll !== false) marked.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    }
  }

  function setStatus(text, kind) {
    if (!text) {
      status.hidden = true;
      status.textContent = '';
      document.body.classList.remove('stale');
      return;
    }
    status.hidden = false;
    status.textContent = text;
    status.className = kind === 'error' ? 'error' : 'info';
    document.body.classList.toggle('stale', true);
  }

  function blockOf(target) {
    return target instanceof Element ? target.closest('g.blk') : null;
  }

  stage.addEventListener('click', (e) => {
    const g = blockOf(e.target);
    if (g) vscode.postMessage({ type: 'reveal', line: number(g, 'data-line') });
  });
  stage.addEventListener('keydown', (e) => {
    const g = blockOf(e.target);
    if (g && (e.key === 'Enter' || e.key === ' ')) {
      e.preventDefault();
      vscode.postMessage({ type: 'reveal', line: number(g, 'data-line') });
    }
  });

  window.addEventListener('message', (e) => {
    const m = e.data;
    if (!m || typeof m !== 'object') return;
    if (m.type === 'picture') showPicture(String(m.svg), m.mark, m.seq);
    else if (m.type === 'mark') markLine(m.line);
    else if (m.type === 'status') setStatus(m.text ? String(m.text) : null, m.kind);
  });

  vscode.postMessage({ type: 'ready' });
})();
