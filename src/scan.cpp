// scan.cpp - the text scanner: token search, words and number conversion.
//
// Tokens are separated by white space and by "#" comments that run to the
// end of the line (or of the input).
//
// Numbers must come out exactly as the stdio conversions "%d" and "%lf" give
// them: the same value in the caller's rounding mode, and the same characters
// consumed, on every input.  fscanf itself is the plain inside (stdiopath),
// kept as the tests' oracle.  It costs about 160 ns a number, for parsing its
// format, locking the stream and taking one character at a time, so the
// default inside takes the characters itself, by the C library's rules
// restated below, and converts them itself where one correctly rounded step
// provably gives strtod's value (decimal, below).  The rest goes to
// std::from_chars, which rounds correctly to nearest, and, under another
// rounding mode or for the rare forms (hexadecimal, infinities and
// not-a-numbers, values out of range), to strtod, the routine that fscanf
// converts with.
//
// The characters come from one of these sources:
//   - the stream itself, one getc_unlocked a character, holding back the one
//     character that ends a token and pushing only that one back with
//     ungetc, as fscanf does (inchars, intoken): the portable inside, and
//     everywhere the careful path for a token that runs past what is in
//     memory;
//   - with the C library's stream layout (the marked block below): the bytes
//     of the stream's buffer, scanned in place (spans), and for long runs of
//     numbers from a regular file, blocks of the file read directly (direct
//     reading).
// In memory, the common tokens are found 64 bytes at a time and converted
// from 16-byte loads (SSE2, with plain twins for other machines; defining
// MISC_SCALAR_TWINS selects the twins anywhere, to test them); any other
// token goes through the full rules on the same bytes.  Processors with AVX
// run a copy of the same code compiled for it (the marked block at the
// entry points).
#include "scan.h"

#include <cfenv>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#if defined(__GLIBC__) && !defined(MISC_PORTABLE_STDIO)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "misc.h"
#include "platform.h"
#include "store.h"
#include "stream.h"
#include "tens.h"

