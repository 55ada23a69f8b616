// The fast number scanner against the stdio conversions it replaces: on
// millions of generated inputs of every form, "%d" and "%lf" through fscanf
// and through the scanner must agree on success, on the value (bit for bit)
// and on where the stream is left, in every rounding mode, on streams of
// every buffering (MISC_STREAM, see child.h), one number at a time and in
// long runs of every form.
#include "scan.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "child.h"
#include "platform.h"
#include "scale.h"
#include "stream.h"

using namespace misc;
using namespace misc::detail;

namespace {

struct result {
  int ok;
  unsigned long long bits;
  long pos;
};

// 1 on the streams of MISC_STREAM, whose runs add the refills to the
// default run's inputs.
int other_kind() { return stream_kind().mode >= 0 || stream_kind().pipe; }

// The generated inputs of a test: n, or a tenth of it on the streams of
// MISC_STREAM.
int count(int n) { return other_kind() ? inputs(n) / 10 : inputs(n); }

// How convert reaches the number: fresh, primed, or primed with room.
enum { fresh, primed, roomy };

// Convert the one number at the start of s with the chosen inside.  On a
// fresh stream the scanner finds its buffer empty and takes the characters
// one by one; primed, with a first number read from "0 " before s, it finds
// them in the buffer; roomy, with white space before the "0" and after s,
// it finds s far enough from the buffer's ends for its quick forms.  The
// stream has the buffer of the stream kind (a pipe kind leaves it as it is).
template <class T>
result convert(const std::string &s, int plain, int how) {
  std::string in = how == fresh    ? s
                   : how == primed ? "0 " + s
                                   : std::string(40, ' ') + "0 " + s + std::string(200, ' ');
  FILE *fp = fmemopen((void *)in.data(), in.size(), "r");
  give_buffer(fp, stream_kind());
  int primer = how != fresh;
  T x{};
  int ok;
  stdiopath = plain;
  scanmode m = scan_begin(fp);
  if (primer) scan_int(fp, m, (int *)&ok);
  if constexpr (std::is_same_v<T, int>)
    ok = scan_int(fp, m, &x);
  else
    ok = scan_double(fp, m, &x);
  stdiopath = 0;
  result r{ok, 0, ftell(fp)};
  if (ok) memcpy(&r.bits, &x, sizeof x);
  fclose(fp);
  return r;
}

// Both insides on s, fresh and primed (and roomy, with room set): same
// success, same value bits and the same position, also after a failed
// conversion.
template <class T>
::testing::AssertionResult same(const std::string &s, int room = 0) {
  static const char *names[] = {"fresh", "primed", "roomy"};
  for (int how = fresh; how <= (room ? roomy : primed); how++) {
    result a = convert<T>(s, 1, how), b = convert<T>(s, 0, how);
    if (a.ok != b.ok || a.pos != b.pos || (a.ok && a.bits != b.bits)) {
      return ::testing::AssertionFailure()
             << names[how] << " input \"" << s << "\": fscanf ok=" << a.ok << " bits=" << a.bits
             << " pos=" << a.pos << "; scanner ok=" << b.ok << " bits=" << b.bits
             << " pos=" << b.pos;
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

// A double of one of the benchmark's kinds of data: uniform in (-1000,
// 1000), magnitudes 2^-100 to 2^100, or magnitudes 1e-30 to 1e30 that the
// writers give an exponent.
double drawn() {
  std::uniform_real_distribution<double> u(0, 1);
  double sign = pick(2) ? -1 : 1;
  switch (pick(3)) {
    case 0:
      return -1000 + 2000 * u(rng);
    case 1:
      return sign * std::exp2(-100 + 200 * u(rng));
    default:
      return sign * std::pow(10.0, -30 + 60 * u(rng));
  }
}

// A number as the writers and the report tool write them, and in the other
// usual printf forms.
std::string written() {
  static const char *formats[] = {"%14.9g ", "%.9g", "%g", "%e", "%.12e", "%f", "%.15g"};
  char buf[512];
  snprintf(buf, sizeof buf, formats[pick(sizeof formats / sizeof *formats)], drawn());
  return buf;
}

// d with a decimal point put in at a random place.
std::string point(const std::string &d) {
  size_t at = pick((int)d.size() + 1);
  return d.substr(0, at) + "." + d.substr(at);
}

// An exponent form: up to 15 characters of significand, with or without a
// point, and an exponent of 1 to 5 digits of either sign, so that powers of
// ten inside and outside 10^-22 to 10^22 and out of range all come up.
std::string exponent_form() {
  std::string s = sign();
  int n = 1 + pick(15);
  std::string d = digits(n);
  if (pick(4)) d = point(d);
  s += d;
  s += pick(2) ? 'e' : 'E';
  s += sign();
  int e = pick(8) ? pick(40) : pick(8) ? pick(330) : pick(100000);
  s += std::to_string(e);
  if (pick(8) == 0) s.insert(s.size() - std::to_string(e).size(), "000");  // leading zeros
  return s;
}

// Significands of 16 to 19 digits and far beyond, where the 15 kept by the
// quick forms and the 19 kept by the full rules run out.
std::string long_form() {
  std::string s = sign();
  int n = pick(2) ? 16 + pick(4) : 20 + pick(60);
  std::string d = digits(n);
  if (pick(3) == 0)
    for (int z = pick(n), j = 0; j < z; j++) d[j] = '0';  // leading zeros
  if (pick(2)) d = point(d);
  s += d;
  if (pick(2)) s += 'e', s += sign(), s += std::to_string(pick(340));
  return s;
}

// Decimals next to the middle between two neighbouring doubles, where the
// rounding is decided by the last digits: a double and its upper neighbour
// printed with 17 to 25 significant digits, the last ones changed.
std::string near_halfway() {
  double x = drawn(), y = std::nextafter(x, INFINITY);
  long double mid = ((long double)x + (long double)y) / 2;
  char buf[128];
  snprintf(buf, sizeof buf, "%.*Le", 16 + pick(9), mid);
  std::string t = buf;
  size_t e = t.find('e');
  if (pick(2)) t[e - 1] = (char)('0' + pick(10));
  return t;
}

// A decimal at or next to the middle between two neighbouring doubles that
// a product of integers gives exactly: w x 10^q for q from 1 to 22, with
// 5^q w of 54 bits and odd, so that the rounding is a tie (or, with w
// moved by one or two, next to one), written in at most 16 characters when
// it can be, with or without a decimal point.
std::string tie_form() {
  for (;;) {
    int q = 1 + pick(22);
    long double low = std::ldexp(1.0L, 53) / std::pow(5.0L, q);
    uint64_t span = (uint64_t)low, w = (uint64_t)std::ceil(low) + (span ? rng() % span : 0);
    w = (w | 1) + pick(5) / 4 * (pick(2) ? 1 : -1) * (1 + pick(2));
    std::string d = std::to_string(w);
    int after = pick(2) ? pick((int)d.size()) : 0;  // digits after the point
    if (after) d = d.substr(0, d.size() - after) + "." + d.substr(d.size() - after);
    std::string s =
        sign() + d + (pick(2) ? "e" : "E") + (pick(4) ? "" : "+") + std::to_string(q + after);
    if (s.size() <= 16 || pick(4) == 0) return s;
  }
}

// An exponent form of 16 characters at most, as the writers give them and
// as a run converts them at once: a sign, up to 12 characters of digits with
// a point anywhere or none, "e" or "E", a sign and 2 or 3 digits, so that
// all powers of ten from 10^-999 to 10^999 come up: inside the normal
// range, next to its ends and beyond them.
std::string short_exponent() {
  std::string s = sign();
  int ne = 2 + pick(2), room = 14 - ne - (int)s.size();  // characters for the significand
  int n = 1 + pick(room);
  std::string d = digits(n);
  if (n < room && pick(4)) d = point(d);
  s += d;
  s += pick(2) ? 'e' : 'E';
  s += pick(2) ? '-' : '+';
  return s.append(digits(ne));
}

// A white space and comment between two tokens: blanks of every kind,
// comments with and without numbers in them, comments side by side, with
// "#" inside them, and long enough to span 64-byte steps, and now and then
// nothing, which joins two tokens into one.
std::string separator() {
  static const std::string seps[] = {" ",
                                     " ",
                                     " ",
                                     "\n",
                                     "\t",
                                     "   ",
                                     "\r\n",
                                     "\v\f",
                                     "\n# row: 12 3.5\n",
                                     "#c\n",
                                     " # x\n\n",
                                     "#\n#1\n #2 # 3\n",
                                     "# a # b #\n\t",
                                     "\n#" + std::string(70, '7') + "\n",
                                     " #" + std::string(150, '#') + " 1.5\n",
                                     ""};
  return seps[pick(sizeof seps / sizeof *seps)];
}

// A double token for a run: mostly the written forms, and now and then any
// other form, failures included; clean leaves the other forms out.
std::string run_token(int clean) {
  switch (pick(clean ? 6 : 10)) {
    case 0:
    case 1:
      return written();
    case 2:
      return exponent_form();
    case 3:
      return long_form();
    case 4:
      return near_halfway();
    case 5:
      return short_exponent();
    case 6:
      return decimal();
    case 7:
      return printed();
    case 8:
      return pick(2) ? hexform() : named();
    default:
      return noise();
  }
}

// An int token for a run: ints of every length and sign, and doubles,
// whose point the next read meets.
std::string run_int_token(int clean) {
  switch (pick(clean ? 2 : 4)) {
    case 0:
      return sign().append(std::to_string((int)rng()));
    case 1:
      return sign().append(digits(1 + pick(pick(4) ? 10 : 25)));
    case 2:
      return decimal();
    default:
      return noise();
  }
}

// The rounding mode set from construction to the end of the scope.
struct rounding {
  explicit rounding(int mode) { fesetround(mode); }
  ~rounding() { fesetround(FE_TONEAREST); }
};

const int modes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
const char *mode_names[] = {"to nearest", "upward", "downward", "toward zero"};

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
  for (int k = 0; k < count(1000000); k++) {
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
  for (int k = 0; k < count(2000000); k++) {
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

// The conversion and its shortcuts in every rounding mode: the hand-picked
// inputs of the tests above and more near the shortcuts' limits, and
// generated ones of the forms that the shortcuts take, each also with room
// around it, where the quick forms read it.
TEST(scanner, doubles_agree_in_every_rounding_mode) {
  const char *fixed[] = {"0.10000000000000001",
                         "-0.10000000000000001",
                         "0.1",
                         "-0.1",
                         "-350.762939",
                         "1.58489319e-17",
                         "-2.50118723e+29",
                         "9007199254740993",
                         "-9007199254740993",
                         "123456789012345",
                         "1234567890123456",
                         "12345678901234567890",
                         "1e22",
                         "1e23",
                         "-1e23",
                         "123456789e22",
                         "123456789e23",
                         "1e-22",
                         "1e-23",
                         "-7e-23",
                         "4.9e-324",
                         "-4.9e-324",
                         "2.4703282292062327e-324",
                         "2.2250738585072011e-308",
                         "1.7976931348623157e308",
                         "1.7976931348623159e308",
                         "-1e400",
                         "1e-400",
                         "-0",
                         "-0.0e5",
                         "0e-999",
                         "+5.",
                         ".5e1",
                         "5.e-1",
                         "1e+",
                         "1e-x",
                         "0x1.fffffffffffffp1023",
                         "0x1p-1075",
                         "-inf",
                         "nan",
                         "9.999999999999999e22",
                         "8.98846567431158e307",
                         "0.000123456789",
                         "-1.23456789e-100",
                         "1.5E+0005"};
  for (int k = 0; k < 4; k++) {
    rounding r(modes[k]);
    for (const char *in : fixed) EXPECT_TRUE(same<double>(in, 1)) << mode_names[k];
    for (int j = 0; j < count(40000); j++) {
      std::string in;
      switch (pick(4)) {
        case 0:
          in = written();
          break;
        case 1:
          in = exponent_form();
          break;
        case 2:
          in = long_form();
          break;
        default:
          in = near_halfway();
          break;
      }
      ASSERT_TRUE(same<double>(in.append(tail()), 1)) << mode_names[k];
    }
  }
}

namespace {

// A reading script on the stream that text() makes of in, with the chosen
// inside: calls of scan_doubles or scan_ints (T) for counts from 1 to 3000
// in a row, and after a failed one a getc to go on past it, until the end
// of input.  The trace holds, for each call, the count converted, the
// values' bits, the indicators of the stream and its position (where it has
// one), and what the getc after a failure gave; at the end, what remains.
// Long calls on a file take the direct reading, the others the buffer.
template <class T>
std::vector<uint64_t> script(const std::string &in, int plain, uint64_t seed) {
  FILE *fp = text(in);
  std::mt19937_64 r(seed);
  std::vector<uint64_t> trace;
  std::vector<T> v(3000);
  static const long sizes[] = {1, 2, 7, 64, 3000, 3000};
  int seekable = ftell(fp) >= 0;
  stdiopath = plain;
  for (int calls = 0; calls < 100000; calls++) {
    scanmode m = scan_begin(fp);
    long n = sizes[r() % 6], got;
    if constexpr (std::is_same_v<T, int>)
      got = scan_ints(fp, m, v.data(), n);
    else
      got = scan_doubles(fp, m, v.data(), n);
    trace.push_back(~0ULL);  // a mark between calls
    trace.push_back((uint64_t)got);
    for (long i = 0; i < got; i++) {
      uint64_t b = 0;
      memcpy(&b, &v[i], sizeof v[i]);
      trace.push_back(b);
    }
    trace.push_back((uint64_t)(feof(fp) != 0) << 1 | (ferror(fp) != 0));
    if (seekable) trace.push_back((uint64_t)ftell(fp));
    if (got < n) {
      int c = getc(fp);
      trace.push_back((uint64_t)c);
      if (c == EOF) break;
    }
  }
  stdiopath = 0;
  for (char c : rest(fp)) trace.push_back((unsigned char)c);
  fclose(fp);
  return trace;
}

// Both insides on the script: the same trace.  On a difference, the
// element where the traces part and the calls before it.
template <class T>
::testing::AssertionResult same_run(const std::string &in, uint64_t seed) {
  std::vector<uint64_t> a = script<T>(in, 1, seed), b = script<T>(in, 0, seed);
  if (a == b) return ::testing::AssertionSuccess();
  size_t k = 0;
  while (k < a.size() && k < b.size() && a[k] == b[k]) k++;
  long calls = 0;
  for (size_t j = 0; j < k; j++) calls += a[j] == ~0ULL;
  auto at = [](const std::vector<uint64_t> &t, size_t k) {
    return k < t.size() ? std::to_string(t[k]) : std::string("(end)");
  };
  return ::testing::AssertionFailure()
         << "the traces part at element " << k << " in call " << calls << ": fscanf " << at(a, k)
         << ", scanner " << at(b, k) << "; input of " << in.size() << " bytes";
}

}  // namespace

// Long runs of numbers of every form, joined by every kind of white space
// and comment, read in calls of every length, in every rounding mode: the
// runs of quick tokens, the full rules in the buffer, the tokens across
// refills, direct reading from files, and the failures that end a call.
TEST(scanner, runs_of_doubles_agree_with_fscanf) {
  for (int k = 0; k < 4; k++) {
    rounding r(modes[k]);
    for (int run = 0; run < (other_kind() ? 2 : std::max(2, inputs(16))); run++) {
      int clean = run % 2 == 0, n = clean ? 6000 : 1500;
      std::string in;
      for (int j = 0; j < n; j++) in += run_token(clean), in += separator();
      ASSERT_TRUE(same_run<double>(in, rng())) << mode_names[k] << (clean ? ", clean" : ", mixed");
    }
  }
}

TEST(scanner, runs_of_ints_agree_with_fscanf) {
  for (int run = 0; run < (other_kind() ? 4 : std::max(2, inputs(16))); run++) {
    int clean = run % 2 == 0, n = clean ? 6000 : 1500;
    std::string in;
    for (int j = 0; j < n; j++) in += run_int_token(clean), in += separator();
    ASSERT_TRUE(same_run<int>(in, rng())) << (clean ? "clean" : "mixed");
  }
}

// The quick product of the runs at its edges: exact products, ties and
// their neighbours, tokens of 16 characters with their point or exponent
// at either end, results next to the ends of the normal range, exponents
// whose letter, sign or point stand where a run's masks must take or refuse
// them, significands at 2^53 and of 16 digits, signs and points alone or
// out of place, short tokens with the point or the exponent letter of the
// token before them among their 16 bytes, and short exponent forms and long
// forms without one, whose length suggests the other form, in every
// rounding mode, one at a time and in a run.
TEST(scanner, exact_products_and_ties_agree_in_every_rounding_mode) {
  const char *fixed[] = {"922337205e10",
                         "922337207e10",
                         "-922337205E10",
                         "9223372.05e12",
                         "2.37437482e+09",
                         "8.0631168e+21",
                         "4.13098304e+17",
                         "-1234567890123456",
                         ".123456789012345",
                         "123456789012345.",
                         "1.2345678901e-5",
                         "-1.234567890e+22",
                         "1e5",
                         "1E+5",
                         "-1e-5",
                         "9e999",
                         "1.5e-310",
                         "1.797693134e+308",
                         "1.797693135e+308",
                         "2.225073858e-308",
                         "2.225073859e-308",
                         "9007199254740992",
                         "9007199254740993",
                         "9007199254740995",
                         "1e+0.5",
                         "1.2.e+05",
                         "1+e05",
                         ".e+05",
                         "-e-05",
                         "5.e-05",
                         "-.5e+05",
                         "1.5e-305",
                         "-9.99999999e-99",
                         "12345.6789e+123",
                         "9007199254740991",
                         "-9007199254740991",
                         "9007199254740994",
                         "9.007199254740993",
                         "900719925474099.3",
                         "1.5",
                         "2",
                         "-3.",
                         "4",
                         "5.25e+05",
                         "1.23456789e+301",
                         "-1.23456789e+302",
                         "9.99999999e+307",
                         "1.79769313e+308",
                         "1.79769314e+308",
                         "1.23456789e-295",
                         "-1.23456789e-296",
                         "2.22507386e-308",
                         "2.22507385e-308",
                         "4.94065646e-324",
                         "-1.2345678e-330",
                         "1.2345678e+340",
                         "123456789012e-99",
                         "-12345678e+05",
                         "1234567e+100",
                         "-123456e-100",
                         "1.e-05",
                         "-12345678.e+09",
                         "1234567.e-100",
                         ".12345678e-05",
                         "-.1234567e+100",
                         "1.2345678e-100",
                         "-1.234567E+200",
                         "0.00000000e+00",
                         "-0.0e-05",
                         "0.00012345e+05",
                         "000001.5e-05",
                         "+1.5E+05",
                         "900719925474e+04",
                         "900719925475e+04",
                         "1.5-e05",
                         "1.5ee05",
                         "1.5e--05",
                         "1.5e+-05",
                         "1.5e-0-5",
                         "1.5.e-05",
                         "1e-05.",
                         "1e+5 1",
                         "1e-05 12",
                         "2E+5 3",
                         "5e-05-1",
                         "-",
                         "+",
                         "-.",
                         "+.",
                         ".",
                         "+-5",
                         "-+5",
                         "5-",
                         "1.5+",
                         "0000000000000001",
                         "9999999999999999",
                         "+123456789012345",
                         "-12345678901234.5",
                         "1e5 7",
                         "1E5 -7",
                         "1e+5 .5",
                         "2e55 +1",
                         "3E-5 0",
                         "-0.000123456789",
                         "-123456.7890123",
                         "-1.5e+10",
                         "2.5E-07"};
  std::string all;  // the fixed forms in a run, each a few times over
  for (int j = 0; j < 40; j++)
    for (const char *in : fixed) all += in, all += j % 3 ? " " : "\n";
  for (int k = 0; k < 4; k++) {
    rounding r(modes[k]);
    for (const char *in : fixed) EXPECT_TRUE(same<double>(in, 1)) << mode_names[k];
    ASSERT_TRUE(same_run<double>(all, rng())) << mode_names[k];
    std::string run;
    for (int j = 0; j < count(20000); j++) {
      std::string in = tie_form();
      ASSERT_TRUE(same<double>(in + tail(), 1)) << mode_names[k];
      run += in, run += separator();
    }
    ASSERT_TRUE(same_run<double>(run, rng())) << mode_names[k];
  }
}

namespace {

// What a long call of scan_doubles gives after prepare has worked on the
// stream that text() makes of in: the count, the first values and where
// the stream stands.
template <class F>
std::vector<double> long_call(const std::string &in, int plain, F prepare) {
  FILE *fp = text(in);
  stdiopath = plain;
  prepare(fp);
  std::vector<double> v(3000, -1.0);
  scanmode m = scan_begin(fp);
  long got = scan_doubles(fp, m, v.data(), (long)v.size());
  std::vector<double> r = {(double)got, v[0], v[1], v[2999], (double)(feof(fp) != 0)};
  stdiopath = 0;
  r.push_back((double)rest(fp).size());
  fclose(fp);
  return r;
}

}  // namespace

// A long call begins where the stream stands, as fscanf does: characters
// pushed back come before the bytes of the file, and an end-of-file
// indicator that is set ends the input even when the file has grown since.
TEST(scanner, long_calls_begin_where_the_stream_stands) {
  std::string numbers;
  for (int k = 0; k < 4000; k++) numbers += std::to_string(k) + ".5 ";
  auto pushed = [](FILE *fp) {
    getc(fp);  // the "#" that would begin a comment
    ungetc('7', fp);
  };
  std::vector<double> a = long_call("# " + numbers, 1, pushed),
                      b = long_call("# " + numbers, 0, pushed);
  EXPECT_EQ(a, b);
  EXPECT_EQ(b[1], 7.0);
  EXPECT_EQ(b[2], 0.5);
  if (stream_kind().pipe) return;  // a pipe's end cannot move on
  auto grown = [&](FILE *fp) {
    double x[4];
    scan_doubles(fp, scan_begin(fp), x, 4);  // three numbers, then the end of input
    ASSERT_EQ(pwrite(fileno(fp), numbers.data(), numbers.size(), 5), (ssize_t)numbers.size());
  };
  a = long_call("1 2 3", 1, grown), b = long_call("1 2 3", 0, grown);
  EXPECT_EQ(a, b);
}

// A token longer than a block of direct reading, in the middle of a long
// call, is left to the stream and read as fscanf reads it; the call goes on
// after it.
TEST(scanner, a_token_longer_than_a_block_stays_for_the_stream) {
  std::string numbers;
  for (int k = 0; k < 3000; k++) numbers += std::to_string(k) + ".25 ";
  std::string huge(100001, '0');
  huge[0] = '1';
  huge += ".5e-99990 ";
  auto nothing = [](FILE *) {};
  std::string in = numbers + huge + numbers;
  std::vector<double> a = long_call(in, 1, nothing), b = long_call(in, 0, nothing);
  EXPECT_EQ(a, b);
  EXPECT_TRUE(same_run<double>(in, 7));
}

// Doubles as "%.17g" writes them, which keeps every bit: 17 significant
// digits, with exponents of every size (down to the subnormals, where
// strtod reports underflow in errno) and without, one at a time and in long
// runs, padded as a table would pad them, in every rounding mode.
TEST(scanner, seventeen_digit_forms_agree_in_every_rounding_mode) {
  for (int k = 0; k < 4; k++) {
    rounding r(modes[k]);
    std::string run;
    for (int j = 0; j < count(20000); j++) {
      double d;
      switch (pick(4)) {
        case 0:
          d = drawn();
          break;
        case 1:
          d = (pick(2) ? -1 : 1) * 1000 * std::uniform_real_distribution<double>(0, 1)(rng);
          break;
        case 2:  // near 1e-300 and into the subnormals
          d = std::ldexp((double)(rng() >> 11), -1020 - pick(80));
          break;
        default: {
          uint64_t bits = rng();
          memcpy(&d, &bits, sizeof d);
        }
      }
      char buf[64];
      snprintf(buf, sizeof buf, pick(2) ? "%.17g" : "%24.17g", d);
      ASSERT_TRUE(same<double>(buf + tail(), 1)) << mode_names[k];
      run += buf, run += pick(8) ? " " : "\n";
    }
    ASSERT_TRUE(same_run<double>(run, rng())) << mode_names[k];
  }
}
