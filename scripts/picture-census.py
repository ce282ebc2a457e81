#!/usr/bin/env python3
"""Draws every function of real source trees as pictures with vons and
checks what came out, counting per tree and per picture format:

- functions (`vons list`) and how many got their picture: SVG and PNG a
  file (or numbered parts) per function; PDF and TeX a document per source
  file in which each function's diagram is headed by its declaration;
- vons's exit code and every line it printed on standard error (a function
  whose picture failed is reported as `FILE: FUNCTION: reason`, a file
  whose pictures all failed as `FILE: reason`);
- PDF pages wider or taller than 14,400 pt, the most a PDF viewer must
  show (pdfinfo); pdf-fit is the PDF with a page per diagram as large as
  it needs (`--paper fit`), where tall functions meet that limit;
- each .tex compiled by pdflatex with no error (two at a time, each with a
  time limit);
- missing words: the words of the text diagrams (`vons convert FILE`)
  that do not reach the text of the PDF, or of the PDF that pdflatex made
  of the .tex (pdftotext -raw); cut words: those that reach it only in
  pieces, wrapped within the word (counted, not failed);
- overlapping words: pairs of words whose boxes intersect on a PDF page by
  more than 0.5 pt each way (pdftotext -bbox-layout).

Usage: scripts/picture-census.py VONS DIR... [--formats svg,png,pdf,pdf-fit,tex]
           [--keep OUT] [--option OPT]... [--tex-jobs N] [--tex-timeout S]
           [--examples N]
  e.g. scripts/fetch-debian-sources.sh /work/sources lua5.4 zlib jq tmux
       scripts/picture-census.py build/cli/vons /work/sources/*/
  Formats run one after the other (vons itself uses every core); the four
  trees above take 7 to 12 minutes on two cores, most of it pdflatex and
  pdftotext.
  --keep OUT keeps the pictures, the compiled TeX and a full report.txt in
  OUT; without it everything goes into a scratch folder that is removed.
  --option passes an option to `vons convert` (e.g. --option=--style=rows)
  only when that vons lists it in `vons help convert`, so the same call
  works with an older vons; pdf-fit is skipped by a vons without --paper.
  --examples N shows N lines of each kind of failure (0: all). Prints a
  table and the failures, and exits 1 when any check fails.

How the words are compared: every cell line of a text diagram (the text
between the frame characters, without the T and F of an if and the
"(falls through)" note) is looked for with its words in order, a few
words apart at most, between the function's heading and the next one.
The cells themselves may come in any order within a function, since a
picture lays out the columns of an if or a switch one after the other
where the text interleaves them line by line. A word a line lacks is
missing when the function's stretch of the document holds it fewer times
than its diagram; otherwise it is only away from its line (listed, not
failed), as when two lines share words and the picture wraps them
elsewhere. A picture may draw if, else, do and break, and the header of
an endless loop, as shapes instead of words, so those words may be
absent. Functions vons reported as failed are not looked for again. The
third-party code is only read, never copied into the repository.
"""
import argparse
import bisect
import collections
import html
import itertools
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

EXTENSIONS = ('.c', '.cc', '.cpp', '.cxx', '.h', '.hh', '.hpp', '.hxx')
FORMATS = ('svg', 'png', 'pdf', 'pdf-fit', 'tex')
# Formats that are another format with options: pdf-fit gives each diagram
# a page as large as it needs, the pages the 14,400 pt limit is about.
VARIANTS = {'pdf-fit': ('pdf', ['--paper', 'fit'])}
PAGE_LIMIT = 14400.0
OVERLAP_TOLERANCE = 0.5
LINE_TOUCH = 0.2
WORD = re.compile(r'[A-Za-z0-9_]+')
CELL_TEXT = re.compile('[^│┤┐└┴┬├┼┘┌]+')
IF_LABELS = re.compile(r'^T(?:\s+(.*?))?\s+F$')
SHAPE_WORDS = {'if', 'else', 'do', 'break'}
ENDLESS_LOOP_WORDS = {'for', 'while', 'true', '1', 'do'}
# The words of a cell line may be this far apart in the document: pictures
# put the if's labels or a neighbouring cell's text between them.
MAX_GAP = 4
LIST_CHUNK = 200


def log(*args):
    print(*args, file=sys.stderr, flush=True)


# --- running vons ----------------------------------------------------------

def wait_for(vons):
    """vons may be rebuilt while the census runs: wait for it to be back."""
    for _ in range(30):
        if os.access(vons, os.X_OK):
            return
        log(f'waiting for {vons} to come back')
        time.sleep(10)
    sys.exit(f'{vons} is not there')