namespace misc::detail {

int stdiopath = 0;
int sse2only = 0;

static int isdigitc(int c) { return c >= '0' && c <= '9'; }
static int lowerc(int c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }
static int isxdigitc(int c) { return isdigitc(c) || (lowerc(c) >= 'a' && lowerc(c) <= 'f'); }

// ===========================================================================
// The C library's stream layout.
//
// glibc keeps the bytes that a stream has read from its file and not yet
// handed out between fp->_IO_read_ptr and fp->_IO_read_end, the characters
// pushed back with ungetc included, in a buffer from fp->_IO_read_base on.
// Scanning them in place and then moving _IO_read_ptr past what a conversion
// took is what getc does one byte at a time, without a call and a test a
// byte: most of the scanner's speed comes from it, and from reading long
// runs of numbers from the file directly, which needs to know that the
// buffer holds bytes of the file.  These three routines are the only code
// that knows the layout.  Elsewhere, and with MISC_PORTABLE_STDIO, they and
// everything built on them are left out (MISC_STREAM_WINDOW), and every
// character comes through getc_unlocked.
#if defined(__GLIBC__) && !defined(MISC_PORTABLE_STDIO)
#define MISC_STREAM_WINDOW 1

// The bytes of fp's buffer from its read position on, [*p, *end); the
// bytes from *lo on, the start of that buffer, may be read.
static void window(FILE *fp, const char **p, const char **end, const char **lo) {
  *p = fp->_IO_read_ptr;
  *end = fp->_IO_read_end;
  *lo = fp->_IO_read_base;
}

// Consume the bytes of fp's buffer before p, a position inside the window.
static void commit(FILE *fp, const char *p) { fp->_IO_read_ptr = (char *)p; }

// 1 when the window of fp holds bytes of its file: it lies in the stream's
// own buffer, not in the area of characters pushed back.
static int file_bytes(FILE *fp) {
  return fp->_IO_read_base >= fp->_IO_buf_base && fp->_IO_read_end <= fp->_IO_buf_end;
}
#endif
// ===========================================================================

// ---------------------------------------------------------------------------
// Conversion of a decimal significand and power of ten.

// a, which is not negative, with the sign neg (0 or 1) put in without a
// branch.
static inline double with_sign(double a, int neg) {
  return from_bits(bits_of(a) | (uint64_t)neg << 63);
}

// w x 10^q as one product or quotient of two exact doubles: the significand
// w up to 2^53 and a power of ten up to 10^22.  One operation on exact
// operands is rounded once, in the current rounding mode, which is what
// strtod gives; the sign goes in before the rounding, since a directed mode
// rounds -a otherwise than a.  A power above 10^22 moves onto the
// significand as long as the product stays exact.  0 when neither form holds.
[[gnu::always_inline]] static inline int exact_product(int neg, uint64_t w, int q, double *x) {
  const uint64_t limit = 1ULL << 53;
  if (w > limit || q < -22 || q > 22 + 19) return 0;
  if (q > 22) {
    if (__builtin_mul_overflow(w, int_tens[q - 22], &w) || w > limit) return 0;
    q = 22;
  }
  double a = with_sign((double)(int64_t)w, neg);  // w fits the signed range: one conversion
  *x = q < 0 ? a / exact_tens[-q] : a * exact_tens[q];
  return 1;
}

// w x 10^q rounded to nearest, from the 128-bit truncated power of
// ten: the product of w and its upper half, and of w and its lower half when
// the first leaves the result in doubt.  The truncation makes the product
// short of the exact one by less than w units of its lowest word, so the
// result is certain unless the bits below the 54 kept are all ones and a
// carry could still reach them, or all zero, where an exact halfway case
// would have to round to even.  0 in those rare cases, for w = 0 and for
// results that are subnormal or out of range; the caller converts them
// otherwise.
static int nearest_product(int neg, uint64_t w, int q, double *x) {
  if (w == 0 || q < tens_min || q > 308) return 0;
  int lz = __builtin_clzll(w);
  w <<= lz;
  const tens128 &t = tens(q);
  unsigned __int128 z = (unsigned __int128)w * t.hi;
  uint64_t hi = (uint64_t)(z >> 64), lo = (uint64_t)z;
  if ((hi & 0x1FF) == 0x1FF && lo + w < lo) {
    unsigned __int128 s = (unsigned __int128)w * t.lo;
    uint64_t shi = (uint64_t)(s >> 64), slo = (uint64_t)s;
    lo += shi;
    hi += lo < shi;
    if ((hi & 0x1FF) == 0x1FF && lo + 1 == 0 && slo + w < slo) return 0;
  }
  int upper = (int)(hi >> 63);
  uint64_t m = hi >> (upper + 9);  // 54 bits: the significand and one more
  if (lo == 0 && (hi & 0x1FF) == 0 && (m & 3) == 1) return 0;
  m = (m + (m & 1)) >> 1;
  int e2 = 138 + upper + tens_exp2(q) - lz;  // the double is m x 2^e2
  if (m >> 53) {
    m >>= 1;
    e2++;
  }
  int biased = e2 + 52 + 1023;
  if (biased < 1 || biased > 2046) return 0;
  *x = from_bits((uint64_t)neg << 63 | (uint64_t)biased << 52 | (m & ((1ULL << 52) - 1)));
  return 1;
}

// The value of the decimal w x 10^q with the given sign as strtod gives it,
// when this can be had quickly: 0 when not, and the caller converts the
// token's text.  Round-to-nearest, nearest, allows the 128-bit product;
// another mode only the exact product.
[[gnu::always_inline]] static inline int decimal(int neg, uint64_t w, int q, int nearest,
                                                 double *x) {
  if (w == 0) {
    *x = neg ? -0.0 : 0.0;
    return 1;
  }
  if (exact_product(neg, w, q, x)) return 1;
  return nearest && nearest_product(neg, w, q, x);
}

// The same for a significand w whose digits go on beyond the 19 kept, not
// all zero: the value lies between w and w + 1 times 10^q, so when both ends
// round to the same double the value does too.  Round-to-nearest only.
static int decimal_cut(int neg, uint64_t w, int q, int nearest, double *x) {
  double a, b;
  if (!nearest || !nearest_product(neg, w, q, &a) || !nearest_product(neg, w + 1, q, &b)) return 0;
  if (memcmp(&a, &b, sizeof a) != 0) return 0;
  *x = a;
  return 1;
}

// The token [s, e) through strtod, as fscanf converts it: 0 when strtod
// takes none of it.
static int through_strtod(const char *s, const char *e, double *x) {
  char small[64];
  long len = e - s;
  char *z = small;
  if (len >= (long)sizeof small) {
    z = (char *)malloc(len + 1);
    if (z == nullptr) error("cant allocate memory size=%d", (int)(len + 1));
  }
  memcpy(z, s, len);
  z[len] = 0;
  char *end;
  cform c;
  *x = strtod(z, &end);
  int ok = end != z;
  if (z != small) free(z);
  return ok;
}

// A decimal token [s, e) in full, as strtod converts it: std::from_chars
// where it rounds as strtod does (to nearest, within range), strtod itself
// otherwise.
static int decimal_text(const char *s, const char *e, int nearest, double *x) {
  if (nearest) {
    std::from_chars_result r = std::from_chars(s + (*s == '+'), e, *x);
    if (r.ec == std::errc()) return 1;
  }
  return through_strtod(s, e, x);
}

// ---------------------------------------------------------------------------
// The sources and the rules of the tokens.

// What a memory source shows past its end: not a character, not EOF.
const int MORE = -2;
// An empty place for a character read ahead.
const int NONE = -3;

// Bytes in memory, [p, end), whose end may not be the end of the input.
struct inbuf {
  const char *p, *end;
  int peek() const { return p < end ? (unsigned char)*p : MORE; }
  void take() { p++; }
  int decided() const { return p < end; }  // no look beyond the end was needed
};

// The stream itself, one character at a time.  A character is read once:
// peek reads it ahead and take accepts it; done pushes back the character
// read ahead and not taken, the one that ended the last token, so that the
// stream stands at it, as after fscanf.
struct inchars {
  FILE *fp;
  int c = NONE;
  explicit inchars(FILE *f) : fp(f) {}
  int peek() {
    if (c == NONE) c = getc_unlocked(fp);
    return c;
  }
  void take() { c = NONE; }
  void done() {
    if (c != NONE && c != EOF) ungetc(c, fp);
    c = NONE;
  }
};

// Scratch for the characters of a token too long for a reader's own array
// (a digit string of any length is a valid token).  Each thread has its own,
// kept for its next long token and released when the thread ends.  It is
// the scanner's own, never handed to a caller, so it comes from realloc
// itself rather than from the caller-owned allocators.
struct scratch {
  uint16_t *p = nullptr;
  int cap = 0;
  ~scratch() { free(p); }
};
static thread_local scratch longtoken;

// A token store of cap units at s, n of them used, grown to twice its
// size in the thread's scratch (the units of a store at first elsewhere
// are copied there).  Its parts are passed and returned by value, so that
// the store of a reader never has its address taken and its fields stay in
// registers.
struct tokenstore {
  uint16_t *s;
  int cap;
};

[[gnu::noinline]] static tokenstore grow_store(uint16_t *s, int n, int cap) {
  int fits;
  int want = nbytes(cap, 2, &fits);  // units
  int bytes = nbytes(want, 2, &fits);
  if (!fits) error("cant allocate memory size=%d", bytes);
  int moved = s != longtoken.p;  // the units are elsewhere, not in the scratch that grows
  if (longtoken.cap < want) {
    uint16_t *grown = (uint16_t *)realloc(longtoken.p, bytes);
    if (grown == nullptr) error("cant reallocate memory size=%d", bytes);
    longtoken.p = grown;
    longtoken.cap = want;
  }
  if (moved) memcpy(longtoken.p, s, (size_t)n * 2);
  return {longtoken.p, longtoken.cap};
}

// The stream as inchars reads it, keeping the characters taken since start
// for the conversion, in the array of 64 units that the reader gives it and
// then in the thread's scratch.  They are kept as 16-bit units: a store of a
// char might change the stream's read pointer as far as the compiler knows,
// so that every getc_unlocked after it would load the pointer anew.
struct intoken : inchars {
  int keep = 0;
  uint16_t *s;
  int n = 0, cap = 64;
  intoken(FILE *f, uint16_t *small) : inchars(f), s(small) {}
  intoken(const intoken &) = delete;
  void start() {
    keep = 1;
    n = 0;
  }
  void take() {
    if (keep) {
      if (n == cap) {
        tokenstore g = grow_store(s, n, cap);
        s = g.s;
        cap = g.cap;
      }
      s[n++] = (uint16_t)c;
    }
    c = NONE;
  }
};

template <class src>
[[gnu::always_inline]] static inline int skipblank(src &s) {
  int c = s.peek();
  while (isblankc(c)) s.take(), c = s.peek();
  return c;
}

// The token search on either source: white space, and comments up to and
// including their line feed.  Returns the first character of the token.
template <class src>
[[gnu::always_inline]] static inline int skipjunk(src &s) {
  int c = skipblank(s);
  while (c == '#') {
    while (c != '\n' && c != EOF && c != MORE) s.take(), c = s.peek();
    if (c == '\n') s.take();
    c = skipblank(s);
  }
  return c;
}

// "%d" on either source, after its white space: an optional sign and
// decimal digits, valued as strtol values them (clamped to the range of a
// long) and then narrowed to int.  0 when no digit follows.
template <class src>
[[gnu::always_inline]] static inline int take_int(src &s, int *x) {
  int c = skipblank(s);
  int neg = 0, digits = 0;
  if (c == '-' || c == '+') {
    neg = c == '-';
    s.take();
    c = s.peek();
  }
  const unsigned long long cap = (unsigned long long)LONG_MAX + 1;  // |LONG_MIN|
  unsigned long long mag = 0;
  for (; isdigitc(c); s.take(), c = s.peek(), digits++) {
    unsigned d = c - '0';
    mag = mag > (cap - d) / 10 ? cap : mag * 10 + d;  // cap stands for "cap or more"
  }
  if (digits == 0) return 0;
  long v = neg ? (mag >= cap ? LONG_MIN : -(long)mag) : (mag >= cap ? LONG_MAX : (long)mag);
  *x = (int)v;
  return 1;
}

// What the taking of a double token learns on the way: its form, and for a
// decimal token its first 19 significant digits (leading zeros not counted)
// with their power of ten.
struct number {
  int neg = 0;                             // a "-" leads the token
  int rare = 0;                            // hexadecimal or named: strtod converts it
  uint64_t sig = 0;                        // the significant digits kept
  int digits = 0;                          // significant digits seen
  int cut = 0;                             // a digit not 0 beyond the ones kept
  int mantissa = 0;                        // a digit stands before the exponent
  int scale = 0;                           // the power of ten of the last digit kept
  int pow = 0, powdigits = 0, powneg = 0;  // the exponent, when it has digits
};

// Take the letters of word after its first, which is taken; 0 when another
// character stands in the way.  That character is taken too, as fscanf
// takes it before it fails.
template <class src>
static int spell(src &s, const char *word) {
  for (const char *w = word + 1; *w; w++) {
    int c = s.peek();
    if (c == EOF) return 0;
    s.take();
    if (lowerc(c) != *w) return 0;
  }
  return 1;
}

// "inf", "infinity" or "nan", whose first letter c is taken.
template <class src>
static int take_named(src &s, int c) {
  if (lowerc(c) == 'n') return spell(s, "nan");
  if (!spell(s, "inf")) return 0;
  if (lowerc(s.peek()) != 'i') return 1;
  s.take();
  return spell(s, "inity");  // "inf" taken, and the "i" after it
}

// One digit d of a decimal token, before or after the exponent letter.
[[gnu::always_inline]] static inline void digit(number *v, int d, int fraction, int exp) {
  if (exp) {
    if (v->powdigits++ < 6) v->pow = v->pow * 10 + d;
    return;
  }
  v->mantissa = 1;
  if (v->digits == 0 && d == 0) {  // leading zeros are not significant
    v->scale -= fraction;
    return;
  }
  if (v->digits++ < 19) {
    v->sig = v->sig * 10 + d;
    v->scale -= fraction;
  } else {
    v->scale += !fraction;
    v->cut |= d != 0;
  }
}

// The decimal form of "%lf" from c on, after the sign and, with any set, a
// leading "0": digits with one decimal point, then an exponent letter after
// a digit, a sign right after it, and the exponent's digits.  1 when it
// took a character (or any is set).
template <class src>
[[gnu::always_inline]] static inline int take_decimal(src &s, number *v, int c, int any) {
  int took = any;
  for (; isdigitc(c); s.take(), c = s.peek()) digit(v, c - '0', 0, 0), took = any = 1;
  if (c == '.') {
    s.take();
    took = 1;
    for (c = s.peek(); isdigitc(c); s.take(), c = s.peek()) digit(v, c - '0', 1, 0), any = 1;
  }
  if (!any || lowerc(c) != 'e') return took;
  s.take();
  c = s.peek();
  if (c == '-' || c == '+') {
    v->powneg = c == '-';
    s.take();
    c = s.peek();
  }
  for (; isdigitc(c); s.take(), c = s.peek()) digit(v, c - '0', 0, 1);
  return took;
}

// The hexadecimal form of "%lf" from c on, after "0x": hexadecimal digits
// with one point, then "p" after a digit, a sign right after it and decimal
// digits.  1 when it took a character.
template <class src>
static int take_hex(src &s, int c) {
  int took = 0, any = 0, dot = 0, exp = 0, prev = 0;
  for (; c != EOF; prev = c, s.take(), c = s.peek(), took = 1) {
    if (exp ? isdigitc(c) : isxdigitc(c)) {
      any = 1;
    } else if (exp && lowerc(prev) == 'p' && (c == '-' || c == '+')) {
    } else if (any && !exp && lowerc(c) == 'p') {
      exp = dot = 1;  // no point after the exponent letter
    } else if (!dot && c == '.') {
      dot = 1;
    } else {
      break;
    }
  }
  return took;
}

// "%lf" on either source, after its white space: take the characters of a
// double token, 0 when they cannot make one.  After an optional sign: a named
// value, or digits (hexadecimal ones after "0x") with one decimal point before
// the exponent, an exponent letter after a digit ("e", or "p" after "0x") and
// a sign right after it.  The character that ends the token is not taken.
template <class src>
[[gnu::always_inline]] static inline int take_double(src &s, number *v) {
  int c = s.peek();
  if (c == EOF) return 0;
  if (c == '-' || c == '+') {
    v->neg = c == '-';
    s.take();
    c = s.peek();
    if (c == EOF) return 0;
  }
  if (lowerc(c) == 'i' || lowerc(c) == 'n') {
    v->rare = 1;
    s.take();
    return take_named(s, c);
  }
  if (c != '0') return take_decimal(s, v, c, 0);
  s.take();
  c = s.peek();
  if (lowerc(c) != 'x') {
    v->mantissa = 1;
    return take_decimal(s, v, c, 1);
  }
  s.take();
  v->rare = 1;
  return take_hex(s, s.peek());
}

// The value of a decimal token that take_double took into v, where it can
// be had without its text: 1 with *x set, 0 for a token without a digit
// ("." and "-." and the like), -1 when the text must be converted.
[[gnu::always_inline]] static inline int quick_value(const number *v, int nearest, double *x) {
  if (v->rare) return -1;
  if (!v->mantissa) return 0;
  if (v->powdigits > 6) return -1;
  int q = v->scale + (v->powneg ? -v->pow : v->pow);
  if (v->cut ? decimal_cut(v->neg, v->sig, q, nearest, x) : decimal(v->neg, v->sig, q, nearest, x))
    return 1;
  return -1;
}

// The value of the token [s, e), which take_double took into v, as strtod
// gives it.  0 for a token without a digit.
static int value(const char *s, const char *e, const number *v, int nearest, double *x) {
  int r = quick_value(v, nearest, x);
  if (r >= 0) return r;
  return v->rare ? through_strtod(s, e, x) : decimal_text(s, e, nearest, x);
}

// A double through the stream itself, from the token search on: the token's
// characters are kept for its conversion, which needs them only for the
// rare forms.  The character after it stays read ahead in s.
[[gnu::always_inline]] static inline int careful_double(intoken *s, int nearest, double *x) {
  s->keep = 0;
  skipjunk(*s);
  s->start();
  number v;
  if (!take_double(*s, &v)) return 0;
  int r = quick_value(&v, nearest, x);
  if (r >= 0) return r;
  char small[64];
  char *text = s->n < (int)sizeof small ? small : (char *)malloc(s->n);
  if (text == nullptr) error("cant allocate memory size=%d", s->n);
  for (int k = 0; k < s->n; k++) text[k] = (char)s->s[k];
  number copy = v;  // v stays in registers
  int ok = value(text, text + s->n, &copy, nearest, x);
  if (text != small) free(text);
  return ok;
}

// ---------------------------------------------------------------------------
// The common tokens in memory.
//
// Bit masks of 16 bytes tell a token's form at once: its digits, its point,
// its exponent letter, the white space that ends it.  A run of tokens is
// found 64 bytes at a time, as the starts and ends of the stretches that
// are not white space, so that each token is converted apart from the one
// before it, and the processor overlaps them.  What a run costs is mostly
// the instructions of a token and the length of the chain from its first
// load to its store: the run's converter (plain_double) loads a token once,
// keeps the branches that data decides to the one between the forms with
// and without an exponent, which the token's length guesses early, and
// calls nothing, so that the loop keeps its state in registers; any other
// token ends the run.
#ifdef MISC_STREAM_WINDOW

// Bytes that the quick forms may read after the place they look at.
const long quick_room = 64;

// Bit k set when s[k] is white space, a decimal digit or the byte c, for k
// from 0 to 15.
#ifdef MISC_SSE2
static inline unsigned blanks16(const char *s) {
  __m128i v = _mm_loadu_si128((const __m128i *)s);
  __m128i space = _mm_cmpeq_epi8(v, _mm_set1_epi8(' '));
  __m128i t = _mm_sub_epi8(v, _mm_set1_epi8('\t'));  // "\t" to "\r": 0 to 4
  __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(4)), t);
  return (unsigned)_mm_movemask_epi8(_mm_or_si128(space, control));
}
static inline unsigned digits16(const char *s) {
  __m128i t = _mm_sub_epi8(_mm_loadu_si128((const __m128i *)s), _mm_set1_epi8('0'));
  return (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(9)), t));
}
static inline unsigned bytes16(const char *s, char c) {
  __m128i v = _mm_loadu_si128((const __m128i *)s);
  return (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c)));
}
#else
static inline unsigned blanks16(const char *s) {
  unsigned m = 0;
  for (int k = 0; k < 16; k++) m |= (unsigned)isblankc((unsigned char)s[k]) << k;
  return m;
}
static inline unsigned digits16(const char *s) {
  unsigned m = 0;
  for (int k = 0; k < 16; k++) m |= (unsigned)isdigitc((unsigned char)s[k]) << k;
  return m;
}
static inline unsigned bytes16(const char *s, char c) {
  unsigned m = 0;
  for (int k = 0; k < 16; k++) m |= (unsigned)(s[k] == c) << k;
  return m;
}
#endif

