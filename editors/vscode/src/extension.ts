import * as path from 'node:path';
import { performance } from 'node:perf_hooks';
import * as vscode from 'vscode';
import { FromView, StructogramPanel } from './panel';
import * as vons from './vons';

const languages = new Set(['c', 'cpp']);
const sourceName = /\.(c|cc|cpp|cxx|c\+\+|h|hh|hpp|hxx|h\+\+|ipp|tpp|inl)$/i;

// Waits after an edit: each keystroke would otherwise start a vons run.
const editDelay = 200;
// Coalesces a held arrow key that crosses functions.
const cursorDelay = 40;

function isSource(doc: vscode.TextDocument): boolean {
  return languages.has(doc.languageId);
}

function options(): vons.Options {
  const c = vscode.workspace.getConfiguration('structogram');
  const width = Math.min(1000, Math.max(30, Math.round(c.get<number>('width', 100))));
  return {
    program: c.get<string>('vonsPath', '').trim() || 'vons',
    style: c.get<string>('style', 'din') === 'rows' ? 'rows' : 'din',
    labels: c.get<string>('labels', 'T/F'),
    width,
  };
}

// The name vons reads a buffer under: its language follows the name, so an
// untitled buffer takes the extension of its language.
function nameOf(doc: vscode.TextDocument): string {
  const name = doc.isUntitled ? doc.uri.path.split('/').pop() || 'untitled' : doc.fileName;
  if (sourceName.test(name)) {
    return name;
  }
  return name + (doc.languageId === 'c' ? '.c' : '.cpp');
}

function fileSafe(name: string): string {
  return name.replace(/[^A-Za-z0-9_.~-]+/g, '_').replace(/^[.]+/, '_') || 'function';
}

interface Target {
  doc: vscode.TextDocument;
  line: number;
}

class Controller implements vscode.Disposable {
  private panel: StructogramPanel | undefined;
  private readonly log: vscode.LogOutputChannel;
  // The editor the view follows: the webview taking the focus leaves no
  // active text editor, yet the view keeps showing that editor's function.
  private editor: vscode.TextEditor | undefined;
  // A function chosen by a code lens, shown until that editor's cursor moves.
  private pinned: { uri: string; line: number } | undefined;
  private readonly lists = new Map<string, { version: number; entries: Promise<vons.FunctionEntry[]> }>();
  private shownKey = '';
  private running: vons.Run | undefined;
  private timer: NodeJS.Timeout | undefined;
  private timerDue = 0;
  private seq = 0;
  // When the change that the pending update answers happened (for the log).
  private since = 0;
  private readonly sent = new Map<number, { since: number; vonsMs: number; name: string }>();
  private warnedMissing = false;
  readonly lensChanged = new vscode.EventEmitter<void>();

  constructor(private readonly media: vscode.Uri) {
    this.log = vscode.window.createOutputChannel('Structogram', { log: true });
    const e = vscode.window.activeTextEditor;
    if (e && isSource(e.document)) {
      this.editor = e;
    }
  }

  dispose(): void {
    clearTimeout(this.timer);
    this.running?.cancel();
    this.panel?.dispose();
    this.log.dispose();
    this.lensChanged.dispose();
  }

  // --- the view ---------------------------------------------------------

  show(uri?: string, line?: number): void {
    if (uri !== undefined && typeof line === 'number') {
      this.pinned = { uri, line };
      const e = vscode.window.visibleTextEditors.find((v) => v.document.uri.toString() === uri);
      if (e) {
        this.editor = e;
      }
    } else {
      this.pinned = undefined;
      const e = vscode.window.activeTextEditor;
      if (e && isSource(e.document)) {
        this.editor = e;
      }
    }
    if (this.panel) {
      this.panel.reveal();
    } else {
      this.adopt(StructogramPanel.create(this.media, (m) => this.onMessage(m), () => this.onClosed()));
    }
    this.shownKey = '';
    this.schedule(0);
  }

  restore(panel: vscode.WebviewPanel): void {
    this.adopt(new StructogramPanel(panel, this.media, (m) => this.onMessage(m), () => this.onClosed()));
    this.schedule(0);
  }

  private adopt(panel: StructogramPanel): void {
    this.panel?.dispose();
    this.panel = panel;
    this.shownKey = '';
  }

  private onClosed(): void {
    this.panel = undefined;
    this.running?.cancel();
    clearTimeout(this.timer);
    this.timer = undefined;
  }

