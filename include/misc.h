// misc.h - the numeric support library: its whole interface and its manual.
//
// Diagnostics, allocation that ends the run when it fails, storage for
// vectors and matrices, file names, a commented text format and a raw binary
// format for numbers, vectors and matrices, quicksorts and small vector
// helpers.  Every routine's contract stands here, beside its declaration.
//
// The header needs nothing but <cstdio> and compiles as C++17 and C++20.
//
// ---------------------------------------------------------------------------
// The rules that hold for every routine
//
// Failures end the run.  No routine returns an error code: a routine that
// cannot do its job calls error(), which prints "\n#! Terminated: ", the
// message and ".\n" on standard output and ends the whole process with exit
// status 1.  Each routine below lists the messages that can end the run in it.
// The messages are short lower-case phrases ("cant read int"), always as
// shown here.
//
// Ownership.  Storage that a routine hands back belongs to the caller: a
// vector (vec, ivec) or a string goes back with myfree, a mat with free_mat,
// an lmat with free_lmat and its row count, an svec with myfree on each
// string and then on the table.  Streams belong to the caller that opened
// them; a reader or writer only reads or writes at the stream's current
// position and never opens, moves or closes it.
//
// Storage is zero-filled when it is made, except what a resize adds
// (myrealloc, renew_mat, freread_mat, freread_bmat).
//
// Byte counts are ints: an element count times the element's size (8 for a
// double, 4 for an int, 8 for a pointer here, 1 for a character).  A request
// whose true byte count lies outside the int range is refused with the
// allocation message of that request, showing 2147483647 (or -2147483648 for
// a negative product) instead of a wrapped count.  A negative count is
// refused like any request that cannot be met, and its message shows it.
//
// The size in/out convention of the readers.  A reader that returns a vector
// or a matrix takes its sizes through pointers to int, and reads them on
// entry as well as writing them on return:
//   - on entry a size greater than 0 is the size the caller expects: a stream
//     that declares another size ends the run with the reader's "mismatch"
//     message;
//   - on entry a size of 0 or less accepts whatever the stream declares.
// The sizes are inputs: initialise them before the call (0 to take what the
// stream holds).  An uninitialised size holds whatever the stack held, and
// the read then fails with a mismatch at random.  What each reader stores on
// return is said at the reader.  Passing the same size variables to a
// sequence of readers makes the first reader of a size fix it and holds the
// later ones to it.
//
// Threads.  The library may be used from several threads at once:
//   - Threads working on their own streams and storage are independent; the
//     scratch of the readers (the word buffer of fread_s, the room for long
//     tokens) is per thread.
//   - Threads may share a stream: every reader and writer, text and binary,
//     holds the stream's lock (flockfile) for its whole call, so each call
//     reads or writes whole items, and never leaves the stream in a bad
//     state.  Which thread takes the stream first is the scheduler's choice;
//     to make several calls one unit, hold flockfile(fp) around them (the
//     lock is recursive).
//   - A given vector or matrix must not be written by one thread while
//     another uses it.
//   - Process-wide: debugmode (set it before other threads run), and error,
//     which ends the whole process from whichever thread calls it.
//
// Exactness.  The text readers give exactly the values that the stdio
// conversions "%d" and "%lf" give, and leave the stream exactly where fscanf
// would leave it, byte-oriented as fscanf leaves it, in every rounding mode
// (fesetround) and on any stream: buffered or not, any buffer size, a pipe.
// The text writers write exactly the characters of printf in the current
// rounding mode.  Both work in the "C" form of numbers (a "." for the
// decimal point) whatever locale the program has set.
//
// Names.  Everything is in namespace misc.  Qualify the names (misc::dprintf,
// misc::error): after "using namespace misc" the names dprintf and error
// clash with the POSIX dprintf and the C library's error of the global
// namespace, and calls become ambiguous.  The names below are all that the
// library defines in namespace misc itself (its internals are in
// misc::detail), and all that its shared form exports.
// ---------------------------------------------------------------------------
#ifndef MISC_H
#define MISC_H

#include <cstdio>

// The version of this header, MAJOR.MINOR.PATCH, the one version of the
// project: the build reads it from here.  A program built against one
// version runs with any later library of the same major version (the shared
// library's soname is libmisc.so.MAJOR); version() tells which it runs with.
#define MISC_VERSION_MAJOR 1
#define MISC_VERSION_MINOR 0
#define MISC_VERSION_PATCH 0
#define MISC_VERSION "1.0.0"

