"""Every function of the given sources has its picture in Doxygen's HTML.

Usage: check_html.py VONS HTML_DIR SOURCE...

The picture expected for a function is what `vons convert FILE --line N
--format svg` draws for it alone, so the check does not depend on how the
recipe names or groups the files: some SVG in HTML_DIR must have exactly
that content, and some page of HTML_DIR must show that file.
"""
import collections
import json
import pathlib
import re
import subprocess
import sys


def main():
    vons, html_dir, sources = sys.argv[1], pathlib.Path(sys.argv[2]), sys.argv[3:]
    functions = json.loads(
        subprocess.run([vons, "list", "--json", *sources], check=True,
                       capture_output=True, text=True).stdout)
    failures = []
    per_file = collections.Counter(f["file"] for f in functions)
    for source in sources:
        if per_file[source] == 0:
            failures.append(f"vons lists no function of {source}")

    shown = set()
    for page in html_dir.glob("*.html"):
        shown.update(re.findall(r'(?:data|src)="([^"/]+\.svg)"',
                                page.read_text(encoding="utf-8")))
    by_content = collections.defaultdict(set)
    for svg in html_dir.glob("*.svg"):
        by_content[svg.read_bytes()].add(svg.name)

    for f in functions:
        where = f"{f['file']}:{f['line']} {f['name']}"
        if not f["closed"]:
            failures.append(f"{where}: body not closed in an example")
            continue
        picture = subprocess.run(
            [vons, "convert", f["file"], "--line", str(f["line"]),
             "--format", "svg", "-o", "-"],
            check=True, capture_output=True).stdout
        names = by_content.get(picture, set())
        if not names:
            failures.append(f"{where}: its picture is not in {html_dir}")
        elif not names & shown:
            failures.append(f"{where}: {sorted(names)} shown by no page")

    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    print(f"{len(functions)} functions, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
