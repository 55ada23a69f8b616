// write.cpp - writers of the text format.
//
// A vector is its tag line "#!VEC:", its count on a line of its own and its
// elements; a matrix is its tag line "#!MAT:", its two sizes on one line and,
// for each row, an empty line, the row line "# row: i" and the row's
// elements.  Elements go five to a line, every element followed by a space,
// and one line feed ends each vector or row.  The tag and row lines are
// comments to the readers, so everything written here reads back through
// them.  The writers do not test the results of their writes and return 0.
#include <cstdio>

#include "fmt.h"
#include "misc.h"

namespace misc {

/* Write x with "%d\n".  Reads back exactly through fread_i. */
int fwrite_i(FILE *fp, int x) {
  put_line_i(fp, x);
  return 0;
}

/* Write x with "%g\n": six significant digits survive a read through fread_d. */
int fwrite_d(FILE *fp, double x) {
  put_line_d(fp, x);
  return 0;
}

// The n elements of v with format, a line feed after every fifth but the
// last.  Nothing is written for n of 0 or less.
static void put_cells_d(FILE *fp, const double *v, int n) {
  for (int i = 0; i < n; i++) {
    put_elem_d(fp, v[i]);
    if (i % 5 == 4 && i < n - 1) putc('\n', fp);
  }
}

// The n elements of v with "%10d ", five to a line as put_cells_d puts them.
static void put_cells_i(FILE *fp, const int *v, int n) {
  for (int i = 0; i < n; i++) {
    put_elem_i(fp, v[i]);
    if (i % 5 == 4 && i < n - 1) putc('\n', fp);
  }
}

/*
** Write the n ints of v as a vector: "#!VEC:", n, the elements with
** "%10d " and a closing line feed.  v may be null when n is 0 or less; then
** no element is written and the closing line feed makes an empty line.
*/
int fwrite_ivec(FILE *fp, const int *v, int n) {
  fprintf(fp, "#!VEC:\n%d\n", n);
  put_cells_i(fp, v, n);
  putc('\n', fp);
  return 0;
}

/*
** Write the n doubles of v as a vector, as fwrite_ivec writes ints, each
** element with format (nine significant digits).
*/
int fwrite_vec(FILE *fp, const double *v, int n) {
  fprintf(fp, "#!VEC:\n%d\n", n);
  put_cells_d(fp, v, n);
  putc('\n', fp);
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
  fprintf(fp, "#!MAT:\n%d %d\n", rows, cols);
  if (m == nullptr) return 0;
  for (int r = 0; r < rows; r++) {
    fprintf(fp, "\n# row: %d\n", r);
    put_cells_d(fp, m[r], cols);
    putc('\n', fp);
  }
  return 0;
}

}  // namespace misc