// The same for 64 bytes: white space.
static inline uint64_t blanks64(const char *s) {
  return (uint64_t)blanks16(s) | (uint64_t)blanks16(s + 16) << 16 |
         (uint64_t)blanks16(s + 32) << 32 | (uint64_t)blanks16(s + 48) << 48;
}

// The value of the k decimal digits at s, k from 0 to 8; the 8 bytes at s
// are read.  On a little-endian machine all eight at once: the digits are
// moved to the top of a word, then pairs, fours and eights of them are
// joined by one multiplication each (no lane overflows into the next).
static inline uint64_t value8(const char *s, int k) {
#ifdef MISC_LITTLE_WORDS
  uint64_t x;
  memcpy(&x, s, sizeof x);
  x -= 0x3030303030303030ULL;  // a borrow runs only toward the bytes after the digits
  int drop = 4 * (8 - k);      // those bytes go out, in two shifts so that k = 0 is defined
  x = x << drop << drop;
  x = (x * 10 + (x >> 8)) & 0x00FF00FF00FF00FFULL;
  x = (x * 100 + (x >> 16)) & 0x0000FFFF0000FFFFULL;
  return (x * 10000 + (x >> 32)) & 0xFFFFFFFFULL;
#else
  uint64_t v = 0;
  for (int j = 0; j < k; j++) v = v * 10 + (s[j] - '0');
  return v;
#endif
}

