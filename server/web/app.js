// The page's behaviour: sends the source to the service's JSON API (by
// relative URLs, so the page works under any path prefix behind a proxy),
// shows every function's diagram beside its source and offers each as SVG,
// PNG, PDF or text to download.
'use strict';

(() => {
  const kMaxSourceBytes = 4 * 1024 * 1024;
  const form = document.getElementById('request');
  const source = document.getElementById('source');
  const file = document.getElementById('file');
  const width = document.getElementById('width');
  const labels = document.getElementById('labels');
  const style = document.getElementById('style');
  const activeOnly = document.getElementById('active_only');
  const defines = document.getElementById('defines');
  const undefines = document.getElementById('undefines');
  const chooser = document.getElementById('function');
  const convertButton = document.getElementById('convert');
  const statusLine = document.getElementById('status');
  const errorLine = document.getElementById('error');
  const notesList = document.getElementById('notes');
  const diagrams = document.getElementById('diagrams');

  // What the current diagrams were drawn from, for their downloads.
  let drawn = null;

  function showError(text) {
    errorLine.textContent = text;
    errorLine.hidden = false;
  }

  function clearError() {
    errorLine.textContent = '';
    errorLine.hidden = true;
  }

  function megabytes(bytes) {
    return (bytes / (1024 * 1024)).toFixed(1) + ' MiB';
  }

  // The request both API paths take.
  function requestBody(format, choice) {
    const body = { source: drawn ? drawn.source : source.value, format };
    const columns = Number(width.value);
    body.width = width.value.trim() === '' ? null : columns;
    if (labels.value) body.labels = labels.value;
    if (style.value) body.style = style.value;
    if (activeOnly.checked) {
      body.active_only = true;
      const words = (input) => input.value.split(/\s+/).filter((w) => w !== '');
      if (words(defines).length) body.defines = words(defines);
      if (words(undefines).length) body.undefines = words(undefines);
    }
    if (choice) {
      body.function = choice.name;
      body.line = choice.line;
    }
    return body;
  }

  // The words a person reads for an answer that is not 200.
  async function failureText(response) {
    let message = '';
    try {
      const answer = await response.json();
      message = answer.error || '';
    } catch (e) {
      message = response.statusText;
    }
    switch (response.status) {
      case 413: return 'The source is too large for the service: ' + message;
      case 503: return 'The server is busy; try again in a few seconds. (' + message + ')';
      case 404: return 'Not found: ' + message;
      case 400:
        if (message.startsWith('the request body is not UTF-8')) {
          return 'The source is not UTF-8 text: ' + message;
        }
        return 'The service could not take the request: ' + message;
      default: return 'The service answered ' + response.status + ': ' + message;
    }
  }

  async function post(path, body) {
    let response;
    try {
      response = await fetch(path, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify(body),
      });
    } catch (e) {
      throw new Error('The service cannot be reached: ' + e.message);
    }
    if (!response.ok) throw new Error(await failureText(response));
    return response;
  }

  // The lines of the source from `first` up to the line before `next`
  // (or the end), without the blank lines at their end.
  function excerpt(lines, first, next) {
    const part = lines.slice(first - 1, next ? next - 1 : lines.length);
    while (part.length && part[part.length - 1].trim() === '') part.pop();
    return part.map((text, i) => String(first + i).padStart(5) + '  ' + text).join('\n');
  }

  function svgElement(text) {
    const doc = new DOMParser().parseFromString(text, 'image/svg+xml');
    const root = doc.documentElement;
    if (root.nodeName !== 'svg') throw new Error('the diagram is not an SVG document');
    return document.importNode(root, true);
  }

  function downloadButton(choice, format, label) {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'secondary';
    button.textContent = label;
    button.setAttribute('aria-label', 'Download the diagram of ' + choice.name + ' as ' + label);
    button.addEventListener('click', () => download(choice, format));
    return button;
  }

  function fileNameOf(response, fallback) {
    const disposition = response.headers.get('Content-Disposition') || '';
    const found = /filename="([^"]+)"/.exec(disposition);
    return found ? found[1] : fallback;
  }

  async function download(choice, format) {
    clearError();
    statusLine.textContent = 'Preparing the ' + format.toUpperCase() + ' of ' + choice.name + '…';
    try {
      const response = await post('api/v1/picture', requestBody(format, choice));
      const blob = await response.blob();
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = fileNameOf(response, 'diagram.' + format);
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
      statusLine.textContent = 'Downloaded ' + link.download + '.';
    } catch (e) {
      statusLine.textContent = '';
      showError(e.message);
    }
  }

  function sectionOf(f, index, lines, next) {
    const section = document.createElement('section');
    section.className = 'function';
    section.id = 'function-' + index;
    section.dataset.index = String(index);
    const heading = document.createElement('h2');
    heading.id = 'function-' + index + '-title';
    heading.textContent = f.declaration + '  (line ' + f.line + ')';
    section.setAttribute('aria-labelledby', heading.id);
    section.appendChild(heading);

    const pair = document.createElement('div');
    pair.className = 'pair';
    const figure = document.createElement('figure');
    figure.className = 'diagram';
    figure.appendChild(svgElement(f.diagram));
    const caption = document.createElement('figcaption');
    caption.className = 'hint';
    caption.textContent = 'Diagram of ' + f.name;
    figure.appendChild(caption);
    pair.appendChild(figure);
    const listing = document.createElement('pre');
    listing.className = 'source';
    listing.tabIndex = 0;
    listing.setAttribute('aria-label', 'Source of ' + f.name);
    listing.textContent = excerpt(lines, f.line, next);
    pair.appendChild(listing);
    section.appendChild(pair);

    const downloads = document.createElement('div');
    downloads.className = 'downloads';
    downloads.setAttribute('role', 'group');
    downloads.setAttribute('aria-label', 'Downloads of ' + f.name);
    const choice = { name: f.name, line: f.line };
    downloads.append(downloadButton(choice, 'svg', 'SVG'), downloadButton(choice, 'png', 'PNG'),
                     downloadButton(choice, 'pdf', 'PDF'), downloadButton(choice, 'text', 'Text'));
    section.appendChild(downloads);
    return section;
  }

  function fillChooser(functions) {
    chooser.replaceChildren(new Option('All functions', ''));
    functions.forEach((f, i) => chooser.add(new Option(f.name + ' (line ' + f.line + ')', String(i))));
    chooser.disabled = functions.length === 0;
  }

  function showChosen() {
    for (const section of diagrams.children) {
      section.hidden = chooser.value !== '' && section.dataset.index !== chooser.value;
    }
  }

  function show(answer, text) {
    const lines = text.split(/\r\n|\r|\n/);
    const starts = answer.functions.map((f) => f.line).sort((a, b) => a - b);
    const sections = answer.functions.map((f, i) =>
      sectionOf(f, i, lines, starts.find((line) => line > f.line)));
    diagrams.replaceChildren(...sections);
    notesList.replaceChildren(...answer.notes.map((note) => {
      const item = document.createElement('li');
      item.textContent = note;
      return item;
    }));
    const chosen = chooser.value;
    fillChooser(answer.functions);
    if (chosen !== '' && Number(chosen) < answer.functions.length) chooser.value = chosen;
    showChosen();
    const count = answer.functions.length;
    statusLine.textContent = count === 1 ? '1 diagram.' : count + ' diagrams.';
  }

  async function convert() {
    clearError();
    const text = source.value;
    if (text.trim() === '') {
      showError('Paste a C or C++ source, or open a file, first.');
      return;
    }
    drawn = null;
    convertButton.disabled = true;
    statusLine.textContent = 'Drawing the diagrams…';
    try {
      const response = await post('api/v1/convert', requestBody('svg', null));
      const answer = await response.json();
      drawn = { source: text };
      show(answer, text);
    } catch (e) {
      statusLine.textContent = '';
      showError(e.message);
    } finally {
      convertButton.disabled = false;
    }
  }

  async function open(picked) {
    clearError();
    if (picked.size > kMaxSourceBytes) {
      showError('The file ' + picked.name + ' is too large: ' + megabytes(picked.size) +
                ', and the service takes sources up to ' + megabytes(kMaxSourceBytes) + '.');
      return;
    }
    let text;
    try {
      const bytes = await picked.arrayBuffer();
      text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
    } catch (e) {
      showError('The file ' + picked.name + ' is not UTF-8 text: save it as UTF-8 and open it again.');
      return;
    }
    source.value = text.startsWith('\uFEFF') ? text.slice(1) : text;
    await convert();
  }

  form.addEventListener('submit', (event) => {
    event.preventDefault();
    convert();
  });
  file.addEventListener('change', () => {
    if (file.files.length) open(file.files[0]);
  });
  chooser.addEventListener('change', showChosen);
  activeOnly.addEventListener('change', () => {
    defines.disabled = undefines.disabled = !activeOnly.checked;
  });
  for (const control of [width, labels, style, activeOnly, defines, undefines]) {
    control.addEventListener('change', () => { if (drawn) convert(); });
  }
  source.addEventListener('dragover', (event) => {
    event.preventDefault();
    source.classList.add('dropping');
  });
  source.addEventListener('dragleave', () => source.classList.remove('dropping'));
  source.addEventListener('drop', (event) => {
    event.preventDefault();
    source.classList.remove('dropping');
    const dropped = event.dataTransfer.files;
    if (dropped.length) open(dropped[0]);
  });
})();
