// cells.cpp - the report's table rows: for each column the cells of one to
// three rows, " %6.1f" and in verbose rows two of " %4.1f" after it, whole
// from small tables, a run of columns at a time.  A cell whose cut
// (cells.h) declines sends its column to out_f (fmt.cpp), cell by cell.
#include "cells.h"

#include <cstdint>
#include <cstring>

#include "digits.h"
#include "fmt.h"
#include "platform.h"
#include "stream.h"

namespace misc::detail {

// The whole cells with one decimal for one lead, the least count of
// characters of the sign and the whole part: 4 in a field of width 6, 2 in
// one of 4.  cellwords<lead>.w[q / 10][neg] holds the space before the
// field, the sign and the digits right-aligned in lead characters (or
// more), the point and a '0' for the decimal, and in its top byte the
// place of that '0' in bits.  A field is at most 7 characters, so the top
// byte lands past it, where the next cell or the end of the block covers
// it.  16 KiB a lead.
template <int lead>
struct cellwords {
  uint64_t w[1000][2];
  constexpr cellwords() : w() {
    for (int neg = 0; neg < 2; neg++)
      for (int i = 0; i < 1000; i++) {
        char s[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
        int nd = 1 + (i >= 10) + (i >= 100), used = neg + nd, at = used > lead ? used : lead;
        for (int k = 0, v = i; k < nd; k++, v /= 10) s[at - k] = (char)('0' + v % 10);
        if (neg) s[at - nd] = '-';
        s[at + 1] = '.';
        s[at + 2] = '0';
        uint64_t e = (uint64_t)(8 * (at + 2)) << 56;
        for (int k = 0; k < 7; k++) e |= (uint64_t)(unsigned char)s[k] << (8 * k);
        w[i][neg] = e;
      }
  }
};

template <int lead>
static constexpr cellwords<lead> cells_by_lead;

// One cell of a row with lead, the double with bits, at p, where 64 bytes
// are free: one load, one addition and one store.  1 with p moved past it,
// or 0 for a value that cellcut leaves to out_f, with p where it was (and
// bytes past p written).  Every cell of lead 4 or more is lead + 3 wide.
template <int lead, bool near>
static inline int cellw(char *&p, uint64_t bits, const int *dir) {
  uint32_t q;
  int neg;
  int ok = cellcut<near>(bits, dir, &q, &neg);
  MISC_ASSERT(!ok || q < 10000);
  uint32_t ip = q / 10, fr = q - ip * 10;
  uint64_t e = cells_by_lead<lead>.w[ok ? ip : 0][neg];
  int at = lead >= 4 ? 8 * (lead + 2) : (int)(e >> 56);  // a sign and 3 digits fit 4
  store8(p, e + ((uint64_t)fr << at));
  p += ok ? (at >> 3) + 1 : 0;
  return ok;
}

// The cells with one decimal of the rows whose leads are L, by cellw.  The
// rows' places are locals, which the stores of characters cannot touch, and
// the place of the next cell stays in a register, with the room checked
// once for a run of columns.  The cells of a column go without a branch
// between them; a column with a value that cellcut leaves is written again,
// cell by cell through out_f, from v: with row read only at known places,
// the compiler keeps its pointers apart, where a copy of two of them in
// one 16-byte load waited for the two stores of the caller that had just
// made v.  Of the forms tried, this one measured fastest: faster than the
// digits of each cell formed one by one and stored in pieces, than the sign
// and whole part looked up as four characters and placed by their count,
// than the cut's shift by a count of bits, and than a scale looked up by
// the binade in place of the shift 20 << b (the cut's chain grew by a
// load).
template <bool near, int... L>
static void words_of(outbuf *o, const double *const *v, int n, const int *width) {
  const int K = sizeof...(L);
  const int dir[2] = {o->dir[0], o->dir[1]};
  const double *row[K];
  for (int r = 0; r < K; r++) row[r] = v[r];
  const int run = 128;  // columns of K cells of 7 characters at most a check
  int j = 0;
  while (j < n) {
    int end = n - j < run ? n : j + run;
    char *p = out_room(o, run * K * 7 + 64);
    for (; j < end; j++) {
      char *col = p;
      int ok = 1, r = 0;
      ((ok &= cellw<L, near>(p, bits_of(row[r++][j]), dir)), ...);
      if (__builtin_expect(ok, 1)) continue;
      o->n = col - o->buf;
      o->alone += K;
      for (r = 0; r < K; r++) {
        out_char(o, ' ');
        out_f(o, v[r][j], width[r], 1);
      }
      p = out_room(o, run * K * 7 + 64);  // out_f may have flushed
    }
    o->n = p - o->buf;
  }
}

// The report's rows take words_of: " %6.1f" alone, or with two of " %4.1f"
// after it (cell_width, cell_se_width); every other row goes cell by cell
// through out_f.
void out_cells(outbuf *o, const double *const *v, int k, int n, const int *width, int prec) {
  const int A = lead_of(cell_width), B = lead_of(cell_se_width);
  int words = o->dir[0] != unknown && prec == cell_prec && k >= 1 && width[0] == cell_width;
  int near = o->dir[0] == nearest;
  if (words && k == 1)
    return near ? words_of<true, A>(o, v, n, width) : words_of<false, A>(o, v, n, width);
  if (words && k == 3 && width[1] == cell_se_width && width[2] == cell_se_width)
    return near ? words_of<true, A, B, B>(o, v, n, width)
                : words_of<false, A, B, B>(o, v, n, width);
  for (int j = 0; j < n; j++)
    for (int r = 0; r < k; r++) {
      out_char(o, ' ');
      out_f(o, v[r][j], width[r], prec);
    }
}

void out_cells(stdioout *o, const double *const *v, int k, int n, const int *width, int prec) {
  cform c;
  for (int j = 0; j < n; j++)
    for (int r = 0; r < k; r++) fprintf(o->fp, " %*.*f", width[r], prec, v[r][j]);
}

}  // namespace misc::detail