// The same for k from 0 to 16; the 16 bytes at s are read.
static inline uint64_t value16(const char *s, int k) {
  if (k <= 8) return value8(s, k);
  return value8(s, k - 8) * 100000000 + value8(s + k - 8, 8);
}

// The value of a significand of up to 15 digits written with or without a
// decimal point, which ends at e: the low digits stand right before e, and
// the high ones right before the byte before them (the point).  Digits
// without a point are high ones that end at e - 1.  The 16 bytes before e
// are read.
#ifdef MISC_SSE2
// Both runs are cut out of one load with sliding masks, joined into one
// vector of 16 digits right-aligned, and summed (sum16).
alignas(16) static const unsigned char last_ones[32] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The last k bytes of 16 set, k from 0 to 16.
static inline __m128i last_bytes(int k) {
  return _mm_loadu_si128((const __m128i *)(last_ones + k));
}

// The mask of the low byte of each 16-bit lane, read from memory.  GCC's
// AVX code, short of registers in a run, otherwise builds it anew for every
// token from a general register (a 64-bit constant, a move and an unpack);
// from memory it is one operand of the and.  The empty asm keeps the
// compiler from seeing the contents, and so from building them.
alignas(16) static const uint16_t low_bytes[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

static inline __m128i low_byte_mask() {
  const uint16_t *m = low_bytes;
  asm("" : "+r"(m));
  return _mm_load_si128((const __m128i *)m);
}

// The 16 digits of c, one a byte (0 to 9), read as one number whose lane 15
// has weight 1: summed by multiply-adds, pairs, fours, eights.  The value
// of lanes 12 to 15 alone, the number modulo 10^4, goes to *last.  halves16
// leaves the values of lanes 0 to 7 and of lanes 8 to 15 in the two lowest
// 32-bit lanes; sum16 joins them.
static inline __m128i halves16(__m128i c, int *last) {
  // 10 a + b in the low byte of each pair; 2560 b, a multiple of 256, above
  // it.  Ten times c is formed as 8 c + 2 c, whose shifts run side by side:
  // a step shorter than the compiler's form of the product, (4 c + c) 2.
  __m128i pairs =
      _mm_and_si128(_mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(c, 3), _mm_slli_epi16(c, 1)),
                                  _mm_srli_epi16(c, 8)),
                    low_byte_mask());
  __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(1 << 16 | 100));
  *last = _mm_cvtsi128_si32(_mm_srli_si128(fours, 12));
  return _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set1_epi32(1 << 16 | 10000));
}

static inline uint64_t sum16(__m128i c, int *last) {
  __m128i eights = halves16(c, last);
  uint64_t first = (uint32_t)_mm_cvtsi128_si32(eights);
  uint64_t second = (uint32_t)_mm_cvtsi128_si32(_mm_srli_si128(eights, 4));
  return first * 100000000 + second;
}

static inline uint64_t sum16(__m128i c) {
  int last;
  return sum16(c, &last);
}

static inline uint64_t significand(const char *e, int high, int low) {
  __m128i lows = _mm_sub_epi8(_mm_loadu_si128((const __m128i *)(e - 16)), _mm_set1_epi8('0'));
  __m128i highs = _mm_slli_si128(lows, 1);  // one byte further on: past the point
  __m128i ml = last_bytes(low), mh = last_bytes(low + high);
  return sum16(
      _mm_or_si128(_mm_and_si128(lows, ml), _mm_andnot_si128(ml, _mm_and_si128(highs, mh))));
}
#else
static inline uint64_t significand(const char *e, int high, int low) {
  return value16(e - low - 1 - high, high) * int_tens[low] + value16(e - low, low);
}
#endif

// The 16 bytes before the end e of a token of len bytes, 16 at most, seen
// as lanes 0 to 15 (lane k is the byte e - 16 + k): the lanes of its
// digits, of its points and of its other characters, as bit masks (and of
// exponent letters, lane_letters, for the tokens that need them), and the
// value of its digits with the lane of its point (one at most, as the
// caller checks first) left out, read as one number whose lane 15 has
// weight 1.  The lanes that are not digits count as zero digits; the
// caller checks the token's form on the masks.
struct lanes {
#ifdef MISC_SSE2
  __m128i d;      // the bytes less '0'
  __m128i digit;  // 0xFF in the digit lanes of the token
  __m128i point;  // 0xFF in the lanes of points
#else
  const char *e;
#endif
  unsigned digits, points;
  unsigned others;  // the lanes of the token that are neither digits nor points
};

#ifdef MISC_SSE2
static inline lanes token_lanes(const char *e, int len) {
  lanes l;
  __m128i v = _mm_loadu_si128((const __m128i *)(e - 16));
  l.d = _mm_sub_epi8(v, _mm_set1_epi8('0'));
  __m128i token = last_bytes(len), digit = _mm_cmpeq_epi8(_mm_min_epu8(l.d, _mm_set1_epi8(9)), l.d);
  l.digit = _mm_and_si128(digit, token);
  l.digits = (unsigned)_mm_movemask_epi8(l.digit);
  l.point = _mm_cmpeq_epi8(v, _mm_set1_epi8('.'));
  l.others = (unsigned)_mm_movemask_epi8(_mm_andnot_si128(_mm_or_si128(digit, l.point), token));
  l.points = (unsigned)_mm_movemask_epi8(_mm_and_si128(l.point, token));
  return l;
}

// The lanes of exponent letters, "e" or "E", of the 16 bytes: two compares
// and an or, a step shorter than folding the case with a constant.
static inline unsigned lane_letters(const lanes &l) {
  return (unsigned)_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(l.d, _mm_set1_epi8('e' - '0')),
                                                  _mm_cmpeq_epi8(l.d, _mm_set1_epi8('E' - '0'))));
}

// The digits are cut out by the digit lanes, those before the point moved
// one lane on (lane_digits), and summed; the value of the last four lanes,
// the value modulo 10^4, goes to *last.  The lanes up to the point are
// found from the points themselves, spread to the lanes before them in
// four shifts, not from k: that would put a count, a load and the moves
// between the vector and the general registers in the token's chain.  A
// point of an earlier token marks only lanes without digits.
static inline __m128i lane_digits(const lanes &l) {
  __m128i c = _mm_and_si128(l.d, l.digit);
  __m128i upto = l.point;
  upto = _mm_or_si128(upto, _mm_srli_si128(upto, 1));
  upto = _mm_or_si128(upto, _mm_srli_si128(upto, 2));
  upto = _mm_or_si128(upto, _mm_srli_si128(upto, 4));
  upto = _mm_or_si128(upto, _mm_srli_si128(upto, 8));
  return _mm_or_si128(_mm_andnot_si128(upto, c), _mm_and_si128(upto, _mm_slli_si128(c, 1)));
}

static inline uint64_t lane_value(const lanes &l, int *last) { return sum16(lane_digits(l), last); }

