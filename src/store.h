// store.h - the storage helpers behind the library's allocators: byte
// counts that never wrap, blocks that need not be zero-filled, pages made
// present ahead of writes, and matrices made in one place.
//
// Byte counts in this library are ints, formed as an element count times an
// element size.  The helpers below form that product without overflow and
// refuse a request whose true byte count does not fit an int with the usual
// allocation message, so a huge shape can never wrap into a small or empty one.
#ifndef MISC_STORE_H
#define MISC_STORE_H

namespace misc::detail {

// Byte count of count elements of size bytes.  When the true product lies
// outside the int range, *fits is set to 0 and the nearest int is returned
// (INT_MAX, or INT_MIN for a negative product); otherwise *fits is set to 1.
int nbytes(long long count, int size, int *fits);

// myalloc of count * size bytes.  A product outside the int range ends the
// run with "cant allocate memory size=%d" showing the figure of nbytes.
// With zeroed 0 the block is not zero-filled: for storage that is filled
// before anyone reads it, as a reader fills its result before handing it
// back (and a reader that fails ends the run); such a block of 4 MiB or
// more is offered huge pages, where the system has them to give.
void *allocn(long long count, int size, int zeroed = 1);

// Make the pages of the block [p, p + bytes) present for writing, in one
// call where the system has one, for a block that is about to be written in
// full: cheaper than the page faults that the writes would take one page at
// a time.  Blocks under 64 KiB, and blocks whose first page is present
// already, are left alone.  The contents are unchanged; where nothing can be
// done, nothing is.
void prefault(void *p, long long bytes);

// myrealloc of count * size bytes, with the same refusal of products outside
// the int range ("cant reallocate memory size=%d").
void *reallocn(void *p, long long count, int size);

// new_mat and new_lmat, with elements that are zero-filled only when zeroed
// is 1: a reader that fills every element before it hands the matrix back
// skips the zeroing.  The tables, the messages and the warning are those of
// new_mat and new_lmat.
double **make_mat(int rows, int cols, int zeroed);
double **make_lmat(int rows, int cols, int zeroed);

// Point the rows of table at block, cols doubles apart.
void point_rows(double **table, double *block, int rows, int cols);

#ifdef MISC_FUZZ
// The fuzz build only: error ends in fuzz_fatal, which the fuzz target
// defines and which does not return; fuzz_release then releases every block
// that the library's allocators handed out and that is still live.
[[noreturn]] void fuzz_fatal();
void fuzz_release();
#endif

}  // namespace misc::detail

#endif
