// sortrows.cpp - a worked example of the misc library: read a matrix and a
// vector of keys, one key per row, from a text file; sort the keys with an
// index and put the rows in the same order; write the sorted keys and rows in
// the binary form and read them back.
//
//   sortrows data[.txt] copy[.bin]
#include <misc.h>

#include <cstdio>

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: sortrows data[.txt] copy[.bin]\n");
    return 2;
  }
  // From here on every fault (a file that does not open, a number that does
  // not read, sizes that disagree) prints "#! Terminated: <message>." and
  // ends the run with status 1: no call returns an error.
  FILE *in = misc::openfp(argv[1], ".txt", "r", nullptr);
  int rows = 0, cols = 0;
  double **m = misc::fread_mat(in, &rows, &cols);  // takes its sizes from the file
  double *key = misc::fread_vec(in, &rows);        // must hold one key per row
  fclose(in);
  if (m == nullptr) misc::error("no rows to sort");

  // After the sort, idx[k] is the row whose key now stands at k.
  int *idx = (int *)misc::myalloc(rows * (int)sizeof(int));
  misc::sort(key, idx, rows);
  double **sorted = misc::new_mat(rows, cols);
  for (int k = 0; k < rows; k++)
    for (int j = 0; j < cols; j++) sorted[k][j] = m[idx[k]][j];

  printf("rows by key:");
  for (int k = 0; k < rows; k++) printf(" %d", idx[k]);
  printf("\n");
  misc::fwrite_vec(stdout, key, rows);
  misc::fwrite_mat(stdout, sorted, rows, cols);

  // The binary form holds the doubles exactly: what comes back is the same.
  char *name;  // the name opened, with ".bin" added when it has no extension
  FILE *out = misc::openfp(argv[2], ".bin", "wb", &name);
  misc::fwrite_bvec(out, key, rows);
  misc::fwrite_bmat(out, sorted, rows, cols);
  if (fclose(out) != 0) misc::error("cant write %s", name);
  FILE *back = misc::openfp(name, ".bin", "rb", nullptr);
  int n = rows, r = rows, c = cols;  // the sizes written: others are fatal
  double *key2 = misc::fread_bvec(back, &n);
  double **m2 = misc::fread_bmat(back, &r, &c);
  fclose(back);
  int same = 1;
  for (int k = 0; k < rows; k++) {
    same = same && key2[k] == key[k];
    for (int j = 0; j < cols; j++) same = same && m2[k][j] == sorted[k][j];
  }
  printf("%s: %d keys and a %d x %d matrix, read back %s\n", name, n, r, c,
         same ? "the same" : "CHANGED");

  misc::free_mat(m2);
  misc::myfree(key2);
  misc::myfree(name);
  misc::free_mat(sorted);
  misc::myfree(idx);
  misc::myfree(key);
  misc::free_mat(m);
  return same ? 0 : 1;
}
