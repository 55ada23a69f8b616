// tokens.h - the token rules: what a token is, as the stdio conversions
// "%d" and "%lf" read it, on either source of characters.
//
// The middle of the chain from a stream to a double: the sources give
// characters, these rules take a token's characters from them (the token
// search first) and read its digits into a number, and decimal conversion
// (decimal.h) makes the double.  The runs over bytes in memory (runs.h) take
// the common tokens by their own short forms and leave every other token
// to these rules; the stream itself comes through them one character at a
// time.  Every character class of the format is defined here once: white
// space (isblankc), digits, the exponent letters, and the comment mark.
//
// Glossary:
//   source        where characters come from: bytes in memory (inbuf) or
//                 the stream (inchars, intoken); peek reads one ahead, take
//                 accepts it;
//   MORE          what a memory source shows past its end: not a character,
//                 not EOF; a rule that met it is undecided (decided());
//   token search  white space and "#" comments up to and including their
//                 line feed, skipped before every token (skipjunk).
#ifndef MISC_TOKENS_H
#define MISC_TOKENS_H

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "decimal.h"

namespace misc::detail {

// The white-space class of the default locale, for a byte value or EOF.
inline int isblankc(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline int isdigitc(int c) { return c >= '0' && c <= '9'; }
inline int lowerc(int c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }
inline int isxdigitc(int c) { return isdigitc(c) || (lowerc(c) >= 'a' && lowerc(c) <= 'f'); }

// The exponent letters: of a decimal token, in either case; of a
// hexadecimal one.  The 16-byte forms (lanes.h) look for the same two
// decimal letters, exp_letters.
inline constexpr char exp_letters[2] = {'e', 'E'};
inline int isexpc(int c) { return c == exp_letters[0] || c == exp_letters[1]; }
inline int ishexexpc(int c) { return lowerc(c) == 'p'; }

// The mark that begins a comment where a token may begin.
const int comment_mark = '#';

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

// A token store of cap units at s, n of them used, grown to twice its
// size in the thread's scratch (tokens.cpp; the units of a store at first
// elsewhere are copied there).  Its parts are passed and returned by value,
// so that the store of a reader never has its address taken and its fields
// stay in registers.
struct tokenstore {
  uint16_t *s;
  int cap;
};
tokenstore grow_store(uint16_t *s, int n, int cap);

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
[[gnu::always_inline]] inline int skipblank(src &s) {
  int c = s.peek();
  while (isblankc(c)) s.take(), c = s.peek();
  return c;
}

// The token search on either source: white space, and comments up to and
// including their line feed.  Returns the first character of the token.
template <class src>
[[gnu::always_inline]] inline int skipjunk(src &s) {
  int c = skipblank(s);
  while (c == comment_mark) {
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
[[gnu::always_inline]] inline int take_int(src &s, int *x) {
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

// Take the letters of word after its first, which is taken; 0 when another
// character stands in the way.  That character is taken too, as fscanf
// takes it before it fails.
template <class src>
int spell(src &s, const char *word) {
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
int take_named(src &s, int c) {
  if (lowerc(c) == 'n') return spell(s, "nan");
  if (!spell(s, "inf")) return 0;
  if (lowerc(s.peek()) != 'i') return 1;
  s.take();
  return spell(s, "inity");  // "inf" taken, and the "i" after it
}

// One digit d of a decimal token, before or after the exponent letter.
[[gnu::always_inline]] inline void digit(number *v, int d, int fraction, int exp) {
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
[[gnu::always_inline]] inline int take_decimal(src &s, number *v, int c, int any) {
  int took = any;
  for (; isdigitc(c); s.take(), c = s.peek()) digit(v, c - '0', 0, 0), took = any = 1;
  if (c == '.') {
    s.take();
    took = 1;
    for (c = s.peek(); isdigitc(c); s.take(), c = s.peek()) digit(v, c - '0', 1, 0), any = 1;
  }
  if (!any || !isexpc(c)) return took;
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
int take_hex(src &s, int c) {
  int took = 0, any = 0, dot = 0, exp = 0, prev = 0;
  for (; c != EOF; prev = c, s.take(), c = s.peek(), took = 1) {
    if (exp ? isdigitc(c) : isxdigitc(c)) {
      any = 1;
    } else if (exp && ishexexpc(prev) && (c == '-' || c == '+')) {
    } else if (any && !exp && ishexexpc(c)) {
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
[[gnu::always_inline]] inline int take_double(src &s, number *v) {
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

// The characters of a token [s, e) that a source gave, for the tiers that
// convert its text.
struct tokentext {
  const char *s, *e;
};

// One number by the full rules from the bytes [*p, end): 1 when the token
// search, the token and the character after it lie in them, with *p moved
// past what the conversion took and *ok its outcome; 0, with nothing taken,
// when a look beyond end was needed.
inline int full_int(const char **p, const char *end, int, int *x, int *ok) {
  inbuf b{*p, end};
  skipjunk(b);
  int took = take_int(b, x);
  if (!b.decided()) return 0;
  *ok = took;
  *p = b.p;
  return 1;
}

// Out of line (tokens.cpp): the runs meet it only for the tokens that their
// own forms decline, and inlined it would cost their loop registers.
int full_double(const char **p, const char *end, int nearest, double *x, int *ok);

// The token's text as 16-bit units, copied to bytes for the tiers that
// need them, into the thread's scratch (tokens.cpp), valid until its next
// call on the thread.  Out of line: rare, and no part of a token's way.
tokentext unit_text(const uint16_t *u, int n);

// A double through the stream itself, from the token search on: the token's
// characters are kept for its conversion, which needs them only for the
// rare forms.  The character after it stays read ahead in s.
[[gnu::always_inline]] inline int stream_double(intoken *s, int nearest, double *x) {
  s->keep = 0;
  skipjunk(*s);
  s->start();
  number v;
  if (!take_double(*s, &v)) return 0;
  return to_double(v, nearest, x, [&] { return unit_text(s->s, s->n); });
}

// n numbers from the stream itself into v, each after the token search,
// one getc_unlocked a character, as scan_ints and scan_doubles convert
// them: the count converted, n or the index of the first that failed.
// The character that ended the last token is pushed back.
inline long stream_numbers(FILE *fp, int, int *v, long n) {
  long i = 0;
  inchars s(fp);
  for (; i < n; i++) {
    skipjunk(s);
    if (!take_int(s, &v[i])) break;
  }
  s.done();
  return i;
}

inline long stream_numbers(FILE *fp, int nearest, double *v, long n) {
  long i = 0;
  uint16_t small[64];
  intoken s(fp, small);
  for (; i < n; i++)
    if (!stream_double(&s, nearest, &v[i])) break;
  s.done();
  return i;
}

}  // namespace misc::detail

#endif
