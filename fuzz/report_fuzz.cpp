// The report tool's whole handling of one result file: the first byte sets
// the switches, the rest is the file.  The tool reads the nine objects,
// refuses or prints them, and releases them; it runs on both insides of the
// scanner and the formatter, which must print the same bytes and end alike.
#include "harness.h"

#define main report_main
#include "../report/report.cpp"
#undef main

// Everything the tool prints for the file, and whether it ended fatally.
static std::string run(int plain, unsigned flags, const uint8_t *s, size_t len, int *fatal) {
  sw_verpose = flags & 1;
  sw_au = !(flags & 2);
  sw_bp = !(flags & 4);
  char *buf = nullptr;
  size_t n = 0;
  FILE *saved = stdout;
  stdout = open_memstream(&buf, &n);
  FILE *fp = stream(s, len);
  misc::detail::stdiopath = plain;
  *fatal = guarded([&] {
    result r;
    readall(fp, &r);
    show(&r);
  });
  misc::detail::stdiopath = 0;
  fclose(fp);
  fclose(stdout);
  stdout = saved;
  std::string out(buf, n);
  free(buf);
  return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  bytes in{data, data + size};
  unsigned flags = in.byte();
  int fatal_fast, fatal_plain;
  std::string fast = run(0, flags, in.p, in.left(), &fatal_fast);
  std::string plain = run(1, flags, in.p, in.left(), &fatal_plain);
  must(fast == plain && fatal_fast == fatal_plain);
  return 0;
}
