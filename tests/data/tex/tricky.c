/* Text that TeX could take for something else, in cells of every kind. */
int tricky(int *a, int n) {
#if defined(TRACE_EVERY_STEP_OF_TRICKY_WITH_A_VERY_LONG_MACRO_NAME) || m01
  /* Every character that TeX treats as special appears in one literal. */
  trace("m02 100% of #n & $x ^ ~y _z {braces} \\back");
#endif
  /* The lambda is called right where it stands. && binds tighter than ||, and both short-circuit. */
  if ([]{ return m03(*a) [0] * *a; }() && m04[n] * *a > 0 && m05 || m06("%s", a) || m07 >= 0x7fffffffffffffff) {
    a[0] = m08; /* caf\xc3\xa9 */
  }
  while (n-- > 0 && m09(a[n]) != 0) *a++ = m10('\'', "\"", '`');
  /* The body runs once before the condition is first tested. */
  do { m11(n); } while (m12(n) < 3 && 2 > 1);
  /* Case 1 has no break, so m14 is followed by m15. */
  switch (n) { case 0: m13(); break; case 1: m14(); default: m15(); }
  if (n) m16(); else if (n > 1) m17(); else m18();
  /* The subscript picks the first unit of the string literal. */
  return m19 + "\u202e reversed" [0] + m20(something_long_enough_to_take_more_than_three_lines, a, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n);
}
int bidi(void) { return m21("‮" "café"); }
