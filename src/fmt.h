// fmt.h - element formatting for the text writers.
//
// Every number that the writers put on a stream is formatted here, so the
// inside of this module can change (a faster formatter, say) without touching
// the writers.  Each routine writes exactly the characters that its stdio
// format gives.
#ifndef MISC_FMT_H
#define MISC_FMT_H

#include <cstdio>

namespace misc {

// The element format of doubles in vectors and matrices: "%14.9g ".
extern const char *const format;

// One double element of a vec or mat row, with format.
void put_elem_d(FILE *fp, double x);

// One int element of an ivec, with "%10d ".
void put_elem_i(FILE *fp, int x);

// An int on a line of its own, "%d\n".
void put_line_i(FILE *fp, int x);

// A double on a line of its own, "%g\n".
void put_line_d(FILE *fp, double x);

}  // namespace misc

#endif
