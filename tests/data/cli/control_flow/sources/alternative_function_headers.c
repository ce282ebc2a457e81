/* One body, two headers: the wrapped build renames the entry point. */
#include <stdio.h>

#ifdef WRAPPED
int umain(int argc, char **argv) {
#else
int main(int argc, char **argv) {
#endif
  int shown = 0;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-')
      continue;
    puts(argv[i]);
    ++shown;
  }
  return shown > 0 ? 0 : 1;
}
