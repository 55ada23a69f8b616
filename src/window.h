// window.h - the C library's stream block: reading a stream's buffer in
// place, and long runs of numbers from its file directly.
//
// The first link of the chain from a stream to a double, where the C
// library's stream layout is known (glibc, without MISC_PORTABLE_STDIO:
// MISC_STREAM_WINDOW).  The bytes go to the runs over bytes in memory
// (runs.h); a token that runs past them comes through the stream itself,
// by the token rules (tokens.h).  Elsewhere every character comes through
// getc_unlocked, and this block is left out.
//
// Glossary:
//   window   the bytes of a stream's buffer from its read position on;
//   direct   a block of the stream's file read by pread, past the stream,
//            which is set to the position after the last token taken.
#ifndef MISC_WINDOW_H
#define MISC_WINDOW_H

#include <cstdio>

#if defined(__GLIBC__) && !defined(MISC_PORTABLE_STDIO)
#define MISC_STREAM_WINDOW 1

namespace misc::detail {

// The token search in the window of fp: 1 when it ended there, with the
// window consumed up to the token; 0, with nothing consumed, when it
// reached the end of the window.
int window_skip(FILE *fp);

// n numbers into v as scan_ints and scan_doubles convert them: from the
// file directly while that is worth it, else from the window, and a token
// that runs past the window's end through the stream itself.  The count
// converted.
long window_numbers(FILE *fp, int nearest, int *v, long n);
long window_numbers(FILE *fp, int nearest, double *v, long n);

}  // namespace misc::detail

#endif
#endif
