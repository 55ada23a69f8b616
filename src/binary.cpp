// binary.cpp - readers and writers of the binary format.
//
// An item is raw machine numbers behind int size prefixes: a 4-byte int, an
// 8-byte double, a vector as its count then its elements, a matrix as rows,
// columns, then its elements row by row.  There is no header or type tag, so
// items simply follow one another.  Elements move as raw blocks: one read
// per vector and per mat (its rows lie in one block), one per lmat row, one
// write per vector, and one write per run of matrix rows that lie one after
// another in memory (a whole mat is one run; each lmat row is a run of its
// own).  Every short transfer ends the run with the item's message.
// Readers take sizes by pointer: a size above 0 on entry is the size the
// caller expects, anything else accepts the stream's; every reader stores
// the sizes it read, also when the matrix it gives is null.
// Every routine holds its stream's lock for its whole call, so threads that
// share a stream each move whole items.
#include <cstdio>
#include <cstring>

#include "misc.h"
#include "shape.h"
#include "store.h"
#include "stream.h"

namespace misc {

using namespace detail;

// ---- The block transfers, the one place that depends on the C library ----
// Inside a routine the stream is locked already (streamlock), so the
// transfers need no lock of their own: glibc's fread_unlocked and
// fwrite_unlocked skip it, which pays off where a matrix moves row by row.
// Elsewhere, and in the portable build, plain fread and fwrite take the
// recursive lock once more and give the same results.
#if defined(__GLIBC__) && !defined(MISC_PORTABLE_STDIO)
static size_t get(void *p, size_t size, size_t n, FILE *fp) {
  return fread_unlocked(p, size, n, fp);
}
static size_t put(const void *p, size_t size, size_t n, FILE *fp) {
  return fwrite_unlocked(p, size, n, fp);
}
#else
static size_t get(void *p, size_t size, size_t n, FILE *fp) { return fread(p, size, n, fp); }
static size_t put(const void *p, size_t size, size_t n, FILE *fp) { return fwrite(p, size, n, fp); }
#endif
// ----

// The routines below take the lock; the helpers they share expect it held.

// One write of count items of size bytes from p; msg unless all go out.
// Nothing is taken from p when count is 0 or less.
static void write_block(FILE *fp, const void *p, int size, long long count, const char *msg) {
  if (count <= 0) return;
  if (put(p, size, count, fp) != (size_t)count) error("%s", msg);
}

// One read of count items of size bytes into p; msg unless all arrive.
static void read_block(FILE *fp, void *p, int size, long long count, const char *msg) {
  if (count <= 0) return;
  if (get(p, size, count, fp) != (size_t)count) error("%s", msg);
}

// x as a binary int ("cant write binary int").
static void put_int(FILE *fp, int x) { write_block(fp, &x, sizeof x, 1, "cant write binary int"); }

// The next binary int ("cant read binary int").
static int get_int(FILE *fp) {
  int x;
  read_block(fp, &x, sizeof x, 1, "cant read binary int");
  return x;
}

int fwrite_bd(FILE *fp, double x) {
  streamlock lock(fp);
  write_block(fp, &x, sizeof x, 1, "cant write binary double");
  return 0;
}

int fwrite_bi(FILE *fp, int x) {
  streamlock lock(fp);
  put_int(fp, x);
  return 0;
}

int fwrite_bvec(FILE *fp, const double *v, int n) {
  streamlock lock(fp);
  put_int(fp, n);
  write_block(fp, v, sizeof(double), n, "cant write bvec");
  return 0;
}

int fwrite_bivec(FILE *fp, const int *v, int n) {
  streamlock lock(fp);
  put_int(fp, n);
  write_block(fp, v, sizeof(int), n, "cant write bivec");
  return 0;
}

// How many rows from row i on lie one after another in memory, each
// starting where the one before ends: all of a mat, one row of an lmat.
static int run_of_rows(const double *const *m, int i, int rows, int cols) {
  int k = 1;
  while (i + k < rows && m[i + k] == m[i + k - 1] + cols) k++;
  return k;
}

// Rows that lie one after another in memory (all of a mat) go out in one
// write: the bytes, and the end when the stream takes fewer of them, are
// those of one write per row.
int fwrite_bmat(FILE *fp, const double *const *m, int rows, int cols) {
  streamlock lock(fp);
  put_int(fp, rows);
  put_int(fp, cols);
  if (m == nullptr || cols <= 0) return 0;
  for (int i = 0; i < rows;) {
    int k = run_of_rows(m, i, rows, cols);
    write_block(fp, m[i], sizeof(double), (long long)k * cols, "cant write bmat");
    i += k;
  }
  return 0;
}

double fread_bd(FILE *fp) {
  streamlock lock(fp);
  double x;
  read_block(fp, &x, sizeof x, 1, "cant read binary double");
  return x;
}

int fread_bi(FILE *fp) {
  streamlock lock(fp);
  return get_int(fp);
}

// A vector of elements of type T: the count, held to a positive *n before
// anything is allocated, then the elements in one read into a new block.
template <class T>
static T *read_vector(FILE *fp, int *n, const char *mismatch, const char *short_read) {
  streamlock lock(fp);
  int count = read_count(fp, get_int, n, mismatch);
  T *v = (T *)allocn(count, sizeof(T), 0);
  read_block(fp, v, sizeof(T), count, short_read);
  *n = count;
  return v;
}

double *fread_bvec(FILE *fp, int *n) {
  return read_vector<double>(fp, n, "size mismatch in bvec", "cant read bvec");
}

int *fread_bivec(FILE *fp, int *n) {
  return read_vector<int>(fp, n, "size mismatch in bivec", "cant read bivec");
}

// The two sizes of a bmat, held to positive *rows and *cols before anything
// is allocated.
static void read_sizes(FILE *fp, const int *rows, const int *cols, int *r, int *c) {
  read_shape(fp, get_int, rows, cols, r, c, "size of rows mismatch in bmat",
             "size of columns mismatch in bmat");
}

double **fread_bmat(FILE *fp, int *rows, int *cols) {
  streamlock lock(fp);
  int r, c;
  read_sizes(fp, rows, cols, &r, &c);
  double **m = make_mat(r, c, 0);
  if (m != nullptr) read_block(fp, m[0], sizeof(double), (long long)r * c, "cant read bmat");
  *rows = r;
  *cols = c;
  return m;
}

// The r rows of c doubles of an lmat, in order.  Short rows go through a
// scratch block of 64 KiB filled by one transfer at a time: stdio moves a
// request that large straight from the file instead of through its own
// buffer of a few KiB, and the rows are copied out of it.  Rows of the
// scratch's size or more are read straight into their storage.
static void read_rows(FILE *fp, double **m, int r, int c) {
  const int room = 8192;  // doubles in the scratch block
  if (c >= room) {
    for (int i = 0; i < r; i++) read_block(fp, m[i], sizeof(double), c, "cant read bmat");
    return;
  }
  double *scratch = (double *)allocn(room, sizeof(double), 0);
  int i = 0, j = 0;  // the row and column that the next double goes to
  for (long long left = (long long)r * c; left > 0;) {
    size_t want = left < room ? (size_t)left : room;
    size_t got = get(scratch, sizeof(double), want, fp);
    for (size_t k = 0; k < got;) {
      size_t n = got - k < (size_t)(c - j) ? got - k : (size_t)(c - j);
      memcpy(m[i] + j, scratch + k, n * sizeof(double));
      k += n;
      j += (int)n;
      if (j == c) i++, j = 0;
    }
    if (got < want) error("cant read bmat");
    left -= (long long)got;
  }
  myfree(scratch);
}

double **fread_blmat(FILE *fp, int *rows, int *cols) {
  streamlock lock(fp);
  int r, c;
  read_sizes(fp, rows, cols, &r, &c);
  double **m = make_lmat(r, c, 0);
  if (m != nullptr) read_rows(fp, m, r, c);
  *rows = r;
  *cols = c;
  return m;
}

// The size tests come before renew_mat touches m.
double **freread_bmat(FILE *fp, int *rows, int *cols, double **m) {
  streamlock lock(fp);
  int r, c;
  read_sizes(fp, rows, cols, &r, &c);
  m = renew_mat(m, r, c);
  if (m != nullptr) read_block(fp, m[0], sizeof(double), (long long)r * c, "cant read bmat");
  *rows = r;
  *cols = c;
  return m;
}

}  // namespace misc