  private onMessage(m: FromView): void {
    if (m.type === 'reveal') {
      void this.revealLine(m.line);
    } else if (m.type === 'shown') {
      const s = this.sent.get(m.seq);
      this.sent.delete(m.seq);
      if (s) {
        const total = performance.now() - s.since;
        this.log.debug(`${s.name}: vons ${s.vonsMs.toFixed(1)} ms, ` +
                       `view ${(total - s.vonsMs).toFixed(1)} ms, ` +
                       `${total.toFixed(1)} ms from the change`);
      }
    } else if (m.type === 'ready') {
      // A page shown anew after being hidden: its picture came back with
      // the resent state, but the buffer may have moved on since.
      this.schedule(0);
    }
  }

  // A click on a block: the cursor goes to the first word of its line.
  private async revealLine(line: number): Promise<void> {
    const target = this.editor;
    if (!target || target.document.isClosed || !Number.isInteger(line) || line < 1) {
      return;
    }
    const doc = target.document;
    const l = Math.min(line, doc.lineCount) - 1;
    const col = doc.lineAt(l).firstNonWhitespaceCharacterIndex;
    const at = new vscode.Position(l, col);
    const editor = await vscode.window.showTextDocument(doc, {
      viewColumn: target.viewColumn,
      preserveFocus: false,
      selection: new vscode.Range(at, at),
    });
    editor.revealRange(new vscode.Range(at, at), vscode.TextEditorRevealType.InCenterIfOutsideViewport);
  }

  // --- following the editor ---------------------------------------------

  onActiveEditor(e: vscode.TextEditor | undefined): void {
    if (!e || !isSource(e.document) || e === this.editor) {
      return;
    }
    this.editor = e;
    this.pinned = undefined;
    this.since = performance.now();
    this.schedule(0);
  }

  onSelection(ev: vscode.TextEditorSelectionChangeEvent): void {
    if (!isSource(ev.textEditor.document)) {
      return;
    }
    this.editor = ev.textEditor;
    this.pinned = undefined;
    if (!this.panel) {
      return;
    }
    this.since = performance.now();
    // Within the function on show, only the marking moves: no vons run.
    const doc = ev.textEditor.document;
    const line = ev.selections[0].active.line + 1;
    const cached = this.lists.get(doc.uri.toString());
    if (!this.timer && cached && cached.version === doc.version && this.shownKey) {
      void cached.entries.then((entries) => {
        const f = vons.functionAt(entries, line);
        if (f && this.keyOf(doc, f) === this.shownKey && this.editor?.document === doc &&
            this.editor.selection.active.line + 1 === line) {
          this.panel?.mark(line);
        } else {
          this.schedule(cursorDelay);
        }
      }, () => this.schedule(cursorDelay));
      return;
    }
    this.schedule(cursorDelay);
  }

  onEdit(ev: vscode.TextDocumentChangeEvent): void {
    if (ev.contentChanges.length === 0) {
      return;
    }
    this.lensChanged.fire();
    if (this.panel && this.editor?.document === ev.document) {
      this.since = performance.now();
      this.schedule(editDelay);
    }
  }

  onConfiguration(ev: vscode.ConfigurationChangeEvent): void {
    if (!ev.affectsConfiguration('structogram')) {
      return;
    }
    this.warnedMissing = false;
    if (ev.affectsConfiguration('structogram.vonsPath')) {
      this.lists.clear();
    }
    this.lensChanged.fire();
    this.shownKey = '';
    this.schedule(0);
  }

  onClose(doc: vscode.TextDocument): void {
    this.lists.delete(doc.uri.toString());
  }

  // Runs update() after `delay` ms. A pending update is never brought
  // forward: typing moves the cursor too, and the pause after an edit must
  // hold; a run of cursor moves pushes it back.
  private schedule(delay: number): void {
    if (!this.panel) {
      return;
    }
    const due = performance.now() + delay;
    if (this.timer && this.timerDue >= due && delay !== editDelay) {
      return;
    }
    clearTimeout(this.timer);
    this.timerDue = due;
    this.timer = setTimeout(() => {
      this.timer = undefined;
      void this.update();
    }, delay);
  }

  private target(): Target | undefined {
    const e = this.editor;
    if (!e || e.document.isClosed) {
      return undefined;
    }
    if (this.pinned && this.pinned.uri === e.document.uri.toString()) {
      return { doc: e.document, line: this.pinned.line };
    }
    return { doc: e.document, line: e.selection.active.line + 1 };
  }

