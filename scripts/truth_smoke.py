#!/usr/bin/env python3
"""Counts, over every C and C++ file of a folder, the diagrams that show
control flow the code does not have or give structure up:

- false notes: a "(falls through)" note whose case group's last statement
  (directive rows aside) is a jump: return, break, continue, goto, throw;
- flattened bodies: functions with a cell where a statement keyword
  follows a `;` or `{` inside the cell's text (statements run together).

Usage: truth_smoke.py VONS FOLDER [VONS2]
With a second vons the figures of both stand side by side (before, after).
Third-party code is only read, never copied into the repository.
"""
import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

EXTENSIONS = ('.c', '.h', '.cc', '.cpp', '.cxx', '.hpp', '.hh', '.tcc', '')
JUMP = re.compile(r'^(return\b|break\s*;|continue\s*;|goto\b|throw\b)')
RUN_ON = re.compile(r'[;{]\s*(if|for|while|switch|return|case|else|do)\b')
FRAME = set('│┤┐└┴┬├─┼┘┌')


def sources(folder):
    for root, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            ext = os.path.splitext(name)[1]
            if ext in EXTENSIONS and os.path.isfile(path):
                if ext == '' and '/c++/' not in path and '/qt6/' not in path:
                    continue
                yield path


def diagrams(text):
    """Splits vons output into (header, rows) per function."""
    lines = text.split('\n')
    out = []
    i = 0
    while i < len(lines):
        if i + 1 < len(lines) and lines[i + 1].startswith('┌'):
            j = i + 1
            while j < len(lines) and lines[j][:1] in FRAME:
                j += 1
            out.append((lines[i], lines[i + 1:j]))
            i = j
        else:
            i += 1
    return out


def cell_text(row, col):
    end = col
    while end < len(row) and row[end] not in FRAME:
        end += 1
    return row[col:end].strip()


def is_rule(row, col):
    return col < len(row) and row[col] == '─' or (
        col > 0 and col - 1 < len(row) and row[col - 1] in '├┼┬')


def statement_top(rows, k, col):
    """The first row of the cell whose row k is part of."""
    while k - 1 > 0 and not is_rule(rows[k - 1], col):
        k -= 1
    return k


def false_notes(rows):
    """Notes whose group's last statement that a compiler takes is a jump.
    Statements between `#else` (or `#elif`) and `#endif` are not taken;
    those of a conditional without `#else` are."""
    count = 0
    for r, row in enumerate(rows):
        col = row.find('(falls through)')
        if col < 0:
            continue
        k = r - 1
        candidate = None  # the last statement inside an #endif's group
        skipping = False
        last = None
        while k > 0:
            if is_rule(rows[k], col):
                if col - 1 < len(rows[k]) and rows[k][col - 1] in '┼┬':
                    break  # the top of the case group
                if '┴' in rows[k][col:rows[r].find('│', col)] and not skipping:
                    break  # the last statement is an if, a loop or a switch
                k -= 1
                continue
            text = cell_text(rows[k], col)
            if text.startswith('#endif'):
                skipping = True
            elif text.startswith(('#else', '#elif')) and skipping:
                skipping = False
                candidate = None
            elif text.startswith('#if') and skipping:
                skipping = False
                if candidate is not None:
                    last = candidate
                    break
            elif text and not text.startswith('#'):
                top = statement_top(rows, k, col)
                if skipping:
                    if candidate is None:
                        candidate = cell_text(rows[top], col)
                else:
                    last = cell_text(rows[top], col)
                    break
                k = top
            k -= 1
        if last is not None and JUMP.match(last):
            count += 1
    return count


def flattened(rows):
    cells = {}
    for row in rows:
        for m in re.finditer(r'│([^│├┤┼┬┴─┌┐└┘]+)', row):
            cells.setdefault(m.start(), []).append(m.group(1).strip())
    for texts in cells.values():
        if any(RUN_ON.search(t) for t in texts):
            return True
    return False


def measure(vons, path):
    try:
        out = subprocess.run([vons, 'convert', path], capture_output=True,
                             timeout=120).stdout.decode('utf-8', 'replace')
    except subprocess.TimeoutExpired:
        return (0, 0, 0, 1)
    found = diagrams(out)
    notes = sum(false_notes(rows) for _, rows in found)
    flat = sum(1 for _, rows in found if flattened(rows))
    return (len(found), notes, flat, 0)


def totals(vons, files):
    with ThreadPoolExecutor(max_workers=2) as pool:
        results = list(pool.map(lambda p: measure(vons, p), files))
    return [sum(r[i] for r in results) for i in range(4)]


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    files = sorted(sources(sys.argv[2]))
    for vons in sys.argv[1:2] + sys.argv[3:4]:
        f, notes, flat, late = totals(vons, files)
        print(f'{vons}: {len(files)} files, {f} functions, '
              f'{notes} false falls-through notes, '
              f'{flat} bodies with a run-on cell, {late} files timed out')


if __name__ == '__main__':
    main()
