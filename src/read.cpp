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

#include "core.h"
#include "misc.h"
#include "scan.h"

namespace misc {

/*
** Skip white space and comments, so that the next character of fp is the
** first of a token or the end of input.  Nothing of a token is consumed.
** A comment cut off by the end of input ends there.  Always returns 0.
*/
int fskipjunk(FILE *fp) {
  streamlock lock(fp);
  scan_skip(fp, scan_begin(fp));
  return 0;
}

/* The next int of fp, as "%d" reads it; "cant read int" when there is none. */
int fread_i(FILE *fp) {
  streamlock lock(fp);
  int x;
  if (!scan_int(fp, scan_begin(fp), &x)) error("cant read int");
  return x;
}

/* The next double of fp, as "%lf" reads it; "cant read double" when none. */
double fread_d(FILE *fp) {
  streamlock lock(fp);
  double x;
  if (!scan_double(fp, scan_begin(fp), &x)) error("cant read double");
  return x;
}

// The element count of a vector, held to a positive *n.
static int read_count(FILE *fp, const int *n, const char *mismatch) {
  int count = fread_i(fp);
  if (*n > 0 && count != *n) error("%s", mismatch);
  return count;
}

// n elements of v, each converted as fread_i or fread_d converts it, with
// their message when one fails.
static void read_elements(FILE *fp, const scanmode &m, int *v, int n) {
  if (scan_ints(fp, m, v, n) < n) error("cant read int");
}
static void read_elements(FILE *fp, const scanmode &m, double *v, int n) {
  if (scan_doubles(fp, m, v, n) < n) error("cant read double");
}

// A vector of elements of type T: the count, then the elements into
// storage allocated first.  Null for a count of 0 or less; *n always
// receives the count.
template <class T>
static T *read_vector(FILE *fp, int *n, const char *mismatch) {
  streamlock lock(fp);
  int count = read_count(fp, n, mismatch);
  T *v = nullptr;
  if (count > 0) {
    v = (T *)allocn(count, sizeof(T));
    read_elements(fp, scan_begin(fp), v, count);
  }
  *n = count;
  return v;
}

/*
** An ivec: a count, then that many ints.  *n always receives the count read;
** a count of 0 or less gives null and reads nothing more.  The vector is the
** caller's (myfree).  A count that differs from a positive *n ends the run
** with "size mismatch in ivec".
*/
int *fread_ivec(FILE *fp, int *n) { return read_vector<int>(fp, n, "size mismatch in ivec"); }

/* A vec, read as fread_ivec reads an ivec ("size mismatch in vec"). */
double *fread_vec(FILE *fp, int *n) { return read_vector<double>(fp, n, "size mismatch in vec"); }

// Read the two sizes of a matrix and hold them to positive *rows and *cols,
// rows first.
static void read_shape(FILE *fp, const int *rows, const int *cols, int *r, int *c) {
  *r = fread_i(fp);
  *c = fread_i(fp);
  if (*rows > 0 && *r != *rows) error("size of rows mismatch in mat");
  if (*cols > 0 && *c != *cols) error("size of columns mismatch in mat");
}

// Read r x c doubles row by row through the row pointers of m (none when
// a size is 0, and then m may be null).  The rows of a mat lie one after
// another in one block (block set), which then takes all of them in one run.
static void read_cells(FILE *fp, double **m, int r, int c, int block) {
  if (r <= 0 || c <= 0) return;
  scanmode mode = scan_begin(fp);
  if (block) {
    if (scan_doubles(fp, mode, m[0], (long)r * c) < (long)r * c) error("cant read double");
    return;
  }
  for (int i = 0; i < r; i++) read_elements(fp, mode, m[i], c);
}

// A matrix in storage made by make (new_mat or new_lmat): the shape, then
// the elements.  Null, with the sizes left as they were, when rows x columns
// is 0; otherwise both sizes are stored.
static double **read_matrix(FILE *fp, int *rows, int *cols, double **(*make)(int, int)) {
  streamlock lock(fp);
  int r, c;
  read_shape(fp, rows, cols, &r, &c);
  double **m = make(r, c);
  if (m == nullptr) return nullptr;
  read_cells(fp, m, r, c, make == new_mat);
  *rows = r;
  *cols = c;
  return m;
}

/*
** A mat: rows, columns, then the elements row by row, laid out as new_mat
** lays it out (the caller's, to free_mat).  When rows x columns is 0 it gives
** null and leaves *rows and *cols as they were; otherwise it stores both.
** Sizes that differ from positive expectations end the run with "size of
** rows mismatch in mat" or "size of columns mismatch in mat", rows first.
*/
double **fread_mat(FILE *fp, int *rows, int *cols) { return read_matrix(fp, rows, cols, new_mat); }

// The characters of the word that fread_s is reading.  A word fills at most
// 511 of them; the 512th ends the run.  Scratch only: fread_s hands back a
// copy.  Each thread has its own, so threads may read words at once, each
// on its own stream or on a shared one.
static thread_local char buf[512];

/*
** The next word of fp: the characters from where the token search stops up
** to the next white space, "#" included after the first.  The stream is
** left at the white space that ended the word, which is pushed back; end of
** input also ends a word.  The word is a new string of its length plus one
** bytes, the caller's (myfree).  A word of 512 characters or more ends the
** run with "too long word", and input with no word left with "cant read
** word".
*/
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

/*
** An svec: a count, then that many words read as fread_s reads them.  *n
** always receives the count read; a count of 0 or less gives null and reads
** nothing more.  The table and each of its strings are the caller's (myfree
** on every string, then on the table).  A count that differs from a positive
** *n ends the run with "size mismatch in svec".
*/
char **fread_svec(FILE *fp, int *n) {
  streamlock lock(fp);
  int count = read_count(fp, n, "size mismatch in svec");
  char **v = nullptr;
  if (count > 0) {
    v = (char **)allocn(count, sizeof(char *));
    for (int i = 0; i < count; i++) v[i] = fread_s(fp);
  }
  *n = count;
  return v;
}

/*
** An lmat: a matrix in the form that fread_mat reads, with the same sizes
** convention and messages, laid out as new_lmat lays it out (the caller's, to
** free_lmat with its row count).  When rows x columns is 0 it gives null and
** leaves *rows and *cols as they were.  A shape whose rows x columns x 8
** bytes do not fit an int is refused as fread_mat refuses it, with "cant
** allocate memory size=%d", before anything is allocated (new_lmat).
*/
double **fread_lmat(FILE *fp, int *rows, int *cols) {
  return read_matrix(fp, rows, cols, new_lmat);
}

/*
** A matrix in the form that fread_mat reads, with the same sizes convention
** and messages, read into m (a mat or null) after resizing it as renew_mat
** does; a failed resize ends the run with "cant reallocate memory size=%d".
** Both sizes are always stored.  The table may move: the result, not m, is
** the caller's mat from then on (free_mat).  When rows x columns is 0, m is
** released and the result is null.
*/
double **freread_mat(FILE *fp, int *rows, int *cols, double **m) {
  streamlock lock(fp);
  int r, c;
  read_shape(fp, rows, cols, &r, &c);
  m = renew_mat(m, r, c);
  read_cells(fp, m, r, c, 1);
  *rows = r;
  *cols = c;
  return m;
}

/*
** A double as fread_d reads it, except that a token beginning with "-"
** stands for -1.0: then only the "-" is consumed.  A token that is not a
** number, or end of input, ends the run with "cant read double".
*/
double fread_d_paup2(FILE *fp) {
  streamlock lock(fp);
  double x;
  int got = scan_marker(fp, scan_begin(fp), &x);
  if (got == 0) error("cant read double");
  return got == 1 ? -1.0 : x;
}

}  // namespace misc
