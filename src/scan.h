// scan.h - the text scanner: token search, words and number conversion.
//
// Every text reader finds its tokens and converts its numbers here, so the
// scanner's modules can change (a faster converter, say) without touching
// the readers.  A conversion takes exactly the characters that the stdio
// conversions "%d" and "%lf" take and yields exactly their values, in the
// caller's rounding mode.
//
// The routines below expect the caller to hold the stream's lock (streamlock)
// for the whole of its reader call, and to have taken the stream's mode with
// scan_begin at the start of that call.
#ifndef MISC_SCAN_H
#define MISC_SCAN_H

#include <cstdio>

namespace misc::detail {

// 1: the scanner takes its SSE2 code on every x86-64 processor, also where
// it would take its copy compiled for AVX.  The results are the same; the
// tests run again with it to hold the SSE2 code to them.
extern int sse2only;

// What a reader call learns about its stream and its caller once, at its
// start.
struct scanmode {
  int wide;     // the stream is wide-oriented: nothing can be read from it as bytes
  int nearest;  // the rounding mode is round-to-nearest
};

// Orient fp to bytes unless it is wide-oriented already, as any stdio byte
// read would, and read the rounding mode.  On a wide-oriented stream every
// routine below reads nothing and fails at once, as fscanf does there.
scanmode scan_begin(FILE *fp);

// The token search: skip white space and comments, so that the next
// character of fp is the first of a token or the end of input.
void scan_skip(FILE *fp, const scanmode &m);

// Run the token search, then convert an int as "%d" does: 1 and *x set when
// a number was converted, 0 otherwise (end of input included).
int scan_int(FILE *fp, const scanmode &m, int *x);

// Run the token search, then convert a double as "%lf" does: 1 and *x set,
// or 0.
int scan_double(FILE *fp, const scanmode &m, double *x);

// n numbers in a row, each as scan_int or scan_double converts it, into v.
// The count converted: n, or the index of the first that failed, with the
// stream left as that failed conversion leaves it.
long scan_ints(FILE *fp, const scanmode &m, int *v, long n);
long scan_doubles(FILE *fp, const scanmode &m, double *v, long n);

// Run the token search, then take a word: the characters up to the next
// white space or the end of input, at most cap of them, into buf (not
// terminated).  The white space that ends the word stays in the stream.
// Returns the word's length: 0 when no word is left, cap when the word has
// cap characters or more (its first cap characters are then taken).
int scan_word(FILE *fp, const scanmode &m, char *buf, int cap);

// Run the token search; a token beginning with "-" then gives 1 with only
// the "-" taken; any other token is converted as scan_double converts it,
// giving 2 and *x set, or 0.
int scan_marker(FILE *fp, const scanmode &m, double *x);

}  // namespace misc::detail

#endif
