// names.cpp - string and file-name routines, and opening a file under a
// default extension.
//
// A name has an extension of its own when, walking back from its end over
// ASCII letters and digits, the first other character is a "." that stands at
// position 1 or later and follows neither "." nor "/".  The extension is that
// dot and the letters and digits after it.
#include <cstdio>
#include <cstring>

#include "misc.h"
#include "store.h"

namespace misc {

using namespace detail;

static int alnum(char ch) {
  unsigned char c = (unsigned char)ch;
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Position of the dot of name's own extension, or -1 when it has none.
static long extdot(const char *name) {
  long k = (long)strlen(name) - 1;
  while (k >= 0 && alnum(name[k])) k--;
  if (k < 1 || name[k] != '.' || name[k - 1] == '.' || name[k - 1] == '/') return -1;
  return k;
}

// A new zero-terminated copy of the first len bytes of s.
static char *copyn(const char *s, long len) {
  char *t = (char *)allocn(len + 1, 1);
  memcpy(t, s, len);
  return t;
}

int streq(const char *a, const char *b) { return strcmp(a, b) == 0; }

int chkaxt(const char *name) { return extdot(name) >= 0; }

int chkext(const char *s, const char *suffix) {
  size_t l = strlen(s), k = strlen(suffix);
  return l >= k && memcmp(s + l - k, suffix, k) == 0;
}

char *rmvaxt(const char *name) {
  long dot = extdot(name);
  return copyn(name, dot >= 0 ? dot : (long)strlen(name));
}

char *mstrcat(const char *a, const char *b) {
  size_t la = strlen(a), lb = strlen(b);
  char *s = (char *)allocn((long long)la + lb + 1, 1);
  memcpy(s, a, la);
  memcpy(s + la, b, lb);
  return s;
}

FILE *openfp(const char *name, const char *ext, const char *mode, char **opened) {
  char *tried = chkaxt(name) ? copyn(name, (long)strlen(name)) : mstrcat(name, ext);
  FILE *fp = fopen(tried, mode);
  if (fp == nullptr) error("cant open %s", tried);
  if (opened != nullptr)
    *opened = tried;
  else
    myfree(tried);
  return fp;
}

}  // namespace misc
