// cells.h - the report's cells: the format of a table's values and the cut
// that its fast cells take.  A branch of the chain that digits.h lists:
// cells.cpp writes whole rows of cells from this cut and small tables, and
// leaves what the cut declines to out_f (fmt.cpp).
//
// Glossary (beside digits.h's):
//   cell    one value of a table row, " %*.1f": a space, then the value
//           with one decimal right-aligned in its width;
//   lead    the least count of characters of a cell's sign and whole part:
//           its width less the point and the decimal;
//   tenths  a cell's value times ten, rounded: its digits as one integer.
#ifndef MISC_CELLS_H
#define MISC_CELLS_H

#include <cstdint>

#include "digits.h"
#include "platform.h"

namespace misc::detail {

// The report's values: " %6.1f", and in verbose rows two of " %4.1f" (the
// se and ei values) after each.  The fast cells take these widths with
// cell_prec decimals, a lead each.
const int cell_width = 6, cell_se_width = 4, cell_prec = 1;
constexpr int lead_of(int width) { return width - 1 - cell_prec; }

// The cut of a cell, " %*.1f" of the double with bits, for its common
// values: zero, or |x| from 2^-11 to below 1000 after rounding, in the
// binades from 2^-11 to 2^10.  The same cut as fixed (cut.h), with every
// constant known and the rounding mode's kind (near: to the nearest; else
// directed, by the rule of the sign) fixed for a run of cells: with |x| =
// m 2^(b-1075) in binade b, 10 |x| = m 20 2^(b-1012) / 2^64, so the
// product of m and 20 2^(b-1012) (below 2^75) has the tenths in its upper
// word and the exact remainder, scaled to 2^64, in its lower word; no
// shift by a count of bits.  *q the value in tenths, rounded, below 10000,
// and *neg its sign.  0 for any other value, which out_f then prints.
static_assert(cell_prec == 1, "the cut scales by 10 = 20 / 2");
const unsigned cell_binade_lo = 1023 - 11, cell_binades = 21;  // 2^-11 to 2^10
template <bool near>
inline int cellcut(uint64_t bits, const int *dir, uint32_t *q, int *neg) {
  fields f = fields_of(bits);
  unsigned b = f.be - cell_binade_lo;
  *neg = f.neg;
  if (b >= cell_binades) {  // zero prints as 0.0
    *q = 0;
    return bits << 1 == 0;
  }
  u128 prod = (u128)f.m * (20ULL << b);
  uint64_t v = (uint64_t)(prod >> 64), rem = (uint64_t)prod;
  v += rounds_up<uint64_t>(rule_of<near>(dir[f.neg]), rem, 1ULL << 63, 0, v);
  *q = (uint32_t)v;
  return v < 10000;
}

}  // namespace misc::detail

#endif