  private keyOf(doc: vscode.TextDocument, f: vons.FunctionEntry): string {
    const o = options();
    return [doc.uri.toString(), doc.version, f.line, f.column, o.program, o.style, o.labels, o.width].join('\u0000');
  }

  private async update(): Promise<void> {
    const panel = this.panel;
    const t = this.target();
    if (!panel || !t) {
      return;
    }
    const { doc, line } = t;
    const version = doc.version;
    const since = this.since || performance.now();
    this.since = 0;
    let entries: vons.FunctionEntry[] | undefined;
    try {
      entries = await this.functions(doc);
    } catch (e) {
      // Drawing may still work where listing did not; convert says why not.
      this.log.warn(`list ${doc.fileName}: ${(e as Error).message}`);
    }
    if (!this.stillWanted(panel, doc, version)) {
      return;
    }
    const f = entries ? vons.functionAt(entries, line) : undefined;
    if (entries && !f) {
      panel.mark(null);
      panel.setStatus(`No function at line ${line}.`);
      return;
    }
    const key = f ? this.keyOf(doc, f) : '';
    if (f && key === this.shownKey) {
      panel.mark(line);
      return;
    }
    this.running?.cancel();
    const o = options();
    const started = performance.now();
    const run = vons.convert(o, nameOf(doc), doc.getText(), line, 'svg');
    this.running = run;
    let svg: string;
    try {
      svg = (await run.done).toString('utf8');
    } catch (e) {
      if (this.running === run) {
        this.running = undefined;
      }
      this.failed(panel, e as vons.VonsError, line);
      return;
    }
    if (this.running === run) {
      this.running = undefined;
    }
    const vonsMs = performance.now() - started;
    if (!this.stillWanted(panel, doc, version)) {
      return;
    }
    const name = f?.name ?? titleOf(svg) ?? `line ${line}`;
    const seq = ++this.seq;
    this.sent.set(seq, { since, vonsMs, name });
    if (this.sent.size > 20) {
      this.sent.delete(this.sent.keys().next().value as number);
    }
    this.shownKey = key;
    // The cursor may have moved on within the function meanwhile.
    panel.show({ svg, name, mark: this.pinned ? null : (this.target()?.line ?? line), seq });
  }

  private stillWanted(panel: StructogramPanel, doc: vscode.TextDocument, version: number): boolean {
    return this.panel === panel && !doc.isClosed && doc.version === version &&
      this.editor?.document === doc;
  }

  private failed(panel: StructogramPanel, e: vons.VonsError, line: number): void {
    if (e.message === 'cancelled') {
      return;
    }
    if (e.notFound) {
      panel.setStatus(e.message, 'error');
      if (!this.warnedMissing) {
        this.warnedMissing = true;
        void vscode.window.showErrorMessage(e.message, 'Open Settings').then((choice) => {
          if (choice) {
            void vscode.commands.executeCommand('workbench.action.openSettings', 'structogram.vonsPath');
          }
        });
      }
      return;
    }
    if (/no function at line/.test(e.message)) {
      panel.mark(null);
      panel.setStatus(`No function at line ${line}.`);
      return;
    }
    this.log.error(e.message);
    panel.setStatus(e.message, 'error');
  }

  // `vons list` of the buffer's present text, one run per version.
  functions(doc: vscode.TextDocument): Promise<vons.FunctionEntry[]> {
    const uri = doc.uri.toString();
    const cached = this.lists.get(uri);
    if (cached && cached.version === doc.version) {
      return cached.entries;
    }
    const text = doc.isDirty || doc.isUntitled ? doc.getText() : undefined;
    const entries = vons.list(options(), doc.isUntitled ? nameOf(doc) : doc.fileName, text);
    this.lists.set(uri, { version: doc.version, entries });
    entries.catch(() => {
      if (this.lists.get(uri)?.entries === entries) {
        this.lists.delete(uri);
      }
    });
    return entries;
  }

  // --- export ------------------------------------------------------------