// The same value as a double: exact below 2^53, and 2^53 or more, in any
// rounding mode, when the value is.  Both halves are converted and joined
// in the vector registers, where the quotient that follows is formed: the
// product of the upper half and 10^8 is exact (its odd part is below
// 2^47), so that the sum is the one rounding.
static inline double lane_double(const lanes &l) {
  int last;
  __m128d h = _mm_cvtepi32_pd(halves16(lane_digits(l), &last));
  return _mm_cvtsd_f64(_mm_add_sd(_mm_mul_sd(h, _mm_set_sd(1e8)), _mm_unpackhi_pd(h, h)));
}
#else
static inline lanes token_lanes(const char *e, int len) {
  lanes l = {e, 0, 0, 0};
  for (int k = 16 - len; k < 16; k++) {
    int c = (unsigned char)e[k - 16];
    l.digits |= (unsigned)isdigitc(c) << k;
    l.others |= (unsigned)(!isdigitc(c) && c != '.') << k;
    l.points |= (unsigned)(c == '.') << k;
  }
  return l;
}

static inline unsigned lane_letters(const lanes &l) {
  unsigned m = 0;
  for (int k = 0; k < 16; k++) m |= (unsigned)(lowerc((unsigned char)l.e[k - 16]) == 'e') << k;
  return m;
}

static inline uint64_t lane_value(const lanes &l, int *last) {
  uint64_t v = 0;
  for (int j = 0; j < 16; j++) {
    if (l.points >> j & 1) continue;
    int d = l.digits >> j & 1 ? l.e[j - 16] - '0' : 0;
    v = v * 10 + d;
  }
  *last = (int)(v % 10000);
  return v;
}

static inline double lane_double(const lanes &l) {
  int last;
  return (double)(int64_t)lane_value(l, &last);
}
#endif

// The common int token at t, with quick_room bytes after t: an optional
// sign and 1 to 15 digits.  The end of the token, or null for any other.
[[gnu::always_inline]] static inline const char *quick_int(const char *t, const char *, int,
                                                           int *x) {
  int neg = *t == '-';
  const char *d = t + (neg | (*t == '+'));
  int n = __builtin_ctz(~digits16(d));
  if (n == 0 || n > 15) return nullptr;
  long v = (long)value16(d, n);
  *x = (int)(neg ? -v : v);
  return d + n;
}

// The length of the run of digits at s, where mask holds the digits16 of
// the 16 bytes from s - k: counted from the mask while the run ends inside
// those bytes, from a fresh look at s otherwise.
static inline int digit_run(const char *s, unsigned mask, int k) {
  int n = k < 16 ? __builtin_ctz(~(mask >> k)) : 0;
  if (k + n >= 16) n = __builtin_ctz(~digits16(s));
  return n;
}

// w x 10^q with the sign neg as strtod gives it, for the token [t, e) whose
// significand w is below 10^15.
static inline void plain_value(const char *t, const char *e, int neg, uint64_t w, int q,
                               int nearest, double *x) {
  if (q >= -22 && q <= 22) {
    // Both the product and the quotient, and a choice between them without
    // a branch: the sign of q follows no pattern in data.
    double a = with_sign((double)(int64_t)w, neg);
    int down = q < 0, k = down ? -q : q;
    uint64_t up = bits_of(a * exact_tens[k]), dn = bits_of(a / exact_tens[k]);
    uint64_t mask = -(uint64_t)down;
    *x = from_bits((dn & mask) | (up & ~mask));
  } else if (!(nearest && nearest_product(neg, w, q, x)) && !decimal(neg, w, q, nearest, x)) {
    decimal_text(t, e, nearest, x);
  }
}

// The common double token at t, with quick_room bytes after t and 16
// before its end at or after lo: an optional sign, a significand of
// decimal digits with an optional decimal point, 15 characters at most, and
// an optional exponent of 1 to 4 digits.  The end of the token, whatever
// follows it, or null for any other token.
static const char *quick_double(const char *t, const char *lo, int nearest, double *x) {
  int neg = *t == '-';
  const char *d = t + (neg | (*t == '+'));
  unsigned mask = digits16(d);
  int ni = __builtin_ctz(~mask);
  const char *p = d + ni;
  int frac = 0, bare = 1;  // digits after the point; no point
  if (*p == '.') {
    frac = __builtin_ctz(~(mask >> (ni + 1)));
    bare = 0;
    p += 1 + frac;
  }
  if (p - d > 15 || ni + frac == 0 || p - 16 < lo) return nullptr;
  if (p == d + 1 && *d == '0' && lowerc((unsigned char)*p) == 'x') return nullptr;  // "0x"
  uint64_t w = significand(p + bare, ni, frac);
  int q = -frac;
  if (lowerc((unsigned char)*p) == 'e') {
    const char *e = p + 1;
    int eneg = *e == '-';
    e += eneg | (*e == '+');
    int ne = digit_run(e, mask, (int)(e - d));
    if (ne == 0 || ne > 4) return nullptr;  // a bare "e", or a long exponent
    int pow = (int)value8(e, ne);
    q += eneg ? -pow : pow;
    p = e + ne;
  }
  plain_value(t, p, neg, w, q, nearest, x);
  return p;
}

// 1 when the product of w, below 2^63, and the entry of 10^q is hi alone,
// with no bits below it: the entry is exact and has no lower half (q from 0
// to 27, where 5^q has 63 bits or fewer), and the lower word of the product
// is 0.  The conversion of hi then rounds the exact value.
[[gnu::noinline]] static int exact_low(uint64_t w, int q) {
  return q >= 0 && q <= 27 && w * tens(q).hi == 0;
}

// The products that quick_product leaves, rounded to nearest in full: 0
// only in the rare cases that nearest_product leaves too.  Apart, so that
// the run's every token carries none of its instructions.
[[gnu::noinline]] static int settle(uint64_t minus, uint64_t w, int q, double *x) {
  return nearest_product((int)(minus >> 63), w, q, x);
}

// w x 10^q rounded to nearest, for w from 1 to below 2^63, in the few
// instructions that a run can afford on every token.  w is moved to
// [2^62, 2^63) and multiplied by the upper half of the power's entry; the
// upper word hi of that product lies in [2^61, 2^63), and would be doubled
// when below 2^62 to lie in [2^62, 2^63).  The exact product is then the
// doubled hi + g units of its last bit with g in [0, 3): the lower word,
// and what the truncated entry and its lower half leave out, add less than
// 1.5 units before the doubling.  The conversion of the doubled hi rounds
// it to nearest with its low 10 bits D dropped, which is the rounding of
// hi + g unless D is within 2 below half a unit (0x200) or at it, where g
// can move the result; then, unless the product is exact (exact_low),
// settle converts it.  hi itself is converted, not the doubled one: the
// conversion of 2 hi is twice that of hi, and the doubling would stand in
// the token's chain.  For q from -307 to 289 the value lies in [10^-307,
// 2^63 x 10^289), inside the normal range, so that the power of two goes
// into the exponent field unchecked; settle takes the other powers.
[[gnu::always_inline]] static inline int quick_product(uint64_t minus, uint64_t w, int q,
                                                       double *x) {
  if ((unsigned)(q + 307) > 307 + 289) return settle(minus, w, q, x);
  int shift = __builtin_clzll(w) - 1;
  uint64_t hi = (uint64_t)(((unsigned __int128)(w << shift) * tens(q).hi) >> 64);
  int low = 1 - (int)(hi >> 62);  // 1 when hi would be doubled
  if ((((unsigned)hi << low & 0x3FF) - 0x1FE) <= 2 && !exact_low(w << shift, q))
    return settle(minus, w, q, x);
  int scale = tens_exp2(q) + 128 - shift;  // the product is hi x 2^scale
  // Rounding to nearest is the same for either sign, which goes in last
  // without a branch: signs follow no pattern in data.  The sign and the
  // power of two are added to the bits of the conversion as one word (the
  // sign bit of the sum is 0 before it), known before the conversion ends.
  uint64_t add = ((uint64_t)(int64_t)scale << 52) + minus;
#ifdef MISC_SSE2
  // In the vector register that the conversion leaves: moving the double
  // to a general register and back would add both moves to the token's
  // chain, which is what a run waits for.
  __m128d h = _mm_cvtsi64_sd(_mm_setzero_pd(), (long long)hi);
  __m128i b = _mm_add_epi64(_mm_castpd_si128(h), _mm_cvtsi64_si128((long long)add));
  *x = _mm_cvtsd_f64(_mm_castsi128_pd(b));
#else
  *x = from_bits(bits_of((double)(int64_t)hi) + add);
#endif
  return 1;
}

