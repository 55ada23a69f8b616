// harness.cpp - the return path of a fatal end in the fuzz build.
#include "harness.h"

std::jmp_buf fuzz_back;

namespace misc::detail {
[[noreturn]] void fuzz_fatal() { std::longjmp(fuzz_back, 1); }
}  // namespace misc::detail

// Diagnostics and tables go to standard output; keep it quiet.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  if (!freopen("/dev/null", "w", stdout)) abort();
  return 0;
}
