// misc.h - the public interface of the numeric support library.
//
// Diagnostics, allocation that ends the run when it fails, storage for
// vectors and matrices, file names, a commented text format and a raw binary
// format for vectors and matrices, quicksorts and small vector helpers.
//
// Every failure is fatal: the failing routine prints "#! Terminated: ..." on
// standard output and ends the process with status 1.  No routine returns an
// error code.  Storage handed back belongs to the caller: vectors and strings
// go back with myfree, a mat with free_mat, an lmat with free_lmat.
//
// The header needs nothing but <cstdio> and compiles as C++17 and C++20.
#ifndef MISC_H
#define MISC_H

#include <cstdio>

// printf-style checking of the diagnostics' formats where the compiler has it.
#if defined(__GNUC__)
#define MISC_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define MISC_PRINTF(f, a)
#endif

namespace misc {

using vec = double *;    // n doubles in one block
using ivec = int *;      // n ints in one block
using svec = char **;    // n pointers to separately allocated strings
using mat = double **;   // row table over one block of rows * cols doubles
using lmat = double **;  // row table over separately allocated rows

// Diagnostics
extern int debugmode;  // initially 0
[[noreturn]] void error(const char *fmt, ...) MISC_PRINTF(1, 2);
void warning(const char *fmt, ...) MISC_PRINTF(1, 2);
void dprintf(int level, const char *fmt, ...) MISC_PRINTF(2, 3);

// Storage
void *myalloc(int size);
void *myrealloc(void *p, int size);
void myfree(void *p);
double **new_mat(int rows, int cols);
double **renew_mat(double **m, int rows, int cols);
void free_mat(double **m);
double **new_lmat(int rows, int cols);
void free_lmat(double **m, int rows);

// Strings and file names
int streq(const char *a, const char *b);
int chkaxt(const char *name);
int chkext(const char *s, const char *suffix);
char *rmvaxt(const char *name);
char *mstrcat(const char *a, const char *b);
FILE *openfp(const char *name, const char *ext, const char *mode, char **opened);

// Text format: readers
int fskipjunk(FILE *fp);
int fread_i(FILE *fp);
double fread_d(FILE *fp);
int *fread_ivec(FILE *fp, int *n);
double *fread_vec(FILE *fp, int *n);
double **fread_mat(FILE *fp, int *rows, int *cols);
char *fread_s(FILE *fp);
char **fread_svec(FILE *fp, int *n);
double **fread_lmat(FILE *fp, int *rows, int *cols);
double **freread_mat(FILE *fp, int *rows, int *cols, double **m);
double fread_d_paup2(FILE *fp);

// Text format: writers
int fwrite_i(FILE *fp, int x);
int fwrite_d(FILE *fp, double x);
int fwrite_ivec(FILE *fp, const int *v, int n);
int fwrite_vec(FILE *fp, const double *v, int n);
int fwrite_mat(FILE *fp, const double *const *m, int rows, int cols);

// Binary format
int fwrite_bd(FILE *fp, double x);
int fwrite_bi(FILE *fp, int x);
int fwrite_bvec(FILE *fp, const double *v, int n);
int fwrite_bivec(FILE *fp, const int *v, int n);
int fwrite_bmat(FILE *fp, const double *const *m, int rows, int cols);
double fread_bd(FILE *fp);
int fread_bi(FILE *fp);
double *fread_bvec(FILE *fp, int *n);
int *fread_bivec(FILE *fp, int *n);
double **fread_bmat(FILE *fp, int *rows, int *cols);
double **fread_blmat(FILE *fp, int *rows, int *cols);
double **freread_bmat(FILE *fp, int *rows, int *cols, double **m);

// Sorting and vector helpers
void sort(double *a, int *idx, int n);
void isort(int *a, int *idx, int n);
void psort(void **a, int *idx, int n, int (*cmp)(void *, void *));
int *perm_ivec(int *perm, int *data, int n);
int sort_vec(double *v, int n);
int argmin_vec(const double *v, int n);
int argmax_vec(const double *v, int n);
double fsquare(double x);
int get_date();
double get_time();

}  // namespace misc

#endif