// The power of ten of a point in lane j, 10^(15 - j), for j from 0 to 15,
// and 10^0 for j = 16: the lane of the lowest bit of the token's lanes that
// are not digits, with bit 16 set, gives it in one count and one load
// without a branch, and 10^0 for a token without a point.  Points and
// their absence follow no pattern in data.
static const double point_tens[17] = {1e15, 1e14, 1e13, 1e12, 1e11, 1e10, 1e9, 1e8, 1e7,
                                      1e6,  1e5,  1e4,  1e3,  1e2,  1e1,  1e0, 1e0};

// The two forms of a plain decimal token, whose lanes l the caller has
// loaded: rest holds the lanes that are neither digits nor points, after
// the sign's, and minus the sign as the bit of the double, so that it is
// kept as one word.  Each gives 0 for a token that it does not take, as
// plain_double says.
//
// Without an exponent rest is empty, and one point at most stands among
// the digits.  Only 16 digits, all the lanes, can reach 2^53; a token
// without a digit is a point or a sign alone.
[[gnu::always_inline]] static inline int fraction_form(const lanes &l, uint64_t minus, double *x) {
  unsigned point = l.points;
  if ((point & (point - 1)) != 0) return 0;
  double w = lane_double(l);
  if (l.digits - 1u >= 0xFFFEu && !(l.digits != 0 && w < 0x1p53)) return 0;
  *x = w / from_bits(bits_of(point_tens[(unsigned)__builtin_ctz(point | 0x10000u)]) | minus);
  return 1;
}

// An exponent as the writers give it, whose checks are few: its letter at
// lane ep, 11 or 12, its own sign right after it, and 3 or 2 digits to the
// end (other exponents end the run).  What is neither a digit nor a point
// must be just that letter and sign, which rest equal to the two bits from
// ep on tells (a letter of the bytes before the token fails it), and the
// point, if any, stand before them.  The sign is read as a byte, at an
// address that the letter's mask gives, and in one comparison checked and
// told apart.  A significand without a digit gives 0, as does a zero one,
// and the caller converts both.
[[gnu::always_inline]] static inline int exponent_form(const lanes &l, const char *e, unsigned rest,
                                                       uint64_t minus, int nearest, double *x) {
  unsigned point = l.points;
  unsigned ep = lane_letters(l) & 0x1800u;              // the bit of ep
  int c = (unsigned char)e[(int)(ep >> 12) - 4] - '+';  // the sign after it: 0 "+", 2 "-"
  // The point's lanes less the lanes below its lowest and below ep leave
  // nothing when it is one lane below ep, or none.
  if (((rest ^ ep * 3) | (point & ((point - 1) | -ep)) | (c & ~2)) != 0) return 0;
  // The lanes after the point, or with none after the lane before ep: the
  // lowest bit of the two is the point's when there is one.
  int k = 15 - __builtin_ctz(point | ep >> 1);
  // The exponent's digits are the last lanes, after two lanes that count
  // as zero digits, so that the value of all the lanes is the significand
  // times 10^(16 - ep) plus the exponent, which is the value of the last
  // four lanes (the letter or the sign counting as zero in lane 12).
  int pow;
  uint64_t all = lane_value(l, &pow);
  uint64_t w = all - (uint64_t)pow;
  int q = (c ? -pow : pow) - k;
  return nearest && w != 0 && quick_product(minus, w, q, x);
}

// The writers' exponent forms take 13 characters or more, but for values
// of seven significant digits or fewer ("-1.23456789e+10" takes 15), and
// their other forms mostly 12 or fewer.  A token's length is the first
// guess at its form (long_form), which its lanes then confirm or correct.
const int long_form = 13;

// A plain decimal token [t, t + len), which white space follows: an
// optional sign, then digits with at most one decimal point among them,
// and an optional exponent of "e" or "E", a sign and 2 or 3 digits; 16
// characters at most in all.  Its form is read off the digits,
// points and exponent letters among the 16 bytes that end it, which are
// loaded once (token_lanes), as soon as its end is known.  Without an
// exponent its significand is below 10^16 and its power of ten minus its
// count of fraction digits, so that its value is one exact quotient while
// the significand is at most 2^53; with one, the power of ten takes any
// value and the value comes from quick_product under round-to-nearest,
// whatever the power.  0 for any other token, and for the rare cases that
// the caller converts otherwise.
//
// The form follows no pattern in data, so that its branch is often
// mispredicted, and what it costs grows with the time the branch takes to
// be decided.  The lanes decide it only after their load and compares; the
// length, known from the step's masks, decides at once.  So the first
// branch is on the length, and each of its arms then branches on the lanes
// to the form that they hold, which nearly always is the arm's own.
[[gnu::always_inline]] static inline int plain_double(const char *t, int len, int nearest,
                                                      double *x) {
  if (len > 16) return 0;
  const char *e = t + len;
  lanes l = token_lanes(e, len);
  // The lanes that are neither digits nor points, after the sign's, which
  // is the lowest of them when the token has one: no variable shift.
  int lead = (unsigned char)*t;
  uint64_t minus = (uint64_t)(lead == '-') << 63;
  int sign = ((lead - '+') & ~2) == 0;  // "+" or "-"
  unsigned rest = l.others & (l.others - sign);
  if (len < long_form) {
    if (rest == 0) [[likely]]
      return fraction_form(l, minus, x);
    return exponent_form(l, e, rest, minus, nearest, x);
  }
  if (rest != 0) [[likely]]
    return exponent_form(l, e, rest, minus, nearest, x);
  return fraction_form(l, minus, x);
}

// The converters of a run: the token [t, t + len), which white space
// follows, into *x; 0 when they do not take it.  A double token that
// plain_double leaves ends the run, and the caller converts it: a call
// here would cost every token of the run the registers that it clobbers.
[[gnu::always_inline]] static inline int run_double(const char *t, int len, const char *,
                                                    int nearest, double *x) {
  return plain_double(t, len, nearest, x);
}

[[gnu::always_inline]] static inline int run_int(const char *t, int len, const char *lo,
                                                 int nearest, int *x) {
  return quick_int(t, lo, nearest, x) == t + len;
}

// The token search in [p, end): the first character of the token, or null
// when the search or the token after it might reach beyond quick_room
// bytes before the end.
static const char *quick_skip(const char *p, const char *end) {
  for (;;) {
    if (end - p < quick_room) return nullptr;
    unsigned blank = blanks16(p);
    if (blank == 0xFFFF) {
      p += 16;
      continue;
    }
    p += __builtin_ctz(~blank);
    if (*p != '#') return p;
    p = (const char *)memchr(p, '\n', end - p);
    if (p == nullptr) return nullptr;
    p++;
  }
}

// The line feed that ends the comment at t, looked for in the whole
// steps of 16 bytes of [t, end): null when none holds it.
static inline const char *line_end(const char *t, const char *end) {
  for (; end - t >= 16; t += 16) {
    unsigned m = bytes16(t, '\n');
    if (m) return t + __builtin_ctz(m);
  }
  return nullptr;
}