  async export(format: 'svg' | 'png' | 'pdf'): Promise<void> {
    const active = vscode.window.activeTextEditor;
    if (active && isSource(active.document)) {
      this.editor = active;
    }
    const t = this.target();
    if (!t) {
      void vscode.window.showWarningMessage('Structogram: open a C or C++ file and put the cursor in a function.');
      return;
    }
    const { doc, line } = t;
    const text = doc.getText();
    let f: vons.FunctionEntry | undefined;
    try {
      f = vons.functionAt(await this.functions(doc), line);
    } catch {
      f = undefined;
    }
    const base = fileSafe(f?.name ?? path.parse(doc.fileName).name);
    const folder = doc.isUntitled
      ? vscode.workspace.workspaceFolders?.[0]?.uri
      : vscode.Uri.file(path.dirname(doc.fileName));
    const names: Record<string, string> = { svg: 'SVG picture', png: 'PNG picture', pdf: 'PDF document' };
    const out = await vscode.window.showSaveDialog({
      defaultUri: folder ? vscode.Uri.joinPath(folder, `${base}.${format}`) : undefined,
      filters: { [names[format]]: [format] },
      title: `Export the structogram${f ? ' of ' + f.name : ''}`,
    });
    if (!out) {
      return;
    }
    try {
      const bytes = await vons.convert(options(), nameOf(doc), text, line, format).done;
      await vscode.workspace.fs.writeFile(out, bytes);
      this.log.info(`exported ${f?.name ?? 'line ' + line} to ${out.fsPath}`);
      void vscode.window.showInformationMessage(`Structogram saved to ${out.fsPath}`);
    } catch (e) {
      const message = (e as Error).message;
      void vscode.window.showErrorMessage(/no function at line/.test(message)
        ? `Structogram: no function at line ${line}.`
        : `Structogram: ${message}`);
    }
  }
}

function titleOf(svg: string): string | undefined {
  const m = /<title>([^<]*)<\/title>/.exec(svg);
  return m ? m[1].replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&amp;/g, '&') : undefined;
}

class Lenses implements vscode.CodeLensProvider {
  constructor(private readonly controller: Controller) {}

  get onDidChangeCodeLenses(): vscode.Event<void> {
    return this.controller.lensChanged.event;
  }

  async provideCodeLenses(doc: vscode.TextDocument): Promise<vscode.CodeLens[]> {
    if (!vscode.workspace.getConfiguration('structogram').get<boolean>('codeLens', true)) {
      return [];
    }
    let entries: vons.FunctionEntry[];
    try {
      entries = await this.controller.functions(doc);
    } catch {
      return [];
    }
    return entries.filter((f) => f.line <= doc.lineCount).map((f) => {
      const at = new vscode.Range(f.line - 1, 0, f.line - 1, 0);
      return new vscode.CodeLens(at, {
        title: 'Structogram',
        tooltip: `Show ${f.name} as a Nassi-Shneiderman diagram`,
        command: 'structogram.show',
        arguments: [doc.uri.toString(), f.line],
      });
    });
  }
}

export function activate(context: vscode.ExtensionContext): void {
  const controller = new Controller(vscode.Uri.joinPath(context.extensionUri, 'media'));
  const selector: vscode.DocumentSelector = [
    { language: 'c', scheme: 'file' }, { language: 'cpp', scheme: 'file' },
    { language: 'c', scheme: 'untitled' }, { language: 'cpp', scheme: 'untitled' },
  ];
  context.subscriptions.push(
    controller,
    vscode.commands.registerCommand('structogram.show', (uri?: unknown, line?: unknown) =>
      controller.show(typeof uri === 'string' ? uri : undefined, typeof line === 'number' ? line : undefined)),
    vscode.commands.registerCommand('structogram.exportSvg', () => controller.export('svg')),
    vscode.commands.registerCommand('structogram.exportPng', () => controller.export('png')),
    vscode.commands.registerCommand('structogram.exportPdf', () => controller.export('pdf')),
    vscode.languages.registerCodeLensProvider(selector, new Lenses(controller)),
    vscode.window.onDidChangeActiveTextEditor((e) => controller.onActiveEditor(e)),
    vscode.window.onDidChangeTextEditorSelection((e) => controller.onSelection(e)),
    vscode.workspace.onDidChangeTextDocument((e) => controller.onEdit(e)),
    vscode.workspace.onDidChangeConfiguration((e) => controller.onConfiguration(e)),
    vscode.workspace.onDidCloseTextDocument((d) => controller.onClose(d)),
    vscode.window.registerWebviewPanelSerializer(StructogramPanel.viewType, {
      async deserializeWebviewPanel(panel: vscode.WebviewPanel) {
        controller.restore(panel);
      },
    }),
  );
}

export function deactivate(): void {}
