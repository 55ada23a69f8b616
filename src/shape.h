// shape.h - the size checks that the text and the binary readers share.
#ifndef MISC_SHAPE_H
#define MISC_SHAPE_H

#include <cstdio>

namespace misc::detail {

// The size checks of the text and the binary readers, which differ only in
// how an int is read (get) and in their messages.  read_count reads a
// vector's count and ends the run with mismatch when it differs from a
// positive *n.  read_shape reads a matrix's rows and columns into *r and *c,
// both before either is compared, then holds them to positive *rows and
// *cols in that order (rows_mismatch, cols_mismatch).
int read_count(FILE *fp, int (*get)(FILE *), const int *n, const char *mismatch);
void read_shape(FILE *fp, int (*get)(FILE *), const int *rows, const int *cols, int *r, int *c,
                const char *rows_mismatch, const char *cols_mismatch);

}  // namespace misc::detail

#endif
