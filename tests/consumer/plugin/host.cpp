// host.cpp - prints what the shared object keysum computes for a data file.
#include <cstdio>

extern "C" double keysum(const char *name);

int main(int argc, char **argv) {
  if (argc != 2) return 2;
  printf("the keys add up to %g\n", keysum(argv[1]));
  return 0;
}
