/* parser.c - reads "key=value" lines from a configuration file.
   Shows switch with fall-through, do-while, goto cleanup and labels. */
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>

enum token { T_END, T_WORD, T_EQUALS, T_NEWLINE, T_ERROR };

/* Skips spaces and tabs, then reads one token; `word` is filled, and always NUL-terminated, only
   on the default branch, so it is meaningful only when T_WORD comes back. */
enum token next_token(FILE *in, char *word, size_t size)
{
    int c;
    size_t n = 0;
    do {
        c = fgetc(in);
    } while (c == ' ' || c == '\t');
    switch (c) {
    case EOF:
        return T_END;
    case '=':
        return T_EQUALS;
    /* Falls through into the LF case, so a CR is reported as a line end as well, after the unit
       that follows it has been read. */
    case '\r':
        c = fgetc(in);  /* a CR LF pair is one line end */
    case '\n':
        return T_NEWLINE;
    default:
        /* Stops at size - 1 units to leave room for the terminator; the unit that ended the word
           is pushed back by ungetc below, so the next call starts with it. */
        while (c != EOF && (isalnum(c) || c == '_') && n + 1 < size) {
            word[n++] = (char)c;
            c = fgetc(in);
        }
        if (c != EOF)
            ungetc(c, in);
        word[n] = '\0';
        /* Any other unit, such as `#`, ends the loop at once with n == 0 and comes back as
           T_ERROR. */
        return n > 0 ? T_WORD : T_ERROR;
    }
}

/* Returns 0 when every line is `key=value` or blank, and -1 when the file will not open or a line
   is malformed; *entries then counts the lines read before the failure. */
int read_config(const char *path, int *entries)
{
    char key[64], value[64];
    int status = -1;
    FILE *in = fopen(path, "r");
    if (in == NULL)
        return -1;
    *entries = 0;
    for (;;) {
        enum token t = next_token(in, key, sizeof key);
        if (t == T_END)
            break;
        if (t == T_NEWLINE)
            continue;
        /* The `=` token's word lands in `value` unused; the next call refills it with the real
           value. */
        if (t != T_WORD || next_token(in, value, sizeof value) != T_EQUALS)
            goto out;
        if (next_token(in, value, sizeof value) != T_WORD)
            goto out;
        ++*entries;
    }
    status = 0;
/* Both the loop's end and every goto reach here, so the file is closed on each path; status stays
   -1 unless the loop ended normally. */
out:
    fclose(in);
    return status;
}
