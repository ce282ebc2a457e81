#!/usr/bin/env python3
"""Writes OUT/long.c, a source an editor shows: 30 small functions, one of
about 300 lines (big), 29 small ones after it; and OUT/long.json, a line
inside big and one inside after30, for moving the cursor between them.

Usage: long_source.py OUT
"""
import json
import sys

out = sys.argv[1]
parts = [f"static int helper{i}(int *a, int n)\n{{\n  int s = 0;\n"
         f"  for (int k = 0; k < n; k++)\n    if (a[k] > {i}) s += a[k];\n"
         f"  return s;\n}}\n\n" for i in range(30)]
body = ["int big(int *a, int n)\n{\n  int s = 0;\n"]
for i in range(36):
    body.append(f"  if (a[{i}] > n) {{\n    s += helper{i % 30}(a, n);\n"
                f"    while (s > {i * 7}) s /= 2;\n  }} else {{\n"
                f"    switch (a[{i}] & 3) {{\n    case 0: s++; break;\n"
                f"    case 1: s--; break;\n    default: s = 0;\n    }}\n  }}\n")
body.append("  return s;\n}\n\n")
parts.append("".join(body))
parts += [f"int after{i}(int x)\n{{\n  return x * {i};\n}}\n\n"
          for i in range(30, 59)]
text = "".join(parts)
big = text[: text.index("int big(")].count("\n") + 1
small = text[: text.index("int after30(")].count("\n") + 3
with open(out + "/long.c", "w") as f:
    f.write(text)
with open(out + "/long.json", "w") as f:
    json.dump({"big": big + 150, "small": small}, f)