def run_vons(vons, args, cwd, timeout=3600):
    """Runs vons; retries when its binary was being replaced, which shows as
    a failure to start, never as an answer of vons."""
    for attempt in range(4):
        wait_for(vons)
        try:
            p = subprocess.run([vons] + args, cwd=cwd, stdin=subprocess.DEVNULL,
                               capture_output=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            return subprocess.CompletedProcess(
                args, -signal.SIGKILL, b'', f'vons: no end after {timeout} s'.encode())
        except OSError as e:
            log(f'could not start {vons} ({e}), retrying in a minute')
            time.sleep(60)
            continue
        if p.returncode in (126, 127) and attempt < 3:
            log(f'{vons} did not start (exit {p.returncode}), retrying in a minute')
            time.sleep(60)
            continue
        return p
    sys.exit(f'{vons} does not start')


def supported_options(vons):
    p = run_vons(vons, ['help', 'convert'], cwd='/')
    return set(re.findall(r'--[A-Za-z0-9][A-Za-z0-9-]*',
                          p.stdout.decode('utf-8', 'replace')))


def sources(tree):
    """The files vons walks in a folder, hidden folders included, as paths
    relative to the folder."""
    found = []
    for root, dirs, files in os.walk(tree):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(root, name)
            if name.endswith(EXTENSIONS) and os.path.isfile(path):
                found.append(os.path.relpath(path, tree))
    return found


def list_functions(vons, tree, files):
    """{file: [(line, name), ...]} in file order, and vons's complaints."""
    functions = {f: [] for f in files}
    complaints = []
    for i in range(0, len(files), LIST_CHUNK):
        chunk = files[i:i + LIST_CHUNK]
        p = run_vons(vons, ['list'] + chunk, cwd=tree)
        for line in p.stdout.decode('utf-8', 'replace').splitlines():
            m = re.match(r'^(.*?):(\d+): (.*)$', line)
            if m and os.path.normpath(m.group(1)) in functions:
                functions[os.path.normpath(m.group(1))].append(
                    (int(m.group(2)), m.group(3)))
            elif line.strip():
                complaints.append(f'vons list: {line}')
        complaints += [f'vons list: {l}' for l in
                       p.stderr.decode('utf-8', 'replace').splitlines() if l.strip()]
        if p.returncode:
            complaints.append(f'vons list exited {p.returncode}')
    return functions, complaints


def name_key(name):
    """What of a function's name a picture's file name or a heading surely
    keeps: its last word (f of A::f, A of A::~A)."""
    words = WORD.findall(name)
    return words[-1] if words else name


# --- text diagrams ---------------------------------------------------------

class Diagram:
    def __init__(self, declaration):
        self.declaration = declaration
        self.name = None
        self.index = None  # its place in `vons list`
        self.lines = []  # (text, [(word, optional), ...])

    def words(self):
        return sum(len(w) for _, w in self.lines)


def cell_words(text):
    text = text.strip()
    m = IF_LABELS.match(text)
    if m:
        text = m.group(1) or ''
    text = text.replace('(falls through)', ' ')
    words = WORD.findall(text)
    if not words:
        return None
    endless = words[0] in ('for', 'while') and set(words) <= ENDLESS_LOOP_WORDS
    return [(w, endless or w in SHAPE_WORDS) for w in words]


def parse_diagrams(text):
    """The diagrams of a text diagram file, in order: a diagram opens with
    ┌ and closes with └ in the first column."""
    diagrams = []
    current = None
    previous = ''
    for line in text.splitlines():
        first = line[:1]
        if current is None:
            if first == '┌':
                current = Diagram(previous.strip())
                diagrams.append(current)
            else:
                if line.strip():
                    previous = line
                continue
        if first == '└':
            current = None
            continue
        for piece in CELL_TEXT.findall(line):
            if piece.strip('─ ') == '':
                continue
            words = cell_words(piece)
            if words:
                current.lines.append((piece.strip(), words))
    return diagrams


def text_diagrams(vons, tree, files, functions):
    """{file: [Diagram]} with names from `vons list` where they line up."""
    def one(f):
        return f, run_vons(vons, ['convert', f], cwd=tree)
    result, complaints = {}, []
    with ThreadPoolExecutor(2) as pool:
        for f, p in pool.map(one, files):
            if p.returncode:
                complaints.append(f'vons convert {f} (text) exited {p.returncode}: '
                                  + p.stderr.decode('utf-8', 'replace').strip()[:200])
            diagrams = parse_diagrams(p.stdout.decode('utf-8', 'replace'))
            listed = functions.get(f, [])
            if len(diagrams) == len(listed):
                for i, (d, (_, name)) in enumerate(zip(diagrams, listed)):
                    d.name, d.index = name, i
            else:
                complaints.append(f'{f}: {len(listed)} functions listed but '
                                  f'{len(diagrams)} text diagrams')
                for d in diagrams:
                    d.name = d.declaration
            result[f] = diagrams
    return result, complaints


# --- comparing words -------------------------------------------------------

class Document:
    """The words of a document's text, with where each word stands. A
    picture may wrap a word within itself, which pdftotext gives as two or
    three words: a word is also found as the join of those, and told apart
    as cut."""

    def __init__(self, text):
        self.words, self.line = [], []
        self.text = text.split('\n')
        for number, line in enumerate(self.text):
            found = WORD.findall(line)
            self.words += found
            self.line += [number] * len(found)
        self.where = collections.defaultdict(list)  # word: [(place, pieces)]
        for i, w in enumerate(self.words):
            self.where[w].append((i, 1))
        for n in (2, 3):
            for i in range(len(self.words) - n + 1):
                self.where[''.join(self.words[i:i + n])].append((i, n))
        for places in self.where.values():
            places.sort()
        self.used = bytearray(len(self.words))
        # Every word and join of pieces, to find the pieces of a word the
        # text diagram wraps elsewhere than the picture.
        self.heads = sorted(self.where)
        self.tails = sorted(w[::-1] for w in self.heads)

    def count(self, word, lo, hi):
        """How often word stands in [lo, hi), whole or cut."""
        places = self.where.get(word, ())
        return (bisect.bisect_left(places, (hi, 0))
                - bisect.bisect_left(places, (lo, 0)))

    def piece_of(self, word, lo, hi, tail):
        """Whether a longer word, or join of pieces, in [lo, hi) begins with
        word (ends with it if tail), word ending (beginning) within one of
        its pieces: a word whole at a piece's end would have been found."""
        if len(word) < 2:
            return False
        vocabulary = self.tails if tail else self.heads
        key = word[::-1] if tail else word
        k = bisect.bisect_right(vocabulary, key)
        while k < len(vocabulary) and vocabulary[k].startswith(key):
            whole = vocabulary[k][::-1] if tail else vocabulary[k]
            cut = len(whole) - len(word) if tail else len(word)
            places = self.where[whole]
            j = bisect.bisect_left(places, (lo, 0))
            while j < len(places) and places[j][0] < hi:
                i, n = places[j]
                ends = itertools.accumulate(len(w) for w in self.words[i:i + n])
                if cut not in ends:
                    return True
                j += 1
            k += 1
        return False

    def says(self, phrase, lo, hi):
        """Whether the lines of the words lo to hi hold phrase."""
        if lo >= len(self.words):
            return False
        first, last = self.line[lo], self.line[min(hi, len(self.words)) - 1]
        return any(phrase in line for line in self.text[first:last + 1])

    def free(self, i, n):
        return not any(self.used[i:i + n])

    def find(self, word, lo, hi):
        """The first free place of word starting in [lo, hi), or None."""
        places = self.where.get(word, ())
        k = bisect.bisect_left(places, (lo, 0))
        while k < len(places) and places[k][0] < hi:
            if self.free(*places[k]):
                return places[k]
            k += 1
        return None

    def find_back(self, word, reach, hi):
        """The last free place of word ending within [reach, hi], or None."""
        places = self.where.get(word, ())
        k = bisect.bisect_left(places, (hi, 0)) - 1
        while k >= 0 and places[k][0] + 3 >= reach:
            i, n = places[k]
            if reach <= i + n <= hi and self.free(i, n):
                return places[k]
            k -= 1
        return None

    def match_line(self, words, lo, near, hi):
        """Places the words of one cell line in [lo, hi), in order and close
        together; returns the places taken (none unless all the words were
        found), the words not found and the words found cut. Words next to
        each other on one line of the text are looked for first, then next
        to each other across lines (the picture wraps elsewhere), first
        before near (where the function should end), then further, and
        last with a few words between: a line placed loosely would
        otherwise take its words from one that holds them verbatim."""
        required = [i for i, (_, optional) in enumerate(words) if not optional]
        if not required:
            return [], [], []
        best = None
        anchors = sorted(required, key=lambda i: len(self.where.get(words[i][0], ())))
        for gap, one_line, hi in ((0, True, near), (0, False, near), (0, True, hi),
                                  (0, False, hi), (MAX_GAP, False, hi)):
            for anchor in anchors[:3]:
                start = lo
                for _ in range(40):
                    place = self.find(words[anchor][0], start, hi)
                    if place is None:
                        break
                    start = place[0] + 1
                    taken = self.around(words, anchor, place, gap, one_line)
                    found = sum(1 for i in required if i in taken)
                    if best is None or found > best[0]:
                        best = (found, taken)
                    if found == len(required):
                        break
                if best and best[0] == len(required):
                    break
            if best and best[0] == len(required):
                break
        taken = best[1] if best else {}
        # The text diagram may wrap a long word within itself, which the
        # picture shows whole: the first and last word of a line may be a
        # piece of a word of the picture.
        lacking = [words[i][0] for i in required if i not in taken
                   and not (i == len(words) - 1 and self.piece_of(words[i][0], lo, hi, False))
                   and not (i == 0 and self.piece_of(words[i][0], lo, hi, True))]
        cut = [words[i][0] for i in required if i in taken and taken[i][1] > 1]
        if lacking:
            # Words of a line found only in part may well belong to
            # another line: they are left for it.
            return [], lacking, cut
        for i, n in taken.values():
            self.used[i:i + n] = b'\x01' * n
        return [i for i, _ in taken.values()], lacking, cut

    def around(self, words, anchor, place, gap, one_line):
        """The places of the words before and after words[anchor] at place,
        each at most gap words (plus the words not found) from the last."""
        taken = {anchor: place}
        cur, last = place[0] + place[1] - 1, anchor
        for i in range(anchor + 1, len(words)):
            p = self.find(words[i][0], cur + 1, cur + 2 + gap + (i - last - 1))
            if p is not None and (not one_line or self.line[p[0]] == self.line[cur]):
                taken[i], cur, last = p, p[0] + p[1] - 1, i
        cur, last = place[0], anchor
        for i in range(anchor - 1, -1, -1):
            p = self.find_back(words[i][0], cur - gap - (last - i - 1), cur)
            if p is not None and (not one_line
                                  or self.line[p[0] + p[1] - 1] == self.line[cur]):
                taken[i], cur, last = p, p[0], i
        return taken


class Words:
    """What became of the words of a document's diagrams."""

    def __init__(self):
        self.checked = self.missing = self.cut = self.misplaced = 0
        self.missing_examples, self.cut_examples, self.misplaced_examples = [], [], []

    def add(self, other, f):
        for name in ('checked', 'missing', 'cut', 'misplaced'):
            setattr(self, name, getattr(self, name) + getattr(other, name))
        for name in ('missing_examples', 'cut_examples', 'misplaced_examples'):
            getattr(self, name).extend((f,) + e for e in getattr(other, name))


def compare_words(diagrams, doc, starts):
    """Compares the words of the diagrams with the document's (a Words).
    starts holds, for each diagram, where its heading starts in the
    document if that was found: then its words are looked for from there
    up to the next heading found. A diagram whose heading was not found is
    looked for from where the one before it starts, a few times its size
    ahead. A word a line lacks counts as missing only when the function's
    stretch of the document has fewer of it than the diagram: otherwise it
    stands away from its line's other words (misplaced, not failed), or
    another line took it."""
    result = Words()
    lo = 0
    previous_size = 0
    for k, d in enumerate(diagrams):
        size = d.words()
        if starts[k] is not None:
            lo = starts[k]
            hi = next((s for s in starts[k + 1:] if s is not None), len(doc.words))
            near = hi
        else:
            # The text of a picture has a heading and labels more than
            # the text diagram.
            near = lo + int(1.3 * (previous_size + size)) + 60
            hi = lo + 3 * (previous_size + size) + 400
        start = None
        need = collections.Counter()
        lines_lacking = []
        # The longer lines first: a short one would take its words from
        # a longer one that holds them too.
        for line, words in sorted(d.lines, key=lambda x: -len(x[1])):
            required = [w for w, optional in words if not optional]
            need.update(required)
            result.checked += len(required)
            taken, lacking, pieces = doc.match_line(words, lo, near, hi)
            if taken:
                start = min(taken) if start is None else min(start, min(taken))
            if lacking:
                lines_lacking.append((line, lacking))
            if pieces:
                result.cut += len(pieces)
                result.cut_examples.append((d.name, ' '.join(pieces), line))
        short = {w: need[w] - doc.count(w, lo, hi) for w in need}
        for line, lacking in lines_lacking:
            lost = []
            for w in lacking:
                if short[w] > 0:
                    short[w] -= 1
                    lost.append(w)
            if lost:
                result.missing += len(lost)
                result.missing_examples.append((d.name, ' '.join(lost), line))
            if len(lost) < len(lacking):
                result.misplaced += len(lacking) - len(lost)
                result.misplaced_examples.append(
                    (d.name, ' '.join(w for w in lacking if w not in lost), line))
        if start is not None:
            lo = max(lo, start)
        previous_size = size
    return result


# --- PDF -------------------------------------------------------------------

def pdf_text(path):
    p = subprocess.run(['pdftotext', '-raw', '-enc', 'UTF-8', path, '-'],
                       capture_output=True)
    return p.stdout.decode('utf-8', 'replace') if p.returncode == 0 else None


def pdf_boxes(path):
    """[(page, width, height)] from pdfinfo, and its complaint if any."""
    p = subprocess.run(['pdfinfo', path], capture_output=True)
    m = re.search(rb'^Pages:\s+(\d+)', p.stdout, re.M)
    if p.returncode or not m:
        return [], p.stderr.decode('utf-8', 'replace').strip() or 'pdfinfo failed'
    pages = int(m.group(1))
    p = subprocess.run(['pdfinfo', '-f', '1', '-l', str(pages), '-box', path],
                       capture_output=True)
    sizes = {}
    for m in re.finditer(r'^Page\s+(\d+)\s+(\w+Box):\s+([-\d.]+)\s+([-\d.]+)\s+'
                         r'([-\d.]+)\s+([-\d.]+)', p.stdout.decode('utf-8', 'replace'),
                         re.M):
        page = int(m.group(1))
        x0, y0, x1, y1 = map(float, m.group(3, 4, 5, 6))
        w, h = sizes.get(page, (0.0, 0.0))
        sizes[page] = (max(w, abs(x1 - x0)), max(h, abs(y1 - y0)))
    return [(n, *sizes.get(n, (0.0, 0.0))) for n in range(1, pages + 1)], None


WORD_BOX = re.compile(r'<word xMin="([-\d.]+)" yMin="([-\d.]+)" '
                      r'xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>')


def overlapping_words(path):
    """[(page, word, word)] of word boxes that intersect by more than the
    tolerance both ways; a sweep down the page keeps only the words of the
    lines that can still meet the next word."""
    p = subprocess.run(['pdftotext', '-bbox-layout', path, '-'], capture_output=True)
    if p.returncode:
        return []
    pairs = []
    pages = p.stdout.decode('utf-8', 'replace').split('<page ')[1:]
    for number, page in enumerate(pages, 1):
        boxes = sorted((float(m.group(2)), float(m.group(4)), float(m.group(1)),
                        float(m.group(3)), m.group(5))
                       for m in WORD_BOX.finditer(page))
        active = []
        for box in boxes:
            y0, y1, x0, x1, _ = box
            active = [a for a in active if a[1] - y0 > OVERLAP_TOLERANCE]
            for a in active:
                # A word's box spans its font's whole ascent and descent,
                # more than the line pitch of LaTeX's small type: lines
                # one under the other touch by up to a tenth of a line.
                tolerance = max(OVERLAP_TOLERANCE, LINE_TOUCH * min(y1 - y0, a[1] - a[0]))
                if (min(a[3], x1) - max(a[2], x0) > OVERLAP_TOLERANCE
                        and min(a[1], y1) - max(a[0], y0) > tolerance):
                    pairs.append((number, html.unescape(a[4]), html.unescape(box[4])))
            active.append(box)
    return pairs


def heading_runs(tree, f, listed):
    """For each function of a file, the words its declaration begins with,
    up to its name (or the first four, if the name comes late), as the
    heading of its diagram shows them, and how many words the whole
    declaration has."""
    try:
        with open(os.path.join(tree, f), encoding='utf-8', errors='replace') as fh:
            lines = fh.read().split('\n')
    except OSError:
        return [([], 0) for _ in listed]
    runs = []
    for line, name in listed:
        text = '\n'.join(lines[line - 1:line + 30])
        words = WORD.findall(text)
        size = len(WORD.findall(text.split('{')[0])) if '{' in text else len(words)
        key = name_key(name)
        if key in words[:8]:
            runs.append((words[:words.index(key) + 1], size))
        else:
            runs.append((words[:4], size))
    return runs


def headed(doc, runs):
    """Where each run (a function's heading) stands in doc, or None; they
    are looked for in order, each after the one found before it. A heading
    repeated on the next page, marked (continued), is not the start of a
    function."""
    places, at = [], 0
    for run, size in runs:
        place = find_run(doc, run, at)
        while place is not None and doc.says('(continued)', place, place + size + 3):
            place = find_run(doc, run, place + 1)
        if place is not None:
            at = place + len(run)
        places.append(place)
    return places


def tex_text(source):
    """The words of a .tex file without its commands."""
    return re.sub(r'\\[A-Za-z]+\*?', ' ', source.replace('\\_', '_'))


def find_run(doc, run, start):
    """Where the words of run stand together in doc, from start on, the
    first of them first on its line, as a heading stands."""
    if not run:
        return None
    places = doc.where.get(run[0], ())
    for i, n in places[bisect.bisect_left(places, (start, 0)):]:
        if (n == 1 and doc.words[i:i + len(run)] == run
                and (i == 0 or doc.line[i - 1] != doc.line[i])):
            return i
    return None


# --- TeX -------------------------------------------------------------------

def compile_tex(tex, folder, timeout):
    """Compiles tex in a folder of its own; returns (error or None, pdf)."""
    os.makedirs(folder, exist_ok=True)
    shutil.copy(tex, os.path.join(folder, 'doc.tex'))
    p = subprocess.Popen(['pdflatex', '-no-shell-escape', '-interaction=nonstopmode',
                          '-halt-on-error', 'doc.tex'], cwd=folder,
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        p.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        p.wait()
        return f'no end after {timeout} s', None
    pdf = os.path.join(folder, 'doc.pdf')
    try:
        with open(os.path.join(folder, 'doc.log'), encoding='latin-1') as f:
            lines = f.read().splitlines()
    except OSError:
        lines = []
    errors = [i for i, l in enumerate(lines) if l.startswith('! ')]
    if errors or p.returncode:
        if errors:
            i = errors[0]
            where = next((l for l in lines[i + 1:i + 12] if re.match(r'l\.\d+', l)), '')
            message = f'{lines[i]} {where.strip()}'.strip()
        else:
            message = f'pdflatex exited {p.returncode}'
        return message, pdf if os.path.exists(pdf) else None
    return None, pdf if os.path.exists(pdf) else None


# --- one tree, one format --------------------------------------------------

# vons says what failed as FILE: FUNCTION: reason, or FILE: reason when a
# whole file's pictures failed, after its own name.
SAID_ABOUT = re.compile(r'^(?:vons: )?(.+?): (.+)$')


class Result:
    def __init__(self, tree, fmt):
        self.tree, self.fmt = tree, fmt
        self.skipped = None
        self.functions = self.drawn = 0
        self.exit = None
        self.seconds = 0.0
        self.errors = []          # every line vons printed on stderr
        self.failed = []          # (file, function, reason)
        self.undrawn = []         # (file, function) with no picture
        self.pages = 0
        self.big_pages = []       # (file, page, width, height)
        self.tex_ok = 0
        self.tex_failed = []      # (file, message)
        self.words = Words()
        self.overlaps = 0
        self.overlap_examples = []
        self.notes = []

    def ok(self):
        return bool(self.skipped) or (
            self.exit == 0 and not self.errors and self.drawn == self.functions
            and not self.big_pages and not self.tex_failed and not self.words.missing
            and not self.overlaps)


def picture_stems(folder, ext):
    """The function names of a file's pictures: without the extension, a
    part number (f.1of3) or a line that tells overloads apart (f.42)."""
    stems = set()
    if os.path.isdir(folder):
        for name in os.listdir(folder):
            path = os.path.join(folder, name)
            if name.endswith('.' + ext) and os.path.getsize(path) > 0:
                stem = name[:-len(ext) - 1]
                stem = re.sub(r'[._-]\d+(?:of|-of-|_of_)\d+$', '', stem)
                stems.add(stem)
    return stems


def count_pictures(res, out, ext, functions):
    for f, listed in functions.items():
        stems = picture_stems(os.path.join(out, f), ext)
        keys = collections.Counter()
        for stem in stems:
            keys[name_key(re.sub(r'\.\d+$', '', stem))] += 1
        unmatched = []
        for _, name in listed:
            k = name_key(name)
            if keys[k] > 0:
                keys[k] -= 1
                res.drawn += 1
            else:
                unmatched.append(name)
        # Pictures whose name matched no function stand in for the
        # functions left, so that a change of naming is no failure.
        spare = sum(keys.values())
        res.drawn += min(spare, len(unmatched))
        res.undrawn += [(f, n) for n in unmatched[spare:]]
        if spare and unmatched:
            res.notes.append(f'{f}: {min(spare, len(unmatched))} pictures named '
                             'after no function')


def check_tree_format(args, tree, label, variant, files, functions, diagrams, out):
    res = Result(label, variant)
    res.functions = sum(len(v) for v in functions.values())
    fmt, extra = VARIANTS.get(variant, (variant, []))
    options = args.options
    if extra:
        if extra[0] not in args.known:
            res.skipped = f'this vons has no {extra[0]}'
            return res
        options = [o for o in options if o.split('=')[0] != extra[0]] + extra
    if os.path.exists(out):
        shutil.rmtree(out)
    os.makedirs(out)
    started = time.time()
    p = run_vons(args.vons, ['convert', '.', '--format', fmt, '-o', out] + options,
                 cwd=tree)
    res.seconds = time.time() - started
    res.exit = p.returncode
    failed_files = {}

    def done():
        """Counts as failed the functions left without picture in the
        files vons said it failed on."""
        undrawn = []
        for f, name in res.undrawn:
            if f in failed_files:
                res.failed.append((f, name, failed_files[f]))
            else:
                undrawn.append((f, name))
        res.undrawn = undrawn
        return res

    for line in p.stderr.decode('utf-8', 'replace').splitlines():
        if not line.strip():
            continue
        res.errors.append(line)
        m = SAID_ABOUT.match(line)
        f = m and os.path.normpath(m.group(1))
        if f in functions:
            about = SAID_ABOUT.match(m.group(2))
            if about and about.group(1) in {n for _, n in functions[f]}:
                res.failed.append((f, about.group(1), about.group(2)))
            else:
                failed_files[f] = m.group(2)
    failed_in = collections.defaultdict(set)
    for f, name, _ in res.failed:
        failed_in[f].add(name)

    if fmt in ('svg', 'png'):
        count_pictures(res, out, fmt, functions)
        return done()

    documents = {f: os.path.join(out, f + '.' + fmt) for f in files}
    for f in files:
        if not os.path.exists(documents[f]):
            if functions[f]:
                res.undrawn += [(f, n) for _, n in functions[f]]
            else:
                res.notes.append(f'{f}: no .{fmt} document (no functions)')

    runs = {f: heading_runs(tree, f, functions[f]) for f in files}

    def check_pdf(f, pdf):
        """Pages, functions, words and overlaps of one PDF."""
        text = pdf_text(pdf)
        sizes, complaint = pdf_boxes(pdf)
        drawn = None
        words = Words()
        if text is not None:
            doc = Document(text)
            drawn = sum(p is not None for p in headed(doc, runs[f]))
            kept = [d for d in diagrams.get(f, []) if d.name not in failed_in[f]]
            if all(d.index is not None for d in kept):
                starts = headed(doc, [runs[f][d.index] for d in kept])
            else:
                starts = [None] * len(kept)
            words = compare_words(kept, doc, starts)
        return text, sizes, complaint, drawn, words, overlapping_words(pdf)

    def take(f, outcome):
        text, sizes, complaint, drawn, words, overlaps = outcome
        if complaint:
            res.notes.append(f'{f}: {complaint}')
        if fmt == 'pdf':
            res.pages += len(sizes)
            res.big_pages += [(f, n, w, h) for n, w, h in sizes
                              if w > PAGE_LIMIT or h > PAGE_LIMIT]
            if drawn is not None:
                res.drawn += drawn
                if drawn < len(functions[f]):
                    res.undrawn.append((f, f'{len(functions[f]) - drawn} of '
                                           f'{len(functions[f])} functions without '
                                           'their heading'))
        res.words.add(words, f)
        res.overlaps += len(overlaps)
        res.overlap_examples += [(f,) + o for o in overlaps]

    present = [f for f in files if os.path.exists(documents[f])]
    if fmt == 'pdf':
        with ThreadPoolExecutor(2) as pool:
            for f, outcome in zip(present, pool.map(
                    lambda f: check_pdf(f, documents[f]), present)):
                take(f, outcome)
        return done()

    # TeX: the diagrams are counted in the source, the rest in what
    # pdflatex makes of it.
    for f in present:
        if functions[f]:
            with open(documents[f], encoding='utf-8', errors='replace') as fh:
                doc = Document(tex_text(fh.read()))
            drawn = sum(p is not None for p in headed(doc, runs[f]))
            res.drawn += drawn
            if drawn < len(functions[f]):
                res.undrawn.append((f, f'{len(functions[f]) - drawn} of '
                                       f'{len(functions[f])} functions without their '
                                       'heading'))
    build = out + '-pdflatex'

    def compile_and_check(f):
        message, pdf = compile_tex(documents[f], os.path.join(build, f), args.tex_timeout)
        if message or pdf is None:
            return message or 'no PDF', None
        return None, check_pdf(f, pdf)

    with ThreadPoolExecutor(args.tex_jobs) as pool:
        for f, (message, outcome) in zip(present, pool.map(compile_and_check, present)):
            if message:
                res.tex_failed.append((f, message))
            else:
                res.tex_ok += 1
                take(f, outcome)
    return done()


# --- report ----------------------------------------------------------------

def table(results):
    head = ['tree', 'format', 'exit', 'functions', 'drawn', 'failed', 'PDF pages',
            '>14400pt', 'TeX ok/failed', 'missing words', 'cut words', 'overlaps',
            'seconds']
    rows = []
    for r in results:
        if r.skipped:
            rows.append([r.tree, r.fmt, 'skipped'] + ['-'] * (len(head) - 3))
            continue
        pdf = r.fmt.startswith('pdf')
        tex = r.fmt == 'tex'
        rows.append([r.tree, r.fmt, str(r.exit), str(r.functions), str(r.drawn),
                     str(len(r.failed)),
                     str(r.pages) if pdf else '-',
                     str(len(r.big_pages)) if pdf else '-',
                     f'{r.tex_ok}/{len(r.tex_failed)}' if tex else '-',
                     f'{r.words.missing}/{r.words.checked}' if pdf or tex else '-',
                     str(r.words.cut) if pdf or tex else '-',
                     str(r.overlaps) if pdf or tex else '-',
                     f'{r.seconds:.1f}'])
    widths = [max(len(x) for x in col) for col in zip(head, *rows)]
    lines = ['  '.join(h.ljust(w) for h, w in zip(head, widths))]
    lines.append('  '.join('-' * w for w in widths))
    for row in rows:
        lines.append('  '.join(x.ljust(w) if i < 2 else x.rjust(w)
                               for i, (x, w) in enumerate(zip(row, widths))))
    return lines


def details(results, limit):
    """The failures behind the table, at most limit lines of each kind
    (every line when limit is 0)."""
    out = []

    def section(title, items):
        if not items:
            return
        out.append(f'  {title} ({len(items)}):')
        shown = items if not limit else items[:limit]
        out.extend(f'    {x}' for x in shown)
        if len(shown) < len(items):
            out.append(f'    ... {len(items) - len(shown)} more')

    for r in results:
        if r.skipped:
            out.append(f'{r.tree} {r.fmt}: skipped, {r.skipped}')
            continue
        if r.ok() and not r.notes and not r.words.cut and not r.words.misplaced:
            continue
        out.append(f'{r.tree} {r.fmt}:')
        if r.exit:
            out.append(f'  vons exited {r.exit}')
        section('lines vons printed', r.errors)
        section('failed', [f'{f}: {n}: {why}' for f, n, why in r.failed])
        section('without picture', [f'{f}: {n}' for f, n in r.undrawn])
        section('pages over 14,400 pt', [f'{f} page {n}: {w:.0f} x {h:.0f} pt'
                                         for f, n, w, h in r.big_pages])
        section('pdflatex failed', [f'{f}: {m}' for f, m in r.tex_failed])
        for title, examples in (
                ('missing words', r.words.missing_examples),
                ('words cut in pieces (not failed)', r.words.cut_examples),
                ('words away from their line (not failed)', r.words.misplaced_examples)):
            section(title, [f'{f}: {fn}: "{w}" of "{line}"'
                            for f, fn, w, line in examples])
        section('overlapping words', [f'{f} page {n}: "{a}" and "{b}"'
                                      for f, n, a, b in r.overlap_examples])
        section('notes', r.notes)
    return out


def main():
    ap = argparse.ArgumentParser(
        description='Draws the functions of source trees as pictures with vons '
                    'and checks them.')
    ap.add_argument('vons')
    ap.add_argument('dirs', nargs='+', metavar='DIR')
    ap.add_argument('--formats', default=','.join(FORMATS),
                    help='comma-separated, of ' + ', '.join(FORMATS))
    ap.add_argument('--keep', metavar='OUT', help='keep the outputs and report.txt here')
    ap.add_argument('--option', action='append', default=[], metavar='OPT',
                    help='an option for vons convert, used if this vons has it')
    ap.add_argument('--tex-jobs', type=int, default=2)
    ap.add_argument('--tex-timeout', type=int, default=300, metavar='SECONDS')
    ap.add_argument('--examples', type=int, default=12, metavar='N',
                    help='lines shown of each kind of failure (0: all)')
    args = ap.parse_args()

    args.vons = os.path.abspath(args.vons)
    formats = [f for f in args.formats.split(',') if f]
    bad = [f for f in formats if f not in FORMATS]
    if bad:
        ap.error(f'unknown format {", ".join(bad)}')
    for tool in ('pdfinfo', 'pdftotext', 'pdflatex'):
        if not shutil.which(tool):
            sys.exit(f'{tool} is missing (poppler-utils, texlive)')

    known = args.known = supported_options(args.vons)
    options = []
    for opt in args.option:
        if opt.split('=')[0] in known:
            options.append(opt)
        else:
            log(f'this vons has no {opt.split("=")[0]}: left out')
    args.options = options

    base = (os.path.abspath(args.keep) if args.keep
            else tempfile.mkdtemp(prefix='picture-census-'))
    results, complaints = [], []
    labels = set()
    try:
        for tree in args.dirs:
            tree = os.path.abspath(tree)
            label = os.path.basename(tree.rstrip('/'))
            while label in labels:
                label += '+'
            labels.add(label)
            files = sources(tree)
            log(f'{label}: {len(files)} files')
            functions, said = list_functions(args.vons, tree, files)
            complaints += [f'{label}: {c}' for c in said]
            diagrams = {}
            if any(VARIANTS.get(f, (f,))[0] in ('pdf', 'tex') for f in formats):
                diagrams, said = text_diagrams(args.vons, tree, files, functions)
                complaints += [f'{label}: {c}' for c in said]
            for fmt in formats:
                started = time.time()
                out = os.path.join(base, label, fmt)
                res = check_tree_format(args, tree, label, fmt, files, functions,
                                        diagrams, out)
                results.append(res)
                log(f'{label} {fmt}: {time.time() - started:.0f} s')
    finally:
        if not args.keep:
            shutil.rmtree(base, ignore_errors=True)

    lines = table(results)
    if complaints:
        lines += ['', 'while reading the trees:'] + [f'  {c}' for c in complaints]
    lines += [''] + details(results, args.examples)
    print('\n'.join(lines))
    if args.keep:
        with open(os.path.join(base, 'report.txt'), 'w', encoding='utf-8') as f:
            f.write('\n'.join(table(results) + [''] + details(results, 0)) + '\n')
    sys.exit(0 if all(r.ok() for r in results) else 1)


if __name__ == '__main__':
    main()
