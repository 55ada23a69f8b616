// version.cpp - prints the version that misc.h states, in its macros, and
// the one that the library it runs with gives, one to a line, for
// version.cmake to hold to the project's.
#include <misc.h>

#include <cstdio>

int main() {
  printf("%d.%d.%d\n%s\n%s\n", MISC_VERSION_MAJOR, MISC_VERSION_MINOR, MISC_VERSION_PATCH,
         MISC_VERSION, misc::version());
  return 0;
}
