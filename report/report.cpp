// report.cpp - the report tool: prints result files as fixed-width tables.
//
//   report [-d level] [-v] [--no_au] [--no_np] file...
//   report --help | --version
//
// A result file holds nine objects in the text format: the item order (an
// ivec of m), the observed values (a vec of m), the column levels (a vec of
// n) and six m x n matrices: au, au se, au ei, np, np se, np ei.  Every file
// is read whole, printed as one table and released before the next is opened.
// Options apply to all files wherever they stand; everything is written on
// standard output, and any fault ends the run with status 1.
#include <cstdio>

#include "cells.h"
#include "fmt.h"
#include "misc.h"

using misc::error;
using misc::detail::cell_prec;
using misc::detail::cell_se_width;
using misc::detail::cell_width;
using misc::detail::out_cells;
using misc::detail::out_char;
using misc::detail::out_f;
using misc::detail::out_int;
using misc::detail::out_rep;
using misc::detail::out_str;
using misc::detail::outbuf;

const char *fext_ci = ".ci";  // default extension of result files
int sw_au = 1;                // 0: leave the au block out ("--no_au")
int sw_bp = 1;                // 0: leave the np block out ("--no_np")
int sw_verpose = 0;           // 1: add the se and ei values ("-v")
int sw_help = 0;              // 1: print the usage instead of any table ("--help")
int sw_version = 0;           // 1: print the version instead of any table ("--version")

// The nine objects of one result file; m items and n column levels.
struct result {
  int m, n;
  int *order;       // 0-based item numbers, by rank
  double *obs;      // observed values, by rank
  double *levels;   // column levels
  double **val[6];  // au, au se, au ei, np, np se, np ei; m x n each
};

/* Report a fault in the command line; does not return. */
[[noreturn]] static void byebye() { error("error in command line"); }

/* Write ch count times; nothing for a count of 0 or less. */
template <class S>
static void repchar(S *o, char ch, long long count) {
  out_rep(o, ch, count);
}

// Examine every argument: set the switches and debugmode, and gather the
// file names into names in command-line order.  Returns their count.
static int args(int argc, char **argv, char **names) {
  int count = 0;
  for (int k = 1; k < argc; k++) {
    const char *a = argv[k];
    if (a[0] != '-')
      names[count++] = argv[k];
    else if (misc::streq(a, "-d")) {
      if (k + 1 >= argc || sscanf(argv[k + 1], "%d", &misc::debugmode) != 1) byebye();
      k++;
    } else if (misc::streq(a, "-v"))
      sw_verpose = 1;
    else if (misc::streq(a, "--no_au"))
      sw_au = 0;
    else if (misc::streq(a, "--no_np"))
      sw_bp = 0;
    else if (misc::streq(a, "--help"))
      sw_help = 1;
    else if (misc::streq(a, "--version"))
      sw_version = 1;
    else
      byebye();
  }
  return count;
}

// Read the nine objects in order; the same m and n travel through every
// reader, so the first reader of a size fixes it and the rest are held to it.
static void readall(FILE *fp, result *r) {
  r->m = r->n = 0;
  r->order = misc::fread_ivec(fp, &r->m);
  r->obs = misc::fread_vec(fp, &r->m);
  r->levels = misc::fread_vec(fp, &r->n);
  for (int k = 0; k < 6; k++) r->val[k] = misc::fread_mat(fp, &r->m, &r->n);
}

// The readers take m or n from a later object when an earlier one is empty,
// so a file can pass their checks and still lack entries the table shows.
// Refuse it rather than read entries that are not there.  The matrices need
// no test of their own: an item order and column levels that are there fix
// m and n above 0 before the first matrix, which must then have m x n cells.
static void check(const result *r) {
  if (r->m > 0 && (r->order == nullptr || r->obs == nullptr)) error("empty item order");
  if (r->n > 0 && r->levels == nullptr) error("empty column levels");
}

// The table's parts below write through either sink of fmt.h: the output
// block, or with stdiopath the stdio calls themselves.

// The rule part of one block: dashes, the title, dashes, t characters wide.
template <class S>
static void rule(S *o, const char *title, long long t) {
  long long l = t / 2 - 2;
  repchar(o, '-', l);
  out_str(o, title);
  repchar(o, '-', t - l - 4);
}

// The heading cells of one block: each level, and "se" and "ei" in verbose.
template <class S>
static void heading(S *o, const result *r) {
  for (int j = 0; j < r->n; j++) {
    out_char(o, ' ');
    out_f(o, r->levels[j], 6, 3);
    if (sw_verpose) out_str(o, "   se   ei");
  }
}