// MISC_API marks what the library exports.  Its shared form is built with
// every other name hidden, so these declarations are its whole ABI; the
// mark also keeps them visible to a program that is itself built with
// hidden visibility.
#if defined(__GNUC__)
#define MISC_API __attribute__((visibility("default")))
#else
#define MISC_API
#endif

// printf-style checking of the diagnostics' formats where the compiler has it.
#if defined(__GNUC__)
#define MISC_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define MISC_PRINTF(f, a)
#endif

namespace misc {

using vec = double *;    // n doubles in one block; n kept beside it
using ivec = int *;      // n ints in one block
using svec = char **;    // n pointers to separately allocated strings
using mat = double **;   // a table of row pointers over one block of rows * cols doubles
using lmat = double **;  // a table of row pointers over separately allocated rows

// A mat with no elements (rows * cols of 0) is a null pointer when it comes
// from new_mat or a reader.  Row i of a mat starts at row 0 plus i * cols, so
// free_mat releases the block through row 0.  A writer reaches the rows of a
// mat and of an lmat alike, through the row pointers.

// ===========================================================================
// Diagnostics.  All of them write on standard output, where the report tool
// prints its tables, so messages and normal output interleave in the order
// of events.

// The threshold of dprintf: a program-wide int, initially 0.  Not guarded by
// a lock: set it before other threads use the library.
extern MISC_API int debugmode;

// Print "\n#! Terminated: ", the message formatted as printf formats it and
// ".\n" on standard output, then end the process with exit status 1; exit
// flushes every open stream on the way out.  Never returns.
[[noreturn]] MISC_API void error(const char *fmt, ...) MISC_PRINTF(1, 2);

// Print "\n#! Warning: ", the formatted message and ". " (no line feed) on
// standard output, and return.
MISC_API void warning(const char *fmt, ...) MISC_PRINTF(1, 2);

// Print the formatted message bare on standard output when debugmode is
// level or more; otherwise print nothing.  With debugmode 0, levels of 0 and
// below print.
MISC_API void dprintf(int level, const char *fmt, ...) MISC_PRINTF(2, 3);

// The version of the library that the program runs with, as "MAJOR.MINOR.PATCH"
// ("1.0.0"): the library's own, which for a shared library is the one loaded
// at run time and may be later than the MISC_VERSION of the header that the
// program was built with.  A constant string that the caller must not
// release or change.
MISC_API const char *version();

// ===========================================================================
// Storage.  The allocators never hand back null.

// A zero-filled block of size bytes, the caller's (myfree).  A size of 0
// prints the warning "zero size in malloc" and yields a block with no usable
// bytes, which myfree accepts.  Ends the run: "cant allocate memory size=%d"
// (with size) when size is negative or the storage cannot be had.
MISC_API void *myalloc(int size);

// p (null: new storage) at size bytes.  The contents stay up to the smaller
// of the old and new sizes; what lies beyond the old size is not
// zero-filled.  The result replaces p, which may have moved.  The size goes
// to the C library's realloc unchanged, and a null answer ends the run:
// "cant reallocate memory size=%d" (with size), also for a negative size, and
// for a size of 0 with p not null, which glibc's realloc answers by
// releasing p and giving null.
MISC_API void *myrealloc(void *p, int size);

// Release a block of myalloc or myrealloc, a vector or a string of the
// library.  Null does nothing.
MISC_API void myfree(void *p);

// A zero-filled mat of rows x cols: first one block of rows * cols doubles,
// then the table of rows pointers.  Null, with nothing allocated or printed,
// when rows * cols is 0.  The caller's (free_mat).  Ends the run: "cant
// allocate memory size=%d" with the block's byte count (rows * cols * 8),
// then with the table's (rows * 8); so -2 rows of 3 shows -48.
MISC_API double **new_mat(int rows, int cols);

// m (a mat or null, never an lmat) at the shape rows x cols.  The block keeps
// its contents as one run of doubles up to the smaller size, so after a
// change of the column count the old elements fall into the new rows in that
// run's order; beyond the old size the values are undefined.  The result
// replaces m: the table and the block may move, and neither the old table
// nor its row pointers may be used again.  A shape with no elements releases
// m and gives null, the empty mat that free_mat accepts, unless its row count
// is negative: the table of a negative count is refused as in every other
// shape (-5 x 0 shows -40).  Ends the run: "cant reallocate memory size=%d"
// with the block's, then the table's byte count.
MISC_API double **renew_mat(double **m, int rows, int cols);

// Release a mat: its block through row 0, then its table.  Null does nothing.
MISC_API void free_mat(double **m);

// A zero-filled lmat of rows x cols: the table of rows pointers, then each
// row as its own block of cols doubles, row 0 first.  Null, with nothing
// allocated or printed, when rows * cols is 0.  Each block is refused on its
// own, so an lmat may hold far more than 2 GB in all (20000 x 20000 doubles
// is 3.2 GB) as long as the table and every row fit an int's byte count.
// The caller's (free_lmat with rows).  Ends the run: "cant allocate memory
// size=%d" with the table's byte count (rows * 8), or with a row's (cols * 8).
MISC_API double **new_lmat(int rows, int cols);

// Release rows 0 to rows - 1 of an lmat, then its table; a row count of 0 or
// less releases the table alone.  Null does nothing.
MISC_API void free_lmat(double **m, int rows);

// ===========================================================================
// Strings and file names.  None of them alters its inputs.
//
// A file name has an extension of its own when, walking back from its last
// character over ASCII letters and digits, the first other character is a
// "." that stands at position 1 or later (counting from 0) and follows
// neither "." nor "/".  The extension is that dot and the letters and digits
// after it, possibly none: data.ci, x.1 and data. have one; data, data.c_i,
// .ci, dir/.ci, a..ci and dir.old/data have none.

// 1 when a and b hold the same bytes (case-sensitive), else 0.
MISC_API int streq(const char *a, const char *b);

// 1 when name has an extension of its own, else 0.
MISC_API int chkaxt(const char *name);

// 1 when s ends with suffix byte for byte (case-sensitive), else 0; always 1
// for an empty suffix.  A plain suffix test, not the extension rule.
MISC_API int chkext(const char *s, const char *suffix);

// A new string, the caller's (myfree): name without the dot and letters of
// its own extension, or a copy of the whole name when it has none.  Ends the
// run: "cant allocate memory size=%d".
MISC_API char *rmvaxt(const char *name);

// A new string, the caller's (myfree): a followed by b.  Ends the run: "cant
// allocate memory size=%d".
MISC_API char *mstrcat(const char *a, const char *b);

// Open a file in the given mode (as fopen takes it).  The name opened is name
// itself when it has an extension of its own, otherwise name followed by ext
// (ext is appended unchanged, dot included: "data" with ".ci" opens
// "data.ci").  When opened is not null the name opened is stored in *opened,
// a new string, the caller's (myfree); otherwise it is released here.  The
// stream is the caller's to close.  Ends the run: "cant open %s" with the
// name tried, "cant allocate memory size=%d".
MISC_API FILE *openfp(const char *name, const char *ext, const char *mode, char **opened);

// ===========================================================================
// The text format.  Tokens are separated by white space (space, tab, line
// feed, vertical tab, form feed, carriage return); where a token may begin, a
// "#" starts a comment that runs up to and including the next line feed, or
// to the end of the input.  An int token is what "%d" takes, a double token
// what "%lf" takes (decimal, exponent, hexadecimal, inf, infinity and nan
// forms alike).  A vector is its count followed by that many elements; a
// matrix is its row count, its column count, then the elements row by row.
// Layout carries no meaning.  The writers add comment lines ("#!VEC:",
// "#!MAT:", "# row: i") that the readers skip.
//
// Every reader runs the token search before each token, reads exactly one
// item, leaves the stream just after the last character the item's last
// conversion took, allocates all the storage of an item before it reads the
// first element, and holds the stream's lock for its whole call.  Elements
// beyond the declared count stay in the stream for the next reader.  A
// number that cannot be converted, end of input included, ends the run with
// "cant read int" (counts, sizes, ivec elements) or "cant read double"
// (doubles and the elements of a vec or a matrix).  A double token where an
// int is expected is not refused: "%d" takes its leading digits, and the rest
// of the token is left for the next read.

// Skip white space and comments, so that the next character of fp is the
// first of a token or the end of input.  Nothing of a token is taken.
// Always returns 0.
MISC_API int fskipjunk(FILE *fp);

// The next int of fp, as "%d" reads it (a value beyond the int range as
// strtol clamps it, then narrowed to int).  Ends the run: "cant read int".
MISC_API int fread_i(FILE *fp);

// The next double of fp, as "%lf" reads it, rounded in the current rounding
// mode.  Ends the run: "cant read double".
MISC_API double fread_d(FILE *fp);

// An ivec: a count, then that many ints.  *n in: the expected count, or 0 or
// less to accept the stream's.  *n out: always the count read, also when the
// result is null.  A count of 0 or less gives null and reads nothing more;
// otherwise the result is a new ivec of count ints, the caller's (myfree).
// Ends the run: "cant read int", "size mismatch in ivec" (a count other than a
// positive *n), "cant allocate memory size=%d".
MISC_API int *fread_ivec(FILE *fp, int *n);

// A vec: a count, then that many doubles, as fread_ivec reads an ivec (same
// use of *n; null for a count of 0 or less; the caller's, myfree).  Ends the
// run: "cant read int" (the count), "cant read double", "size mismatch in
// vec", "cant allocate memory size=%d".
MISC_API double *fread_vec(FILE *fp, int *n);

// A mat: the row count r, the column count c (both read before either is
// compared), then r * c doubles row by row, laid out as new_mat lays it out.
// *rows and *cols in: the expected sizes, or 0 or less to accept the
// stream's.  When r * c is 0 the result is null, nothing more is read and
// *rows and *cols stay as they were; otherwise the result is a new mat, the
// caller's (free_mat), and r and c are stored in *rows and *cols.  Ends the
// run: "cant read int" (the sizes), "cant read double", "size of rows
// mismatch in mat", "size of columns mismatch in mat" (rows are tested
// first), "cant allocate memory size=%d" (a negative size whose product is
// not 0 shows its negative byte count).
MISC_API double **fread_mat(FILE *fp, int *rows, int *cols);

// The next word of fp: the characters from where the token search stops up
// to the next white space or the end of input; any byte but white space
// belongs to it ("#" included after the first, zero bytes too, so strlen of
// the result may be shorter than the word).  The white space that ended the
// word stays in the stream.  The result is a new string of the word's length
// plus one bytes, the caller's (myfree).  Ends the run: "cant read word" (no
// word left), "too long word" (a 512th character: words hold at most 511),
// "cant allocate memory size=%d".
MISC_API char *fread_s(FILE *fp);

// An svec: a count, then that many words read as fread_s reads them.  *n as
// for fread_ivec: *n out is always the count read; a count of 0 or less gives
// null.  The table and every string are the caller's: myfree each string,
// then the table.  Ends the run: "cant read int", "size mismatch in svec", the
// messages of fread_s, "cant allocate memory size=%d".
MISC_API char **fread_svec(FILE *fp, int *n);

// A matrix in the form fread_mat reads, with the same sizes convention, null
// result and messages, into a new lmat laid out as new_lmat lays it out: the
// caller's (free_lmat with *rows).  The table and each row are allocated on
// their own, before the first element is read; "cant allocate memory size=%d"
// shows the table's byte count or a row's.
MISC_API double **fread_lmat(FILE *fp, int *rows, int *cols);

// A matrix in the form fread_mat reads, into m (a mat or null, never an
// lmat) resized as renew_mat resizes it; every element is then read from the
// stream.  Sizes in as for fread_mat; on return both sizes are always
// stored.  The result replaces m (both its table and its block may move).
// When r * c is 0, m is released and the result is null, which free_mat
// accepts (a negative r is refused as renew_mat refuses it: "-1 0" shows
// -8).  Ends the run: "cant read int", "cant read double", "size of rows
// mismatch in mat", "size of columns mismatch in mat" (before m is touched),
// "cant reallocate memory size=%d".
MISC_API double **freread_mat(FILE *fp, int *rows, int *cols, double **m);

// A double as fread_d reads it, except that a token beginning with "-"
// stands for -1.0: then only the "-" is taken, and what follows it stays in
// the stream.  No negative number can be read through it.  Ends the run:
// "cant read double".
MISC_API double fread_d_paup2(FILE *fp);

// ===========================================================================
// Text writers.  Each writes one item at the stream's position with exactly
// the characters of printf in the current rounding mode, holds the stream's
// lock for its whole call, gathers its characters in large writes, does not
// test whether the writes succeed, and returns 0.  Doubles in vectors and
// matrices go out with "%14.9g " (nine significant digits), ints with "%10d
// ", five to a line; one line feed ends each vector or row.  What they write
// reads back through the readers above: ints exactly, doubles of vectors and
// matrices to nine significant digits, fwrite_d's to six.

// x with "%d\n".
MISC_API int fwrite_i(FILE *fp, int x);

// x with "%g\n".
MISC_API int fwrite_d(FILE *fp, double x);

// "#!VEC:\n", n and a line feed, the n ints of v with "%10d ", a line feed
// after every fifth element but the last, and a closing line feed.  v is
// read only for n greater than 0 (it may be null otherwise); a negative n is
// written as it is, with no element.
MISC_API int fwrite_ivec(FILE *fp, const int *v, int n);

// The n doubles of v as fwrite_ivec writes ints, each with "%14.9g ".
MISC_API int fwrite_vec(FILE *fp, const double *v, int n);

// "#!MAT:\n", rows, a space, cols and a line feed; then for each row r from 0
// an empty line, "# row: r", its cols elements with "%14.9g ", five to a
// line, and a closing line feed.  Rows are reached through the row pointers,
// so a mat and an lmat are written alike.  A null m, or rows of 0 or less,
// writes the tag and the sizes alone.
MISC_API int fwrite_mat(FILE *fp, const double *const *m, int rows, int cols);

// ===========================================================================
// The binary format: raw 4-byte ints and 8-byte IEEE doubles in the
// machine's byte order, with int size prefixes and nothing else (no header,
// no type tag).  A bvec is its count then its doubles, a bivec its count then
// its ints, a bmat its rows, its columns, then its doubles row by row.  Each
// routine moves exactly one item at the stream's position and holds the
// stream's lock for its whole call.  The stream must pass bytes through
// unchanged (open files in binary mode where that differs).  Writers return
// 0.  A stream that takes or gives fewer bytes than an item holds ends the
// run with that item's message; what was written or read before stays.

// x as 8 raw bytes.  Ends the run: "cant write binary double".
MISC_API int fwrite_bd(FILE *fp, double x);

// x as 4 raw bytes.  Ends the run: "cant write binary int".
MISC_API int fwrite_bi(FILE *fp, int x);

// A bvec: n as a binary int, then the n doubles of v in one write.  v is
// read only for n greater than 0 (it may be null otherwise); a negative n is
// written as the count alone.  Ends the run: "cant write binary int", "cant
// write bvec".
MISC_API int fwrite_bvec(FILE *fp, const double *v, int n);

// A bivec, as fwrite_bvec writes a bvec.  Ends the run: "cant write binary
// int", "cant write bivec".
MISC_API int fwrite_bivec(FILE *fp, const int *v, int n);

// A bmat: rows and cols as binary ints, then the rows in order through the
// row pointers, so a mat and an lmat give the same bytes.  A null m (a
// matrix with no elements), rows of 0 or less or cols of 0 or less write the
// two sizes alone.  Ends the run: "cant write binary int", "cant write bmat".
MISC_API int fwrite_bmat(FILE *fp, const double *const *m, int rows, int cols);

// The next 8 bytes as a double.  Ends the run: "cant read binary double".
MISC_API double fread_bd(FILE *fp);

// The next 4 bytes as an int.  Ends the run: "cant read binary int".
MISC_API int fread_bi(FILE *fp);

// A bvec: the count, then that many doubles in one read into a new block of
// count * 8 bytes, the caller's (myfree).  *n in: the expected count, or 0 or
// less to accept the stream's; *n out: the count read.  A count of 0 prints
// the warning "zero size in malloc" and gives an empty block, not null.  Ends
// the run: "cant read binary int", "size mismatch in bvec" (before anything is
// allocated), "cant allocate memory size=%d" (a negative count, or one whose
// byte count passes the int range, before any element is read), "cant read
// bvec".
MISC_API double *fread_bvec(FILE *fp, int *n);

// A bivec, as fread_bvec reads a bvec, into a block of count * 4 bytes.  Ends
// the run: "cant read binary int", "size mismatch in bivec", "cant allocate
// memory size=%d", "cant read bivec".
MISC_API int *fread_bivec(FILE *fp, int *n);

// A bmat: rows r and columns c (both read before either is compared), then
// the elements in one read into a new mat laid out as new_mat lays it out,
// the caller's (free_mat).  *rows and *cols in: the expected sizes, or 0 or
// less to accept the stream's; on return both always hold r and c, also when
// the result is null (r * c of 0: nothing is allocated or read).  Ends the
// run: "cant read binary int", "size of rows mismatch in bmat", "size of
// columns mismatch in bmat" (rows first, before any allocation), "cant
// allocate memory size=%d", "cant read bmat".
MISC_API double **fread_bmat(FILE *fp, int *rows, int *cols);

// A bmat read as fread_bmat reads it into a new lmat laid out as new_lmat
// lays it out (every row allocated before the first is read), the caller's
// (free_lmat with *rows).  The same sizes convention and messages; the
// allocation message shows the table's byte count or a row's.
MISC_API double **fread_blmat(FILE *fp, int *rows, int *cols);

// A bmat read into m (a mat or null, never an lmat) resized as renew_mat
// resizes it, the elements in one read.  Both sizes are always stored.  The
// result replaces m (both may move); when r * c is 0, m is released and the
// result is null, which free_mat accepts (a negative r is refused as
// renew_mat refuses it).  The size tests come before m is
// touched.  Ends the run: "cant read binary int", "size of rows mismatch in
// bmat", "size of columns mismatch in bmat", "cant reallocate memory
// size=%d", "cant read bmat".
MISC_API double **freread_bmat(FILE *fp, int *rows, int *cols, double **m);

// ===========================================================================
// Sorting and vector helpers.  None of them allocates, prints or fails.
//
// The three sorts are one quicksort without recursion: the pivot is a copy
// of the middle element of the range, two scans pass over elements equal to
// it, and the longer part waits on a stack of 30 ranges inside the call.  An
// index array, when given (not null), holds n ints and receives the sorting
// permutation: idx[k] is the position that the element now at k had when the
// call began.  A count of 0 or less does nothing and writes neither array.
// The sorts are not stable.  An order that is not consistent (not-a-numbers,
// a comparison that contradicts itself) never breaks them: the call ends,
// touches positions 0 to n - 1 only, and leaves a permutation of the
// elements with the index in step; only the order is then whatever the steps
// produce.  Input in order costs no exchange; many equal keys of more than
// one kind cost quadratic time.

// Sort the n doubles of a into non-decreasing order in place (-0.0 and +0.0
// are equal keys; a not-a-number stops every scan it meets).
MISC_API void sort(double *a, int *idx, int n);

// Sort the n ints of a into non-decreasing order in place (signed order).
MISC_API void isort(int *a, int *idx, int n);

// Sort the n pointer-sized items of a in place in the order of cmp, whose
// result's sign orders its two arguments (negative: the first belongs before
// the second).  Items are only moved and handed to cmp, always an item of the
// array first and the pivot copy second, once per scan step, on the calling
// thread; cmp is not called for a count below 2.
MISC_API void psort(void **a, int *idx, int n, int (*cmp)(void *, void *));

// Reorder the n ints of data by the permutation perm in place: data[j]
// becomes the old data[perm[j]] for every j (the index array of a sort puts a
// companion ivec into the sorted order).  perm is marked while the call runs
// (no other thread may read it then) and holds its values again on return.
// When perm is not a permutation of 0 .. n - 1, or n is 0 or less, or n is
// above INT_MAX / 2 (where the marks would overflow), neither vector
// changes.  Returns data.
MISC_API int *perm_ivec(int *perm, int *data, int n);

// Sort the n doubles of v unless they are in non-decreasing order already.
// Returns 1 when v was in order and left untouched (n of 1 included), 0 when
// sort was called (n of 0 or less included, where sort does nothing).  A pair
// with a not-a-number never counts as out of order.
MISC_API int sort_vec(double *v, int n);

// The position of the least of the n doubles of v; the first when several
// are least; 0 when n is 1 or less (v is then not read).  A not-a-number is
// never chosen after position 0, and one at position 0 is never replaced.
MISC_API int argmin_vec(const double *v, int n);

// The position of the greatest of the n doubles of v, as argmin_vec.
MISC_API int argmax_vec(const double *v, int n);

// x * x in double precision.
MISC_API double fsquare(double x);

// The calendar clock: seconds since its epoch, or -1 when it is unavailable.
// Past the largest int (in 2038) the value wraps modulo 2^32.
MISC_API int get_date();

// The processor time of the process in seconds: the clock's ticks divided by
// its rate (CLOCKS_PER_SEC).  An unavailable clock gives -1 ticks, divided
// like any other count.
MISC_API double get_time();

}  // namespace misc

#endif
