// fmt.cpp - element formatting for the text writers.
//
// The inside is plain fprintf for now; the writers reach it only through
// these routines, so a faster formatter can take its place here alone.
#include "fmt.h"

#include <cstdio>

namespace misc {

const char *const format = "%14.9g ";

void put_elem_d(FILE *fp, double x) { fprintf(fp, format, x); }

void put_elem_i(FILE *fp, int x) { fprintf(fp, "%10d ", x); }

void put_line_i(FILE *fp, int x) { fprintf(fp, "%d\n", x); }

void put_line_d(FILE *fp, double x) { fprintf(fp, "%g\n", x); }

}  // namespace misc
