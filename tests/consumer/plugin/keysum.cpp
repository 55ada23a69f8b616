// keysum.cpp - a shared object of a user's own that carries the misc
// archive inside: the sum of the keys of a sortrows data file (a matrix,
// then one key per row).
#include <misc.h>

#include <cstdio>

extern "C" double keysum(const char *name) {
  FILE *in = misc::openfp(name, ".txt", "r", nullptr);
  int rows = 0, cols = 0;
  misc::free_mat(misc::fread_mat(in, &rows, &cols));
  double *key = misc::fread_vec(in, &rows);
  fclose(in);
  double sum = 0;
  for (int k = 0; k < rows; k++) sum += key[k];
  misc::myfree(key);
  return sum;
}