// The tokens that end in the 64 bytes at p, each by one into *out on:
// *starts holds the first byte of each, and ends the white space right
// after each, in the same order; a token that runs past the 64 bytes has
// its start in *starts and no end, and its start stays there for the
// caller.  A comment is skipped to its line feed, and a line feed at the
// last of the 64 bytes or past them sets *next, where the next step
// starts.  With counted, the run stops at stop; without, the caller has
// room in v for every token of the step (32 at most).  1 when the step ran
// to its end, 0 when the count, a token or a comment without its line feed
// ended the run; *last follows the last token converted or comment skipped.
template <class T, int (*one)(const char *, int, const char *, int, T *), int counted>
[[gnu::always_inline]] static inline int step_run(const char *p, uint64_t *starts, uint64_t ends,
                                                  const char *lo, const char *end, int nearest,
                                                  T **out, T *stop, const char **last,
                                                  const char **next) {
  for (; ends; *starts &= *starts - 1, ends &= ends - 1) {
    if (counted && *out == stop) return 0;
    unsigned at = __builtin_ctzll(*starts);
    const char *t = p + at;
    int len = (int)(__builtin_ctzll(ends) - at);
    if (*t != '#') {
      if (!one(t, len, lo, nearest, *out)) return 0;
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
// one (run_int or run_double), where p stands at white space or at the
// first character of a token, the bytes from lo on may be read, and at
// least 16 of them stand before p (else nothing is done).  A comment is
// skipped to its line feed.  The first token that one does not take ends
// the run, as does the nearness of the end.  Returns where the run
// stopped: after the last token converted or comment skipped, with *i
// moved past the tokens; the caller takes the next token otherwise.
//
// A step takes the 64 bytes at p and the tokens that end in them, white
// space after them included; a token that runs past them starts the next
// step, so that every step begins at white space or at the first byte of a
// token, with white space before it, and needs no state of the step
// before.  The count is checked once a step while the step cannot reach
// it.
template <class T, int (*one)(const char *, int, const char *, int, T *)>
static const char *quick_run(const char *p, const char *lo, const char *end, int nearest, T *v,
                             long *i, long n) {
  const char *last = p;
  T *out = v + *i, *stop = v + n;
  if (p - lo < 16) return last;
  uint64_t blank = end - p >= quick_room + 64 ? blanks64(p) : 0;
  while (out < stop && end - p >= quick_room + 64) {
    uint64_t after = blanks64(p + 64);  // the next 64 bytes, for the next step
    // The first byte of each token, and the white space right after it.
    uint64_t starts = ~blank & (blank << 1 | 1);
    uint64_t ends = blank & ~blank << 1;
    const char *next = nullptr;
    int whole =
        stop - out >= 32
            ? step_run<T, one, 0>(p, &starts, ends, lo, end, nearest, &out, stop, &last, &next)
            : step_run<T, one, 1>(p, &starts, ends, lo, end, nearest, &out, stop, &last, &next);
    if (!whole) break;
    if (next == nullptr) {
      // On at the token left, or else at the last byte, which is then
      // white space: a token that holds it has no end in the step.
      int d = __builtin_ctzll(starts | 1ULL << 63);
      if (d == 0) break;  // a token of 64 bytes or more, for the caller
      blank = blank >> d | after << (64 - d);
      p += d;
    } else {
      blank = end - next >= quick_room + 64 ? blanks64(next) : 0;
      p = next;
    }
  }
  *i = out - v;
  return last;
}

// One number by the full rules from the bytes [*p, end): 1 when the token
// search, the token and the character after it lie in them, with *p moved
// past what the conversion took and *ok its outcome; 0, with nothing taken,
// when a look beyond end was needed.
static int full_token(const char **p, const char *end, int, int *x, int *ok) {
  inbuf b{*p, end};
  skipjunk(b);
  int took = take_int(b, x);
  if (!b.decided()) return 0;
  *ok = took;
  *p = b.p;
  return 1;
}

static int full_token(const char **p, const char *end, int nearest, double *x, int *ok) {
  inbuf b{*p, end};
  skipjunk(b);
  const char *token = b.p;
  number v;
  int took = take_double(b, &v);
  if (!b.decided()) return 0;
  *ok = took && value(token, b.p, &v, nearest, x);
  *p = b.p;
  return 1;
}

// What a span of bytes gave: every number asked for, a conversion that
// failed, or the need of bytes beyond its end.
enum spanned { span_done, span_failed, span_more };

// Numbers from the bytes [*p, end) into v[*i] on, up to v[n - 1], where the
// bytes from lo on may be read: runs of tokens by quick_run with run, and
// one token at a time between them, with one (quick_int or quick_double,
// whatever follows the token) or by the full rules.  *p is moved past what
// was taken, *i past the numbers converted; on a failed conversion *i is
// its index and *p stands where it left the input.
template <class T, int (*run)(const char *, int, const char *, int, T *),
          const char *(*one)(const char *, const char *, int, T *)>
static spanned span(const char **p, const char *lo, const char *end, int nearest, T *v, long *i,
                    long n) {
  while (*i < n) {
    *p = quick_run<T, run>(*p, lo, end, nearest, v, i, n);
    if (*i == n) break;
    const char *t = quick_skip(*p, end), *e = t ? one(t, lo, nearest, &v[*i]) : nullptr;
    if (e == nullptr) {
      int ok;
      if (!full_token(p, end, nearest, &v[*i], &ok)) return span_more;
      if (!ok) return span_failed;
    } else {
      *p = e;
    }
    ++*i;
  }
  return span_done;
}

// A span over the stream's buffer, which is consumed up to where it
// stopped.
template <class T, int (*run)(const char *, int, const char *, int, T *),
          const char *(*one)(const char *, const char *, int, T *)>
static spanned window_numbers(FILE *fp, int nearest, T *v, long *i, long n) {
  const char *p, *end, *lo;
  window(fp, &p, &end, &lo);
  spanned r = span<T, run, one>(&p, lo, end, nearest, v, i, n);
  commit(fp, p);
  return r;
}

// Long runs of numbers from a regular file, read past the stream.
//
// The stream's buffer holds one block of the file (4 KB as a rule), and
// each refill is a system call, which costs as much as converting the
// numbers of the block.  When many numbers remain, the bytes that follow
// the stream's read position are read from its file directly, in blocks of
// direct_block bytes, converted by span, and the stream is then set to the
// position after the last token taken (fseeko, which drops its buffer).
// Each block costs a system call and a restart of the runs: a call that
// asks for enough numbers to fill blocks of direct_big bytes (16 bytes a
// number, about what the writers give) reads those, which measured 1 to 3%
// faster on long runs; a smaller call keeps the 64 KB buffer, as a larger
// one is mapped afresh for each call by the allocator.
// This holds only when those bytes are the ones the stream would deliver:
// its buffer must hold bytes of the file, not characters pushed back, and
// neither its end-of-file nor its error indicator may be set.  What the
// blocks leave (the last token of the file, one longer than a block, a
// read that fails) stays for the stream itself, so that the end of input
// and every error show on the stream as they would without this.
#ifndef MISC_FUZZ
const long direct_block = 1 << 16, direct_big = 1 << 18, direct_lead = 16, direct_least = 2048;
#else
// The fuzz build reads short inputs: small blocks and runs reach the same
// code there.
const long direct_block = 512, direct_big = 2048, direct_lead = 16, direct_least = 8;
#endif

// Returns span_more when the stream is to go on, and then sets *again to
// 0 when direct reading has no more to give in this call.
template <class T, int (*run)(const char *, int, const char *, int, T *),
          const char *(*one)(const char *, const char *, int, T *)>
static spanned direct_numbers(FILE *fp, int nearest, T *v, long *i, long n, int *again) {
  *again = 0;
  if (n - *i < direct_least || !file_bytes(fp) || feof_unlocked(fp) || ferror_unlocked(fp))
    return span_more;
  int fd = fileno_unlocked(fp);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return span_more;
  off_t at = ftello(fp);  // the file offset of buf[0]
  if (at < 0) return span_more;
  long size = n - *i >= direct_big / 16 ? direct_big : direct_block;
  char *lo = (char *)calloc(direct_lead + size, 1);  // quick forms look back 16 bytes
  if (lo == nullptr) return span_more;
  char *buf = lo + direct_lead;
  long have = 0, used = 0;  // buf[used, have) is not yet taken
  spanned r = span_more;
  for (;;) {
    memmove(buf, buf + used, have - used);
    at += used;
    have -= used;
    used = 0;
    ssize_t got = pread(fd, buf + have, size - have, at + have);
    if (got <= 0) break;  // the end of the file, or an error: the stream meets it
    have += got;
    const char *p = buf;
    r = span<T, run, one>(&p, lo, buf + have, nearest, v, i, n);
    used = p - buf;
    if (r != span_more) break;
    *again = 1;  // a block full of one token reads no more, and the stream takes it
  }
  *again = r == span_more && *again && n - *i >= direct_least;
  free(lo);
  fseeko(fp, at + used, SEEK_SET);
  return r;
}
#endif

// ---------------------------------------------------------------------------
// The entry points.

scanmode scan_begin(FILE *fp) {
  scanmode m;
  m.wide = fwide(fp, -1) > 0;
  m.nearest = fegetround() == FE_TONEAREST;
  return m;
}

void scan_skip(FILE *fp, const scanmode &m) {
  if (m.wide) return;
#ifdef MISC_STREAM_WINDOW
  const char *p, *end, *lo;
  window(fp, &p, &end, &lo);
  inbuf b{p, end};
  skipjunk(b);
  if (b.decided()) {
    commit(fp, b.p);
    return;
  }
#endif
  inchars s(fp);
  skipjunk(s);
  s.done();
}

// n numbers into v on the plain inside, each by the token search and
// fscanf with format.
template <class T>
static long stdio_numbers(FILE *fp, const scanmode &m, const char *format, T *v, long n) {
  cform c;
  long i = 0;
  for (; i < n; i++) {
    scan_skip(fp, m);
    if (fscanf(fp, format, &v[i]) != 1) break;
  }
  return i;
}

#ifdef MISC_STREAM_WINDOW
// One number of each kind through the stream itself.
static int one_int(FILE *fp, int *x) {
  inchars s(fp);
  skipjunk(s);
  int ok = take_int(s, x);
  s.done();
  return ok;
}

static int one_double(FILE *fp, int nearest, double *x) {
  uint16_t small[64];
  intoken s(fp, small);
  int ok = careful_double(&s, nearest, x);
  s.done();
  return ok;
}

// n numbers into v: from the file directly while that is worth it, else
// from the stream's buffer, and a token that runs past the buffer's end
// through the stream itself.
template <class T, int (*run)(const char *, int, const char *, int, T *),
          const char *(*one)(const char *, const char *, int, T *),
          int (*careful)(FILE *, int, T *)>
static long numbers(FILE *fp, const scanmode &m, T *v, long n) {
  long i = 0;
  int direct = 1;
  while (i < n) {
    spanned r = span_more;
    if (direct) r = direct_numbers<T, run, one>(fp, m.nearest, v, &i, n, &direct);
    if (r == span_more) r = window_numbers<T, run, one>(fp, m.nearest, v, &i, n);
    if (r != span_more) break;
    if (!careful(fp, m.nearest, &v[i])) break;
    i++;
  }
  return i;
}

static int careful_int(FILE *fp, int, int *x) { return one_int(fp, x); }

static long window_ints(FILE *fp, const scanmode &m, int *v, long n) {
  return numbers<int, run_int, quick_int, careful_int>(fp, m, v, n);
}

static long window_doubles(FILE *fp, const scanmode &m, double *v, long n) {
  return numbers<double, run_double, quick_double, one_double>(fp, m, v, n);
}

// ---- A copy of the runs for processors with AVX ----
// The runs above are SSE2, which every x86-64 processor has.  The same
// source compiled for AVX's encodings of those instructions (three
// operands, so the loop needs fewer register copies, and it is short of
// registers) and for lzcnt (one instruction for a count of leading zeros,
// where SSE2 takes bsr and a correction) reads 7-9% faster on X-like data,
// 10% on E, 4% on U, as measured on the benchmarks.  Nothing in the source
// is written for AVX and neither target enables fused multiply-adds, so
// both copies compute the same results; the tests run once more on the
// SSE2 copy (sse2only) to hold it to them.  Each entry point has its whole
// run inlined into its AVX copy (flatten), and takes that copy where the
// processor has AVX and lzcnt.  The copies are made where GCC compiles:
// clang (14) inlines only the first level of calls into such a copy, which
// leaves the runs themselves in SSE2.
#ifdef MISC_AVX_COPY
[[gnu::target("avx,lzcnt"), gnu::flatten]] static long avx_ints(FILE *fp, const scanmode &m, int *v,
                                                                long n) {
  return window_ints(fp, m, v, n);
}

[[gnu::target("avx,lzcnt"), gnu::flatten]] static long avx_doubles(FILE *fp, const scanmode &m,
                                                                   double *v, long n) {
  return window_doubles(fp, m, v, n);
}

// 1 when the AVX copies are taken: the processor has AVX (with the system's
// support for its registers) and lzcnt, which is asked once, and the tests
// have not asked for the SSE2 copies.
static int avx_copy() {
  static const int has =
      (__builtin_cpu_init(), __builtin_cpu_supports("avx") && __builtin_cpu_supports("lzcnt"));
  return has && !sse2only;
}
#endif
// ----
#endif

long scan_ints(FILE *fp, const scanmode &m, int *v, long n) {
  if (m.wide) return 0;
  if (stdiopath) return stdio_numbers(fp, m, "%d", v, n);
#ifdef MISC_STREAM_WINDOW
#ifdef MISC_AVX_COPY
  if (avx_copy()) return avx_ints(fp, m, v, n);
#endif
  return window_ints(fp, m, v, n);
#else
  long i = 0;
  inchars s(fp);
  for (; i < n; i++) {
    skipjunk(s);
    if (!take_int(s, &v[i])) break;
  }
  s.done();
  return i;
#endif
}

long scan_doubles(FILE *fp, const scanmode &m, double *v, long n) {
  if (m.wide) return 0;
  if (stdiopath) return stdio_numbers(fp, m, "%lf", v, n);
#ifdef MISC_STREAM_WINDOW
#ifdef MISC_AVX_COPY
  if (avx_copy()) return avx_doubles(fp, m, v, n);
#endif
  return window_doubles(fp, m, v, n);
#else
  long i = 0;
  uint16_t small[64];
  intoken s(fp, small);
  for (; i < n; i++)
    if (!careful_double(&s, m.nearest, &v[i])) break;
  s.done();
  return i;
#endif
}

int scan_int(FILE *fp, const scanmode &m, int *x) { return scan_ints(fp, m, x, 1) == 1; }

int scan_double(FILE *fp, const scanmode &m, double *x) { return scan_doubles(fp, m, x, 1) == 1; }

int scan_word(FILE *fp, const scanmode &m, char *buf, int cap) {
  if (m.wide) return 0;
  inchars s(fp);
  skipjunk(s);
  int len = 0;
  for (int c = s.peek(); c != EOF && !isblankc(c); c = s.peek()) {
    s.take();
    buf[len++] = (char)c;
    if (len == cap) return len;
  }
  s.done();
  return len;
}

int scan_marker(FILE *fp, const scanmode &m, double *x) {
  if (m.wide) return 0;
  if (stdiopath) {
    scan_skip(fp, m);
    int c = getc_unlocked(fp);
    if (c == '-') return 1;
    if (c != EOF) ungetc(c, fp);
    return scan_double(fp, m, x) ? 2 : 0;
  }
  // The "-" test reads the token's first character; for any other token the
  // conversion goes on from it, as after pushing it back and searching again.
  uint16_t small[64];
  intoken s(fp, small);
  skipjunk(s);
  if (s.peek() == '-') {
    s.take();
    return 1;
  }
  int ok = careful_double(&s, m.nearest, x);
  s.done();
  return ok ? 2 : 0;
}

}  // namespace misc::detail
