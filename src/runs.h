// runs.h - runs of numbers over bytes in memory: tokens found 64 bytes at
// a time and converted by the short forms, with the token rules for the
// rest.  Compiled on every platform, whatever the source of the bytes.
//
// In the chain from a stream to a double this is the part that works on a
// block of bytes: the C library's stream block (window.cpp) hands it the
// stream's buffer, or blocks of the file read directly, and takes the
// position where it stopped.  For each token span asks, in order: the run
// (short_decimal, forms.h), a single token (single_double), the full token
// rules (full_double, tokens.h, with the tiers of decimal.h); a token that
// might reach past the bytes is left to the caller, who reads it from the
// stream.  runs.cpp compiles span once for each element kind, and once
// more for AVX.
//
// Glossary:
//   run      the tokens of consecutive 64-byte steps converted in one loop
//            that keeps its state in registers, until a token that the
//            short form declines, a comment without its line feed, the
//            count, or the nearness of the end;
//   step     the 64 bytes at p and the tokens that end in them;
//   kind     the element type and its converters (int_kind, double_kind).
#ifndef MISC_RUNS_H
#define MISC_RUNS_H

#include <cstdint>
#include <cstring>

#include "forms.h"
#include "lanes.h"
#include "platform.h"
#include "tokens.h"

