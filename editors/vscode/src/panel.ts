// The "Structogram" webview beside the editor. The page gets the SVG as
// text and inlines it, so that its style sheet can give the drawing the
// theme's colours. Its style sheet and script (the extension's media/) are
// written into the page itself: a page that loads nothing asks no host
// for anything, not even the webview's resource domain.
import * as crypto from 'node:crypto';
import * as fs from 'node:fs';
import * as vscode from 'vscode';

export type FromView =
  | { type: 'ready' }
  | { type: 'reveal'; line: number }
  | { type: 'shown'; seq: number };

export interface Picture {
  svg: string;
  name: string;
  mark: number | null;
  seq: number;
}

export class StructogramPanel implements vscode.Disposable {
  static readonly viewType = 'structogram';

  private readonly disposables: vscode.Disposable[] = [];
  private picture: Picture | undefined;
  private status: { text: string; kind: 'info' | 'error' } | undefined;
  private disposed = false;

  constructor(readonly panel: vscode.WebviewPanel, media: vscode.Uri,
              onMessage: (m: FromView) => void, onDispose: () => void) {
    const webview = panel.webview;
    webview.options = { enableScripts: true, localResourceRoots: [] };
    webview.html = page(media);
    this.disposables.push(
      webview.onDidReceiveMessage((m: FromView) => {
        // A page shown anew (after being hidden, or restored) starts empty.
        if (m.type === 'ready') {
          this.resend();
        }
        onMessage(m);
      }),
      panel.onDidDispose(() => {
        this.disposed = true;
        this.dispose();
        onDispose();
      }));
  }

  static create(media: vscode.Uri, onMessage: (m: FromView) => void,
                onDispose: () => void): StructogramPanel {
    const panel = vscode.window.createWebviewPanel(
      StructogramPanel.viewType, 'Structogram',
      { viewColumn: vscode.ViewColumn.Beside, preserveFocus: true },
      { enableScripts: true, localResourceRoots: [] });
    return new StructogramPanel(panel, media, onMessage, onDispose);
  }

  get visible(): boolean {
    return !this.disposed && this.panel.visible;
  }

  show(picture: Picture): void {
    this.picture = picture;
    this.status = undefined;
    this.panel.title = `Structogram: ${picture.name}`;
    void this.panel.webview.postMessage({ type: 'picture', ...picture });
  }

  mark(line: number | null): void {
    if (this.picture) {
      this.picture.mark = line;
    }
    // Back inside the function on show: the picture is current again.
    if (line !== null && this.status && this.picture) {
      this.status = undefined;
      void this.panel.webview.postMessage({ type: 'status', text: null });
    }
    void this.panel.webview.postMessage({ type: 'mark', line });
  }

  // A message above the picture; the last picture stays (dimmed) so that a
  // line between functions or a passing syntax error does not blank the view.
  setStatus(text: string, kind: 'info' | 'error' = 'info'): void {
    this.status = { text, kind };
    void this.panel.webview.postMessage({ type: 'status', text, kind });
  }

  reveal(): void {
    this.panel.reveal(this.panel.viewColumn ?? vscode.ViewColumn.Beside, true);
  }

  private resend(): void {
    if (this.picture) {
      void this.panel.webview.postMessage({ type: 'picture', ...this.picture });
    }
    if (this.status) {
      void this.panel.webview.postMessage({ type: 'status', ...this.status });
    }
  }

  dispose(): void {
    for (const d of this.disposables.splice(0)) {
      d.dispose();
    }
    if (!this.disposed) {
      this.disposed = true;
      this.panel.dispose();
    }
  }
}

function page(media: vscode.Uri): string {
  const nonce = crypto.randomBytes(18).toString('base64');
  const read = (name: string) => fs.readFileSync(vscode.Uri.joinPath(media, name).fsPath, 'utf8');
  // Neither may end the element it is written into.
  const css = read('view.css').replace(/<\/style/gi, '<\\/style');
  const js = read('view.js').replace(/<\/script/gi, '<\\/script');
  const csp = [
    "default-src 'none'",
    `style-src 'nonce-${nonce}'`,
    'img-src data:',
    `script-src 'nonce-${nonce}'`,
  ].join('; ');
  return `<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="UTF-8">
<meta http-equiv="Content-Security-Policy" content="${csp}">
<meta name="viewport" content="width=device-width, initial-scale=1.0">
<style nonce="${nonce}">
${css}
</style>
<title>Structogram</title>
</head>
<body>
<div id="status" role="status" hidden></div>
<div id="stage"><p class="hint">Put the cursor in a C or C++ function.</p></div>
<script nonce="${nonce}">
${js}
</script>
</body>
</html>`;
}
