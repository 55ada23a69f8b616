// The text format under a program's own locale: with a locale whose decimal
// point is a comma set, the readers and writers still read and write "." and
// give the values and characters of the "C" locale, on both insides and in
// every rounding mode.  The comma locale is compiled into a temporary folder
// with localedef; where that cannot be done the tests are skipped.
#include <gtest/gtest.h>
#include <locale.h>
#include <unistd.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fmt.h"
#include "misc.h"
#include "stream.h"

namespace {

const char *const comma = "de_DE.UTF-8";

// A folder that holds the comma locale, made once for the program and
// removed at its end; empty when the machine cannot make the locale.
struct locale_folder {
  std::string dir;
  locale_folder() {
    const char *tmp = getenv("TMPDIR");
    std::string t = std::string(tmp && *tmp ? tmp : "/tmp") + "/misc-locale-XXXXXX";
    if (!mkdtemp(t.data())) return;
    std::string cmd = "localedef -i de_DE -f UTF-8 " + t + "/" + comma + " >/dev/null 2>&1";
    if (system(cmd.c_str()) == 0) dir = t;
    made = t;
  }
  ~locale_folder() {
    if (!made.empty()) (void)!system(("rm -rf " + made).c_str());
  }
  std::string made;
};

const std::string &locale_dir() {
  static locale_folder f;
  return f.dir;
}

// The comma locale for the whole program while it lives.
struct comma_locale {
  comma_locale() {
    const std::string &dir = locale_dir();
    ok = !dir.empty() && setenv("LOCPATH", dir.c_str(), 1) == 0 &&
         setlocale(LC_ALL, comma) != nullptr;
  }
  ~comma_locale() { setlocale(LC_ALL, "C"); }
  bool ok;
};

// Everything fp holds, from its start.
std::string contents(FILE *fp) {
  fflush(fp);
  rewind(fp);
  std::string s;
  int c;
  while ((c = getc(fp)) != EOF) s += (char)c;
  return s;
}

// What a writer call puts on a fresh stream.
template <class F>
std::string written(F write) {
  FILE *fp = tmpfile();
  write(fp);
  std::string s = contents(fp);
  fclose(fp);
  return s;
}

const int modes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};

// Tokens that go beyond the quick conversions (more digits than they take,
// hexadecimal, beyond the range) and so reach strtod, and plain ones.
const char *const tokens = "0.10000000000000001 2.5 -7.25e-3 0x1.8p1 1e-400 123456789.123456789 ";

TEST(locale, writers_put_the_c_form_under_a_comma_locale) {
  const double v[] = {0.1, -2.5, 1e-30, 6.02214076e23, 1.0 / 3, INFINITY, 1234.5678};
  auto write = [&](FILE *fp) {
    misc::fwrite_vec(fp, v, 7);
    misc::fwrite_d(fp, 2.75);
    misc::detail::outbuf o(fp);
    misc::detail::out_f(&o, DBL_MAX, 0, 100);  // past the formatter's own digits: snprintf
    misc::detail::out_g(&o, 1.0 / 7, 0, 40);
    misc::detail::out_flush(&o);
  };
  for (int plain : {0, 1}) {
    for (int mode : modes) {
      misc::detail::stdiopath = plain;
      fesetround(mode);
      std::string want = written(write);
      comma_locale l;
      if (!l.ok) GTEST_SKIP() << "no comma locale on this machine";
      EXPECT_EQ(written(write), want) << "plain " << plain << ", mode " << mode;
      EXPECT_EQ(strchr(want.c_str(), ','), nullptr);
    }
  }
  fesetround(FE_TONEAREST);
  misc::detail::stdiopath = 0;
}

TEST(locale, readers_take_the_c_form_under_a_comma_locale) {
  for (int plain : {0, 1}) {
    for (int mode : modes) {
      misc::detail::stdiopath = plain;
      fesetround(mode);
      double want[6];
      const char *p = tokens;
      for (double &w : want) {
        char *end;
        w = strtod(p, &end);
        p = end;
      }
      comma_locale l;
      if (!l.ok) GTEST_SKIP() << "no comma locale on this machine";
      FILE *fp = tmpfile();
      fputs(tokens, fp);
      rewind(fp);
      for (double w : want)
        EXPECT_EQ(misc::fread_d(fp), w) << "plain " << plain << ", mode " << mode;
      fclose(fp);
    }
  }
  fesetround(FE_TONEAREST);
  misc::detail::stdiopath = 0;
}

}  // namespace
