// read.cpp - readers of the text format.
//
// A reader runs the token search before every token, reads exactly one item
// and leaves the stream just after the last character that the item's last
// conversion consumed.  Sizes travel by pointer: on entry a size above 0 is
// the size the caller expects and any other size in the stream is fatal; a
// size of 0 or less accepts the stream's size.  Storage is allocated in full
// before the first element is read, and every element goes straight into it.
//
// Every reader holds its stream's lock for its whole call, so that calls
// from several threads on one stream each read whole items, and takes the
// stream's orientation and the rounding mode once (scan_begin); the elements
// of a vector or of a matrix row are converted in one call of the scanner.
#include <cstdio>
#include <cstring>

#include "misc.h"
#include "scan.h"
#include "shape.h"
#include "store.h"
#include "stream.h"

namespace misc {

using namespace detail;

int fskipjunk(FILE *fp) {
  streamlock lock(fp);
  scan_skip(fp, scan_begin(fp));
  return 0;
}

int fread_i(FILE *fp) {
  streamlock lock(fp);
  int x;
  if (!scan_int(fp, scan_begin(fp), &x)) error("cant read int");
  return x;
}

double fread_d(FILE *fp) {
  streamlock lock(fp);
  double x;
  if (!scan_double(fp, scan_begin(fp), &x)) error("cant read double");
  return x;
}

namespace detail {

int read_count(FILE *fp, int (*get)(FILE *), const int *n, const char *mismatch) {
  int count = get(fp);
  if (*n > 0 && count != *n) error("%s", mismatch);
  return count;
}

void read_shape(FILE *fp, int (*get)(FILE *), const int *rows, const int *cols, int *r, int *c,
                const char *rows_mismatch, const char *cols_mismatch) {
  *r = get(fp);
  *c = get(fp);
  if (*rows > 0 && *r != *rows) error("%s", rows_mismatch);
  if (*cols > 0 && *c != *cols) error("%s", cols_mismatch);
}

}  // namespace detail

// n elements of v, each converted as fread_i or fread_d converts it, with
// their message when one fails.  They go in by pieces of a mebibyte at
// most, each one's pages made present just before it is filled (prefault):
// a count that the input does not back costs at most one piece more than
// was read.
static long scan(FILE *fp, const scanmode &m, int *v, long n) { return scan_ints(fp, m, v, n); }
static long scan(FILE *fp, const scanmode &m, double *v, long n) {
  return scan_doubles(fp, m, v, n);
}
static void fails(int *) { error("cant read int"); }
static void fails(double *) { error("cant read double"); }

template <class T>
static void read_elements(FILE *fp, const scanmode &m, T *v, long n) {
  const long piece = (1 << 20) / (long)sizeof(T);
  for (long at = 0; at < n; at += piece) {
    long k = n - at < piece ? n - at : piece;
    prefault(v + at, k * (long long)sizeof(T));
    if (scan(fp, m, v + at, k) < k) fails(v);
  }
}

// A vector of elements of type T: the count, then the elements into
// storage allocated first.  Null for a count of 0 or less; *n always
// receives the count.
template <class T>
static T *read_vector(FILE *fp, int *n, const char *mismatch) {
  streamlock lock(fp);
  int count = read_count(fp, fread_i, n, mismatch);
  T *v = nullptr;
  if (count > 0) {
    v = (T *)allocn(count, sizeof(T), 0);
    read_elements(fp, scan_begin(fp), v, count);
  }
  *n = count;
  return v;
}

int *fread_ivec(FILE *fp, int *n) { return read_vector<int>(fp, n, "size mismatch in ivec"); }

double *fread_vec(FILE *fp, int *n) { return read_vector<double>(fp, n, "size mismatch in vec"); }

// The two sizes of a text matrix, held to positive *rows and *cols.
static void read_sizes(FILE *fp, const int *rows, const int *cols, int *r, int *c) {
  read_shape(fp, fread_i, rows, cols, r, c, "size of rows mismatch in mat",
             "size of columns mismatch in mat");
}

// Read r x c doubles row by row through the row pointers of m (none when
// a size is 0, and then m may be null).  The rows of a mat lie one after
// another in one block (block set), which then takes all of them in one run.
static void read_cells(FILE *fp, double **m, int r, int c, int block) {
  if (r <= 0 || c <= 0) return;
  scanmode mode = scan_begin(fp);
  if (block) {
    read_elements(fp, mode, m[0], (long)r * c);
    return;
  }
  for (int i = 0; i < r; i++) read_elements(fp, mode, m[i], c);
}

// A matrix in storage made by make (make_mat or make_lmat, not zero-filled
// since every element is read before it is handed back): the shape, then
// the elements.  Null, with the sizes left as they were, when rows x columns
// is 0; otherwise both sizes are stored.
static double **read_matrix(FILE *fp, int *rows, int *cols, double **(*make)(int, int, int)) {
  streamlock lock(fp);
  int r, c;
  read_sizes(fp, rows, cols, &r, &c);
  double **m = make(r, c, 0);
  if (m == nullptr) return nullptr;
  read_cells(fp, m, r, c, make == make_mat);
  *rows = r;
  *cols = c;
  return m;
}

double **fread_mat(FILE *fp, int *rows, int *cols) { return read_matrix(fp, rows, cols, make_mat); }

// The characters of the word that fread_s is reading.  A word fills at most
// 511 of them; the 512th ends the run.  Scratch only: fread_s hands back a
// copy.  Each thread has its own, so threads may read words at once, each
// on its own stream or on a shared one.
static thread_local char buf[512];

char *fread_s(FILE *fp) {
  streamlock lock(fp);
  int len = scan_word(fp, scan_begin(fp), buf, sizeof buf);
  if (len == 0) error("cant read word");
  if (len == (int)sizeof buf) error("too long word");
  char *s = (char *)myalloc(len + 1);
  memcpy(s, buf, len);
  s[len] = 0;
  return s;
}

char **fread_svec(FILE *fp, int *n) {
  streamlock lock(fp);
  int count = read_count(fp, fread_i, n, "size mismatch in svec");
  char **v = nullptr;
  if (count > 0) {
    v = (char **)allocn(count, sizeof(char *));
    for (int i = 0; i < count; i++) v[i] = fread_s(fp);
  }
  *n = count;
  return v;
}

// The table and every row come from make_lmat, all before the first element
// is read; it refuses a table or a row beyond the int range before anything
// is allocated, with new_lmat's messages.
double **fread_lmat(FILE *fp, int *rows, int *cols) {
  return read_matrix(fp, rows, cols, make_lmat);
}

double **freread_mat(FILE *fp, int *rows, int *cols, double **m) {
  streamlock lock(fp);
  int r, c;
  read_sizes(fp, rows, cols, &r, &c);
  m = renew_mat(m, r, c);
  read_cells(fp, m, r, c, 1);
  *rows = r;
  *cols = c;
  return m;
}

double fread_d_paup2(FILE *fp) {
  streamlock lock(fp);
  double x;
  int got = scan_marker(fp, scan_begin(fp), &x);
  if (got == 0) error("cant read double");
  return got == 1 ? -1.0 : x;
}

}  // namespace misc
