// scan.h - the text scanner: token search and number conversion.
//
// Every text reader finds its tokens and converts its numbers here, so the
// inside of this module can change (a faster converter, say) without touching
// the readers.  A conversion takes exactly the characters that the stdio
// conversions "%d" and "%lf" take and yields exactly their values.
#ifndef MISC_SCAN_H
#define MISC_SCAN_H

#include <cstdio>

namespace misc {

// The white-space class of the default locale, for a byte value or EOF.
inline int isblankc(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Run the token search, then convert an int as "%d" does: 1 and *x set when
// a number was converted, 0 otherwise (end of input included).
int scan_int(FILE *fp, int *x);

// Run the token search, then convert a double as "%lf" does: 1 and *x set,
// or 0.
int scan_double(FILE *fp, double *x);

}  // namespace misc

#endif
