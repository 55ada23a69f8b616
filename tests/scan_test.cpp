// The fast number scanner against the stdio conversions it replaces: on
// millions of generated inputs of every form, "%d" and "%lf" through fscanf
// and through the scanner must agree on success, on the value (bit for bit)
// and on where the stream is left.
#include "scan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "core.h"
#include "scale.h"

using namespace misc;

namespace {

struct result {
  int ok;
  unsigned long long bits;
  long pos;
};

// Convert the one number at the start of s with the chosen inside.  On a
// fresh stream the scanner finds its buffer empty and takes the characters
// one by one; primed, with a first number read from "0 " before s, it finds
// them in the buffer.
template <class T>
result convert(const std::string &s, int plain, int primed) {
  std::string in = primed ? "0 " + s : s;
  FILE *fp = fmemopen((void *)in.data(), in.size(), "r");
  T x{};
  int ok;
  plainio = plain;
  if (primed) scan_int(fp, (int *)&ok);
  if constexpr (std::is_same_v<T, int>)
    ok = scan_int(fp, &x);
  else
    ok = scan_double(fp, &x);
  plainio = 0;
  result r{ok, 0, ftell(fp)};
  if (ok) memcpy(&r.bits, &x, sizeof x);
  fclose(fp);
  return r;
}

// Both insides on s, fresh and primed: same success, same value bits and the
// same position, also after a failed conversion.
template <class T>
::testing::AssertionResult same(const std::string &s) {
  for (int primed = 0; primed < 2; primed++) {
    result a = convert<T>(s, 1, primed), b = convert<T>(s, 0, primed);
    if (a.ok != b.ok || a.pos != b.pos || (a.ok && a.bits != b.bits)) {
      return ::testing::AssertionFailure()
             << (primed ? "primed" : "fresh") << " input \"" << s << "\": fscanf ok=" << a.ok
             << " bits=" << a.bits << " pos=" << a.pos << "; scanner ok=" << b.ok
             << " bits=" << b.bits << " pos=" << b.pos;
    }
  }
  return ::testing::AssertionSuccess();
}

std::mt19937_64 rng(20261222);

int pick(int n) { return (int)(rng() % n); }
std::string digits(int n, const char *set = "0123456789") {
  std::string s;
  size_t k = strlen(set);
  while (n-- > 0) s += set[pick((int)k)];
  return s;
}

// What may follow a number: its end, white space, a comment, or a character
// that might or might not continue it.
std::string tail() {
  static const char *tails[] = {"",  " ", "\n", "#c", "x", ".", "e", "E",  "-",  "+", "0",
                                "5", "p", "i",  "n",  "a", "f", "(", " 7", ".5", "e5"};
  return tails[pick(sizeof tails / sizeof *tails)];
}

std::string sign() {
  static const char *signs[] = {"", "", "-", "+"};
  return signs[pick(4)];
}

// A decimal form built from optional parts, so that partial and odd forms
// ("1e", "-.", "1e+", "00.5E-0") come up often.
std::string decimal() {
  std::string s = sign();
  s += digits(pick(4) == 0 ? pick(40) : pick(8));
  if (pick(2)) s += '.', s += digits(pick(10));
  if (pick(3) == 0) s += pick(2) ? 'e' : 'E', s += sign(), s += digits(pick(5));
  return s;
}

std::string hexform() {
  const char *hexdigits = "0123456789abcdefABCDEF";
  std::string s = sign();
  s += pick(2) ? "0x" : "0X";
  s += digits(pick(12), hexdigits);
  if (pick(2)) s += '.', s += digits(pick(6), hexdigits);
  if (pick(2)) s += pick(2) ? 'p' : 'P', s += sign(), s += digits(pick(4));
  return s;
}

// Infinity and not-a-number spellings, their prefixes and their mixed cases.
std::string named() {
  static const char *words[] = {"inf",     "infinity", "nan", "nan(123)", "in",  "infin",
                                "infinit", "na",       "i",   "n",        "nax", "infx"};
  std::string w = words[pick(sizeof words / sizeof *words)];
  for (char &c : w)
    if (pick(2)) c = (char)toupper(c);
  return sign().append(w);
}

// The printed forms of random doubles of every magnitude, NaNs and
// infinities included.
std::string printed() {
  double d;
  unsigned long long bits = rng();
  memcpy(&d, &bits, sizeof d);
  static const char *formats[] = {"%.17g", "%.9g", "%g", "%a", "%e", "%.0f", "%14.9g "};
  char buf[512];
  snprintf(buf, sizeof buf, formats[pick(sizeof formats / sizeof *formats)], d);
  return buf;
}

// Arbitrary strings over the characters that numbers are made of.
std::string noise() { return digits(1 + pick(12), "0123456789.eE+-xXpPinfatyINFATY #\n\t"); }

}  // namespace

TEST(scanner, ints_agree_with_fscanf) {
  const char *fixed[] = {"",
                         " ",
                         "-",
                         "+",
                         "- 1",
                         "+-1",
                         "0x10",
                         "007",
                         "2147483647",
                         "2147483648",
                         "-2147483648",
                         "-2147483649",
                         "4294967296",
                         "4294967295",
                         "9223372036854775807",
                         "9223372036854775808",
                         "-9223372036854775808",
                         "-9223372036854775809",
                         "99999999999999999999999",
                         "\t\n 42x",
                         "3.5"};
  for (const char *s : fixed) EXPECT_TRUE(same<int>(s));
  for (int k = 0; k < inputs(1000000); k++) {
    std::string s;
    switch (pick(3)) {
      case 0:
        s = sign().append(digits(pick(25)));
        break;
      case 1:
        s = sign().append(std::to_string((long long)rng()));
        break;
      default:
        s = noise();
        break;
    }
    ASSERT_TRUE(same<int>(s.append(tail())));
  }
}

TEST(scanner, doubles_agree_with_fscanf) {
  const char *fixed[] = {"",
                         "-",
                         "+",
                         ".",
                         "-.",
                         "e5",
                         "1e",
                         "1e+",
                         "1E-",
                         "1.e3",
                         ".5",
                         "0x",
                         "0x.",
                         "0xp1",
                         "0x1p",
                         "0x1.8p+1",
                         "0X1P-1074",
                         "0xg",
                         "inf",
                         "-infinity",
                         "INFINITE",
                         "nan",
                         "nan(1)",
                         "NaN",
                         "infx",
                         "1e400",
                         "-1e-400",
                         "4.9e-324",
                         "2.4703282292062327e-324",
                         "1.7976931348623157e308",
                         "1.7976931348623159e308",
                         "00000.000e0000",
                         "0.1000000000000000055511151231257827021181583404541015625"};
  for (const char *s : fixed) EXPECT_TRUE(same<double>(s));
  for (int k = 0; k < inputs(2000000); k++) {
    std::string s;
    switch (pick(5)) {
      case 0:
        s = decimal();
        break;
      case 1:
        s = hexform();
        break;
      case 2:
        s = named();
        break;
      case 3:
        s = printed();
        break;
      default:
        s = noise();
        break;
    }
    ASSERT_TRUE(same<double>(s.append(tail())));
  }
}

// A digit string far longer than any fixed buffer.
TEST(scanner, long_tokens_agree_with_fscanf) {
  for (int len : {63, 64, 65, 200, 5000, 100000}) {
    std::string s = "1";
    s += digits(len), s += '.', s += digits(len), s += "e-", s += std::to_string(len);
    EXPECT_TRUE(same<double>(s + " 1"));
    EXPECT_TRUE(same<int>(s));
  }
}
