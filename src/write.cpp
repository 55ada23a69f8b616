// write.cpp - writers of the text format.
//
// A vector is its tag line "#!VEC:", its count on a line of its own and its
// elements; a matrix is its tag line "#!MAT:", its two sizes on one line and,
// for each row, an empty line, the row line "# row: i" and the row's
// elements.  Elements go five to a line, every element followed by a space,
// and one line feed ends each vector or row.  The tag and row lines are
// comments to the readers, so everything written here reads back through
// them.  Each writer gathers its characters in an output block and writes
// them in large pieces; none tests the results of its writes, and all
// return 0.
#include <cstdio>

#include "fmt.h"
#include "misc.h"

namespace misc {

/* Write x with "%d\n".  Reads back exactly through fread_i. */
int fwrite_i(FILE *fp, int x) {
  outbuf o(fp);
  out_int(&o, x, 0);
  out_char(&o, '\n');
  out_flush(&o);
  return 0;
}

/* Write x with "%g\n": six significant digits survive a read through fread_d. */
int fwrite_d(FILE *fp, double x) {
  outbuf o(fp);
  out_g(&o, x, 0, 6);
  out_char(&o, '\n');
  out_flush(&o);
  return 0;
}

// After element i of n: a line feed after every fifth but the last.
static void wrap(outbuf *o, int i, int n) {
  if (i % 5 == 4 && i < n - 1) out_char(o, '\n');
}

// One element of a vector or a matrix row: doubles with format ("%14.9g "),
// ints with "%10d ".
static void put_elem(outbuf *o, double x) { out_elem(o, x); }
static void put_elem(outbuf *o, int x) {
  out_int(o, x, 10);
  out_char(o, ' ');
}

// The n elements of v, five to a line.
template <class T>
static void put_cells(outbuf *o, const T *v, int n) {
  for (int i = 0; i < n; i++) {
    put_elem(o, v[i]);
    wrap(o, i, n);
  }
}

// A vector: its tag line, its count on a line of its own, its elements and
// a closing line feed.
template <class T>
static void put_vector(FILE *fp, const T *v, int n) {
  outbuf o(fp);
  out_str(&o, "#!VEC:\n");
  out_int(&o, n, 0);
  out_char(&o, '\n');
  put_cells(&o, v, n);
  out_char(&o, '\n');
  out_flush(&o);
}

/*
** Write the n ints of v as a vector: "#!VEC:", n, the elements with
** "%10d " and a closing line feed.  v may be null when n is 0 or less; then
** no element is written and the closing line feed makes an empty line.
*/
int fwrite_ivec(FILE *fp, const int *v, int n) {
  put_vector(fp, v, n);
  return 0;
}

/*
** Write the n doubles of v as a vector, as fwrite_ivec writes ints, each
** element with format (nine significant digits).
*/
int fwrite_vec(FILE *fp, const double *v, int n) {
  put_vector(fp, v, n);
  return 0;
}

/*
** Write m, rows x cols, as a matrix: "#!MAT:", the two sizes, then for each
** row an empty line, "# row: i" (i from 0), its cols elements with format and
** a closing line feed.  Rows are reached through the row pointers, so a mat
** and an lmat are written alike.  A null m, or rows of 0 or less, writes the
** tag and sizes lines alone.
*/
int fwrite_mat(FILE *fp, const double *const *m, int rows, int cols) {
  outbuf o(fp);
  out_str(&o, "#!MAT:\n");
  out_int(&o, rows, 0);
  out_char(&o, ' ');
  out_int(&o, cols, 0);
  out_char(&o, '\n');
  for (int r = 0; m != nullptr && r < rows; r++) {
    out_str(&o, "\n# row: ");
    out_int(&o, r, 0);
    out_char(&o, '\n');
    put_cells(&o, m[r], cols);
    out_char(&o, '\n');
  }
  out_flush(&o);
  return 0;
}

}  // namespace misc