namespace misc::detail {

// The converters of one element kind, for each place of a span:
//   run     the token [t, t + len), which white space follows and whose 16
//           bytes before its start lie at or after lo, into *x; 0 when the
//           short form declines it, which ends the run;
//   single  the token at t with form_room bytes after it: its end, or null
//           when its form declines it;
//   full    one token by the full rules (full_int, full_double).
struct int_kind {
  using type = int;
  [[gnu::always_inline]] static int run(const char *t, int len, const char *, int, int *x) {
    return single_int(t, x) == t + len;
  }
  [[gnu::always_inline]] static const char *single(const char *t, const char *, int, int *x) {
    return single_int(t, x);
  }
  static int full(const char **p, const char *end, int nearest, int *x, int *ok) {
    return full_int(p, end, nearest, x, ok);
  }
};

struct double_kind {
  using type = double;
  // A double token that short_decimal leaves ends the run, and the caller
  // converts it: a call here would cost every token of the run the
  // registers that it clobbers.
  [[gnu::always_inline]] static int run(const char *t, int len, const char *lo, int nearest,
                                        double *x) {
    return short_decimal(t, len, lo, nearest, x);
  }
  static const char *single(const char *t, const char *lo, int nearest, double *x) {
    return single_double(t, lo, nearest, x);
  }
  static int full(const char **p, const char *end, int nearest, double *x, int *ok) {
    return full_double(p, end, nearest, x, ok);
  }
};

// The token search in [p, end): the first character of the token, or null
// when the search or the token after it might reach beyond form_room bytes
// before the end.
inline const char *skip_in_memory(const char *p, const char *end) {
  for (;;) {
    if (end - p < form_room) return nullptr;
    unsigned blank = blanks16(p);
    if (blank == 0xFFFF) {
      p += 16;
      continue;
    }
    p += ctz32(~blank);
    if (*p != comment_mark) return p;
    p = (const char *)memchr(p, '\n', end - p);
    if (p == nullptr) return nullptr;
    p++;
  }
}

// The line feed that ends the comment at t, looked for in the whole
// steps of 16 bytes of [t, end): null when none holds it.
inline const char *line_end(const char *t, const char *end) {
  for (; end - t >= 16; t += 16) {
    unsigned m = bytes16(t, '\n');
    if (m) return t + ctz32(m);
  }
  return nullptr;
}

// The tokens that end in the 64 bytes at p, each by K::run into *out on:
// *starts holds the first byte of each, and ends the white space right
// after each, in the same order; a token that runs past the 64 bytes has
// its start in *starts and no end, and its start stays there for the
// caller.  A comment is skipped to its line feed, and a line feed at the
// last of the 64 bytes or past them sets *next, where the next step
// starts.  With counted, the run stops at stop; without, the caller has
// room in v for every token of the step (32 at most).  1 when the step ran
// to its end, 0 when the count, a token or a comment without its line feed
// ended the run; *last follows the last token converted or comment skipped.
template <class K, int counted>
[[gnu::always_inline]] inline int step(const char *p, uint64_t *starts, uint64_t ends,
                                       const char *lo, const char *end, int nearest,
                                       typename K::type **out, typename K::type *stop,
                                       const char **last, const char **next) {
  for (; ends; *starts &= *starts - 1, ends &= ends - 1) {
    if (counted && *out == stop) return 0;
    unsigned at = ctz64(*starts);
    const char *t = p + at;
    int len = (int)(ctz64(ends) - at);
    if (*t != comment_mark) {
      if (!K::run(t, len, lo, nearest, *out)) return 0;
      *last = t + len;
      ++*out;
      continue;
    }
    const char *lf = line_end(t, end);
    if (lf == nullptr) return 0;
    *last = lf + 1;  // on from the line feed, which is white space
    if (lf - p >= 63) {
      *next = *last;
      *starts = 0;
      return 1;
    }
    // Only the tokens after the line feed stay; the loop's step takes away
    // bit 0, which stands for none of them.
    uint64_t keep = ~0ULL << (lf - p + 1);
    *starts = (*starts & keep) | 1;
    ends = (ends & keep) | 1;
  }
  return 1;
}

// Numbers from the bytes [p, end) into v[*i] on, up to v[n - 1], each by
// K::run, where p stands at white space or at the first character of a
// token, the bytes from lo on may be read, and at least 16 of them stand
// before p (else nothing is done).  A comment is skipped to its line feed.
// The first token that K::run declines ends the run, as does the nearness
// of the end.  Returns where the run stopped: after the last token
// converted or comment skipped, with *i moved past the tokens; the caller
// takes the next token otherwise.
//
// A step takes the 64 bytes at p and the tokens that end in them, white
// space after them included; a token that runs past them starts the next
// step, so that every step begins at white space or at the first byte of a
// token, with white space before it, and needs no state of the step
// before.  The count is checked once a step while the step cannot reach
// it.
template <class K>
inline const char *run(const char *p, const char *lo, const char *end, int nearest,
                       typename K::type *v, long *i, long n) {
  using T = typename K::type;
  const char *last = p;
  T *out = v + *i, *stop = v + n;
  if (p - lo < 16) return last;
  uint64_t blank = end - p >= form_room + 64 ? blanks64(p) : 0;
  while (out < stop && end - p >= form_room + 64) {
    uint64_t after = blanks64(p + 64);  // the next 64 bytes, for the next step
    // The first byte of each token, and the white space right after it.
    uint64_t starts = ~blank & (blank << 1 | 1);
    uint64_t ends = blank & ~blank << 1;
    const char *next = nullptr;
    int whole = stop - out >= 32
                    ? step<K, 0>(p, &starts, ends, lo, end, nearest, &out, stop, &last, &next)
                    : step<K, 1>(p, &starts, ends, lo, end, nearest, &out, stop, &last, &next);
    if (!whole) break;
    if (next == nullptr) {
      // On at the token left, or else at the last byte, which is then
      // white space: a token that holds it has no end in the step.
      int d = ctz64(starts | 1ULL << 63);
      if (d == 0) break;  // a token of 64 bytes or more, for the caller
      blank = blank >> d | after << (64 - d);
      p += d;
    } else {
      blank = end - next >= form_room + 64 ? blanks64(next) : 0;
      p = next;
    }
  }
  *i = out - v;
  return last;
}

// What a span of bytes gave: every number asked for, a conversion that
// failed, or the need of bytes beyond its end.
enum spanned { span_done, span_failed, span_more };

// Numbers from the bytes [*p, end) into v[*i] on, up to v[n - 1], where the
// bytes from lo on may be read: runs of tokens, and one token at a time
// between them, by its single form or by the full rules.  *p is moved past
// what was taken, *i past the numbers converted; on a failed conversion *i
// is its index and *p stands where it left the input.
template <class K>
inline spanned span(const char **p, const char *lo, const char *end, int nearest,
                    typename K::type *v, long *i, long n) {
  while (*i < n) {
    *p = run<K>(*p, lo, end, nearest, v, i, n);
    // The tokens that the run leaves, one at a time, for as long as they
    // are longer than its short forms' (16 characters), as in a file of
    // "%.17g" numbers read in a directed rounding mode, or of more digits
    // than the long form takes: a run would stop again at the next.
    for (int again = 1; again && *i < n; ++*i) {
      const char *t = skip_in_memory(*p, end), *e = t ? K::single(t, lo, nearest, &v[*i]) : nullptr;
      if (e == nullptr) {
        int ok;
        if (!K::full(p, end, nearest, &v[*i], &ok)) return span_more;
        if (!ok) return span_failed;
        again = 0;
      } else {
        *p = e;
        again = e - t > 16;
      }
    }
  }
  return span_done;
}

// span compiled for each kind (runs.cpp), in the copy that the processor
// runs best (platform.h): the SSE2 code or its scalar twins, or the AVX
// copy.
spanned span_of(const char **p, const char *lo, const char *end, int nearest, int *v, long *i,
                long n);
spanned span_of(const char **p, const char *lo, const char *end, int nearest, double *v, long *i,
                long n);

}  // namespace misc::detail

#endif
