// scale.h - how many generated inputs a differential test runs.
//
// Under a sanitizer every conversion costs tens of times more, and the fuzz
// targets carry the load of hostile input there, so the generated runs shrink
// to a tenth; the hand-picked cases always run in full.
#ifndef TESTS_SCALE_H
#define TESTS_SCALE_H

#include "platform.h"  // MISC_SANITIZED

// n generated inputs, or a tenth of them under a sanitizer.
inline int inputs(int n) {
#ifdef MISC_SANITIZED
  return n / 10;
#else
  return n;
#endif
}

#endif