// The cells of row i of one block: the value of v[0], with those of v[1] and
// v[2] after it in verbose.
template <class S>
static void cells(S *o, double **const *v, int i, int n) {
  static const int width[] = {cell_width, cell_se_width, cell_se_width};
  if (n <= 0) return;  // no columns: the tables hold no rows to reach
  const double *row[] = {v[0][i], v[1][i], v[2][i]};
  out_cells(o, row, sw_verpose ? 3 : 1, n, width, cell_prec);
}

// A block's column: its cell " %6.1f", and in verbose two of " %4.1f" after
// it.
static long long column_width() {
  return 1 + cell_width + (sw_verpose ? 2 * (1 + cell_se_width) : 0);
}

// The table: the rule line, the heading line, a line per item and a closing
// line feed.
template <class S>
static void put_table(S *o, const result *r) {
  long long t = (long long)r->n * column_width();
  out_str(o, "\n#");
  repchar(o, ' ', 17);
  if (sw_au) rule(o, " au ", t);
  out_str(o, " |");
  if (sw_bp) rule(o, " np ", t);

  out_str(o, "\n# rank item    obs");
  if (sw_au) heading(o, r);
  out_str(o, " |");
  if (sw_bp) heading(o, r);

  static const int obs_width = cell_width;
  for (int i = 0; i < r->m; i++) {
    out_str(o, "\n# ");
    out_int(o, i + 1, 4);
    out_char(o, ' ');
    out_int(o, (long long)r->order[i] + 1, 4);
    const double *obs = r->obs + i;
    out_cells(o, &obs, 1, 1, &obs_width, cell_prec);  // " %6.1f"
    if (sw_au) cells(o, r->val, i, r->n);
    out_str(o, " |");
    if (sw_bp) cells(o, r->val + 3, i, r->n);
  }
  out_char(o, '\n');
}

// Print the table on standard output, in large writes of a block about the
// table's size, 256 KiB at most: the tool holds a file's nine objects and
// little else, and larger writes measured no faster.
static void table(const result *r) {
  const long long most = 256 << 10;
  long long line = 30 + (long long)(sw_au + sw_bp) * r->n * column_width();
  long long total = (long long)r->m * line;
  misc::detail::with_sink(stdout, (size_t)(total < most ? total : most),
                          [&](auto *o) { put_table(o, r); });
}

static void release(result *r) {
  misc::myfree(r->levels);
  for (int k = 0; k < 6; k++) misc::free_mat(r->val[k]);
  misc::myfree(r->order);
  misc::myfree(r->obs);
}

// Print the table of what readall read, then release it.
static void show(result *r) {
  check(r);
  table(r);
  release(r);
}

// Open, read, close, print and release one result file.
static void report(const char *name) {
  char *opened;
  FILE *fp = misc::openfp(name, fext_ci, "r", &opened);
  printf("\n# reading %s", opened);
  result r;
  readall(fp, &r);
  fclose(fp);
  show(&r);
  misc::myfree(opened);
}

// The usage and a line for each option, for --help.
static void usage() {
  fputs(
      "usage: report [-d level] [-v] [--no_au] [--no_np] file...\n"
      "       report --help | --version\n"
      "Print each result file as a fixed-width table on standard output.\n"
      "A file name without an extension of its own gets .ci appended.\n"
      "  -d level   set the library's debug level to level\n"
      "  -v         add the se and ei values after each au and np value\n"
      "  --no_au    leave the au block out\n"
      "  --no_np    leave the np block out\n"
      "  --help     print this help and end\n"
      "  --version  print the version and end\n",
      stdout);
}

// The exit status of a run that has printed all it had to: output that did
// not reach its destination (a full disk, a closed pipe where SIGPIPE is
// ignored) is a failed run, whatever was printed.
static int status() { return fflush(stdout) != 0 || ferror(stdout) ? 1 : 0; }

// Every argument is examined before anything is printed: --help, then
// --version, takes the place of the tables, and a fault anywhere ends the
// run first.
int main(int argc, char **argv) {
  char **names = (char **)misc::myalloc((argc - 1) * (int)sizeof(char *));
  int count = args(argc, argv, names);
  if (sw_help || sw_version) {
    if (sw_help)
      usage();
    else
      printf("report (misc) %s\n", misc::version());
    misc::myfree(names);
    return status();
  }
  for (int k = 0; k < count; k++) report(names[k]);
  misc::myfree(names);
  return status();
}
