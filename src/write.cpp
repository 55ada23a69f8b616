// write.cpp - writers of the text format.
//
// A vector is its tag line "#!VEC:", its count on a line of its own and its
// elements; a matrix is its tag line "#!MAT:", its two sizes on one line and,
// for each row, an empty line, the row line "# row: i" and the row's
// elements.  Elements go five to a line, every element followed by a space,
// and one line feed ends each vector or row.  The tag and row lines are
// comments to the readers, so everything written here reads back through
// them.  Each writer holds its stream's lock for the whole call, so calls
// from several threads on one stream each put whole items, and writes
// through one sink: an output block that goes out in large pieces, or with
// stdiopath the stdio calls themselves.  None tests the results of its
// writes, and all return 0.
#include <cstdio>
#include <cstring>

#include "fmt.h"
#include "misc.h"
#include "stream.h"

namespace misc {

using namespace detail;

// About the characters of count fields of width characters each: enough
// that a large item asks for a large block.
static size_t about(long long count, size_t width) { return count > 0 ? (size_t)count * width : 0; }

int fwrite_i(FILE *fp, int x) {
  with_sink(fp, 0, [&](auto *o) {
    out_int(o, x, 0);
    out_char(o, '\n');
  });
  return 0;
}

int fwrite_d(FILE *fp, double x) {
  with_sink(fp, 0, [&](auto *o) {
    out_g(o, x, 0, 6);
    out_char(o, '\n');
  });
  return 0;
}

// The n elements of v, five to a line: a line feed after every fifth but
// the last.  Doubles with format ("%14.9g "), ints with "%10d ".
template <class S>
static void put_cells(S *o, const double *v, int n) {
  out_elems(o, v, n);
}
template <class S>
static void put_cells(S *o, const int *v, int n) {
  for (int i = 0; i < n; i++) {
    out_int(o, v[i], 10);
    out_char(o, ' ');
    if (i % elems_a_line == elems_a_line - 1 && i < n - 1) out_char(o, '\n');
  }
}

// A vector: its tag line, its count on a line of its own, its elements and
// a closing line feed.
template <class S, class T>
static void put_vector(S *o, const T *v, int n) {
  out_str(o, "#!VEC:\n");
  out_int(o, n, 0);
  out_char(o, '\n');
  put_cells(o, v, n);
  out_char(o, '\n');
}

int fwrite_ivec(FILE *fp, const int *v, int n) {
  with_sink(fp, about(n, 11), [&](auto *o) { put_vector(o, v, n); });
  return 0;
}

int fwrite_vec(FILE *fp, const double *v, int n) {
  with_sink(fp, about(n, 15), [&](auto *o) { put_vector(o, v, n); });
  return 0;
}

// The row line "\n# row: r\n" of r = 0, 1, 2, ...: its text, kept and
// counted up in place, goes out as one fixed-size copy.  Formatting the
// number afresh for every row took a few ns an element of a ten-column
// matrix.
struct rowline {
  char s[32] = "\n# row: 0\n";
  size_t len = 10;
};

// The next row's line: the decimal digits counted up by one, a carry
// running through the 9s; past the last 9 one digit more.
static void next_row(rowline *l) {
  char *d = l->s + l->len - 2;  // the last digit
  while (*d == '9') *d-- = '0';
  if (*d != ' ') {
    ++*d;
    return;
  }
  d[1] = '1';  // 9...9 became 10...0
  l->s[l->len - 1] = '0';
  l->s[l->len++] = '\n';
}

// Row r's line: from its kept text, or on the plain path by stdio itself.
static void put_rowline(outbuf *o, const rowline *l, int) {
  memcpy(out_room(o, sizeof l->s), l->s, sizeof l->s);
  o->n += l->len;
}
static void put_rowline(stdioout *o, const rowline *, int r) {
  out_str(o, "\n# row: ");
  out_int(o, r, 0);
  out_char(o, '\n');
}

// A matrix: its tag and sizes lines, then unless m is null each row with
// its empty line, row line, elements and closing line feed.
template <class S>
static void put_matrix(S *o, const double *const *m, int rows, int cols) {
  out_str(o, "#!MAT:\n");
  out_int(o, rows, 0);
  out_char(o, ' ');
  out_int(o, cols, 0);
  out_char(o, '\n');
  rowline line;
  for (int r = 0; m != nullptr && r < rows; r++, next_row(&line)) {
    put_rowline(o, &line, r);
    put_cells(o, m[r], cols);
    out_char(o, '\n');
  }
}

int fwrite_mat(FILE *fp, const double *const *m, int rows, int cols) {
  size_t total = m != nullptr && cols > 0 ? about(rows, 16) + about((long long)rows * cols, 15) : 0;
  with_sink(fp, total, [&](auto *o) { put_matrix(o, m, rows, cols); });
  return 0;
}

}  // namespace misc
