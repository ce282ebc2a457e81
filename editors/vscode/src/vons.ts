// Runs the installed `vons`: nothing is drawn in the extension itself, so the
// view, the exports and the command line always agree.
import { spawn } from 'node:child_process';
import * as fs from 'node:fs';
import * as os from 'node:os';
import * as path from 'node:path';

export interface Options {
  program: string;
  style: string;
  labels: string;
  width: number;
}

export interface Position {
  line: number;
  column: number;
}

// One entry of `vons list --json`; lines from 1, columns in bytes from 1.
export interface FunctionEntry {
  file: string;
  name: string;
  line: number;
  column: number;
  body: Position;
  end: Position;
  closed: boolean;
}

export class VonsError extends Error {
  constructor(message: string, readonly code: number | null, readonly notFound = false) {
    super(message);
  }
}

export interface Run {
  done: Promise<Buffer>;
  cancel(): void;
}

// Starts `program args`, feeding `input` on standard input. The promise
// rejects with the program's own message (its standard error) when it fails.
export function run(program: string, args: string[], input?: string | Buffer): Run {
  const child = spawn(program, args, { stdio: ['pipe', 'pipe', 'pipe'] });
  let cancelled = false;
  const done = new Promise<Buffer>((resolve, reject) => {
    const out: Buffer[] = [];
    const err: Buffer[] = [];
    child.stdout.on('data', (b: Buffer) => out.push(b));
    child.stderr.on('data', (b: Buffer) => err.push(b));
    child.on('error', (e: NodeJS.ErrnoException) => {
      if (e.code === 'ENOENT') {
        reject(new VonsError(`${program} was not found: install Quorvimble or set structogram.vonsPath`, null, true));
      } else {
        reject(new VonsError(`${program}: ${e.message}`, null));
      }
    });
    child.on('close', (code) => {
      if (cancelled) {
        reject(new VonsError('cancelled', code));
      } else if (code === 0) {
        resolve(Buffer.concat(out));
      } else {
        const message = Buffer.concat(err).toString('utf8').trim();
        reject(new VonsError(message || `${program} exited with ${code}`, code));
      }
    });
    // A program that exits before reading all of a large buffer closes
    // the pipe; its exit status says what went wrong, not EPIPE.
    child.stdin.on('error', () => undefined);
    child.stdin.end(input ?? '');
  });
  return {
    done,
    cancel() {
      if (child.exitCode === null && !cancelled) {
        cancelled = true;
        child.kill();
      }
    },
  };
}

// The options that choose how a picture looks.
export function pictureArgs(o: Options): string[] {
  const args = ['--style', o.style, '--width', String(o.width)];
  if (o.labels === 'de' || o.labels === 'en') {
    args.push('--labels', o.labels);
  }
  return args;
}

// `vons convert - --name-as NAME --line LINE --format FORMAT`: the picture of
// the function at `line` of the buffer `text`, on standard output.
export function convert(o: Options, name: string, text: string, line: number, format: string): Run {
  return run(o.program, ['convert', '-', '--name-as', name, '--line', String(line),
                         '--format', format, ...pictureArgs(o)], text);
}

// `vons list --json` reads files only: an unsaved buffer goes to a private
// temporary file of the same name, so that its language is told the same way.
export async function list(o: Options, name: string, text: string | undefined): Promise<FunctionEntry[]> {
  let dir: string | undefined;
  let file = name;
  try {
    if (text !== undefined) {
      dir = await fs.promises.mkdtemp(path.join(os.tmpdir(), 'qvb-structogram-'));
      file = path.join(dir, path.basename(name));
      await fs.promises.writeFile(file, text);
    }
    const out = await run(o.program, ['list', '--json', file]).done;
    const entries = JSON.parse(out.toString('utf8')) as FunctionEntry[];
    for (const e of entries) {
      e.file = name;
    }
    return entries;
  } finally {
    if (dir) {
      await fs.promises.rm(dir, { recursive: true, force: true });
    }
  }
}

// The function whose declaration or body holds `line` (the first of several),
// as `vons convert --line` chooses it.
export function functionAt(entries: FunctionEntry[], line: number): FunctionEntry | undefined {
  return entries.find((e) => e.line <= line && line <= e.end.line);
}
