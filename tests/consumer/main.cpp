// Reads the item order of a result file through the installed library.
#include <misc.h>

int main(int argc, char **argv) {
  if (argc != 2) return 2;
  FILE *fp = misc::openfp(argv[1], ".ci", "r", nullptr);
  int n = 0;
  int *order = misc::fread_ivec(fp, &n);
  fclose(fp);
  printf("%d items, first %d\n", n, n > 0 ? order[0] : -1);
  misc::myfree(order);
  return 0;
}
