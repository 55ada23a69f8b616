// scan.cpp - the text scanner: token search and number conversion.
//
// Tokens are separated by white space and by "#" comments that run to the
// end of the line (or of the input).  Numbers are converted by the stdio
// conversions themselves, so values and stream positions are theirs.
#include <cstdio>

#include "misc.h"
#include "scan.h"

namespace misc {

/*
** Skip white space and comments, so that the next character of fp is the
** first of a token or the end of input.  Nothing of a token is consumed: the
** character that ends the search is pushed back.  Always returns 0.
*/
int fskipjunk(FILE *fp) {
  for (;;) {
    int c = getc(fp);
    while (isblankc(c)) c = getc(fp);
    if (c != '#') {
      if (c != EOF) ungetc(c, fp);
      return 0;
    }
    while (c != '\n' && c != EOF) c = getc(fp);
  }
}

int scan_int(FILE *fp, int *x) { return fscanf(fp, "%d", x) == 1; }

int scan_double(FILE *fp, double *x) { return fscanf(fp, "%lf", x) == 1; }

}  // namespace misc
