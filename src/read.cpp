// read.cpp - readers of the text format.
//
// A reader runs the token search before every token, reads exactly one item
// and leaves the stream just after the last character that the item's last
// conversion consumed.  Sizes travel by pointer: on entry a size above 0 is
// the size the caller expects and any other size in the stream is fatal; a
// size of 0 or less accepts the stream's size.  Storage is allocated in full
// before the first element is read, and every element goes straight into it.
#include <cstdio>

#include "core.h"
#include "misc.h"
#include "scan.h"

namespace misc {

/* The next int of fp, as "%d" reads it; "cant read int" when there is none. */
int fread_i(FILE *fp) {
  int x;
  fskipjunk(fp);
  if (!scan_int(fp, &x)) error("cant read int");
  return x;
}

/* The next double of fp, as "%lf" reads it; "cant read double" when none. */
double fread_d(FILE *fp) {
  double x;
  fskipjunk(fp);
  if (!scan_double(fp, &x)) error("cant read double");
  return x;
}

// The element count of a vector, held to a positive *n.
static int read_count(FILE *fp, const int *n, const char *mismatch) {
  int count = fread_i(fp);
  if (*n > 0 && count != *n) error("%s", mismatch);
  return count;
}

/*
** An ivec: a count, then that many ints.  *n always receives the count read;
** a count of 0 or less gives null and reads nothing more.  The vector is the
** caller's (myfree).  A count that differs from a positive *n ends the run
** with "size mismatch in ivec".
*/
int *fread_ivec(FILE *fp, int *n) {
  int count = read_count(fp, n, "size mismatch in ivec");
  int *v = nullptr;
  if (count > 0) {
    v = (int *)allocn(count, sizeof(int));
    for (int i = 0; i < count; i++) v[i] = fread_i(fp);
  }
  *n = count;
  return v;
}

/* A vec, read as fread_ivec reads an ivec ("size mismatch in vec"). */
double *fread_vec(FILE *fp, int *n) {
  int count = read_count(fp, n, "size mismatch in vec");
  double *v = nullptr;
  if (count > 0) {
    v = (double *)allocn(count, sizeof(double));
    for (int i = 0; i < count; i++) v[i] = fread_d(fp);
  }
  *n = count;
  return v;
}

// Read the two sizes of a matrix and hold them to positive *rows and *cols,
// rows first.
static void read_shape(FILE *fp, const int *rows, const int *cols, int *r, int *c) {
  *r = fread_i(fp);
  *c = fread_i(fp);
  if (*rows > 0 && *r != *rows) error("size of rows mismatch in mat");
  if (*cols > 0 && *c != *cols) error("size of columns mismatch in mat");
}

// Read r x c doubles row by row through the row pointers of m.
static void read_cells(FILE *fp, double **m, int r, int c) {
  for (int i = 0; i < r; i++)
    for (int j = 0; j < c; j++) m[i][j] = fread_d(fp);
}

/*
** A mat: rows, columns, then the elements row by row, laid out as new_mat
** lays it out (the caller's, to free_mat).  When rows x columns is 0 it gives
** null and leaves *rows and *cols as they were; otherwise it stores both.
** Sizes that differ from positive expectations end the run with "size of
** rows mismatch in mat" or "size of columns mismatch in mat", rows first.
*/
double **fread_mat(FILE *fp, int *rows, int *cols) {
  int r, c;
  read_shape(fp, rows, cols, &r, &c);
  double **m = new_mat(r, c);
  if (m == nullptr) return nullptr;
  read_cells(fp, m, r, c);
  *rows = r;
  *cols = c;
  return m;
}

}  // namespace misc
