// Every text reader on arbitrary bytes, on both insides of the scanner: the
// first byte picks the reader, the second the stream (its buffer: the
// library's own, 1, 2, 3, 7, 16 or 64 bytes, or none; memory or a file) and
// the rounding mode, the next ones the sizes the caller expects, the rest is
// the stream.  Items are read one after another until a fatal end or a
// bound.  Both insides must agree on every value, size and stream position,
// and on where the run ends; each reader's promises about what it returns
// are checked on the way.
#include <unistd.h>

#include <cfenv>
#include <cmath>
#include <vector>

#include "harness.h"

using namespace misc;
using namespace misc::detail;

typedef std::vector<uint64_t> trace;

static uint64_t bitsof(double x) {
  uint64_t b;
  memcpy(&b, &x, sizeof b);
  return std::isnan(x) ? 1 : b;  // not-a-numbers agree in kind, not in payload
}

static void put_vec(trace *t, const double *v, int n) {
  for (int i = 0; i < n; i++) t->push_back(bitsof(v[i]));
}

static void put_rows(trace *t, double **m, int r, int c) {
  for (int i = 0; i < r; i++) put_vec(t, m[i], c);
}

// Read one item of the kind picked; its results go onto t.  *m carries the
// matrix that freread_mat reads into from one item to the next.
static void item(FILE *fp, int kind, int n0, int r0, int c0, double ***m, int *mr, trace *t) {
  int n = n0, r = r0, c = c0;
  switch (kind) {
    case 0:
      t->push_back((uint64_t)fread_i(fp));
      break;
    case 1:
      t->push_back(bitsof(fread_d(fp)));
      break;
    case 2: {
      int *v = fread_ivec(fp, &n);
      must((v != nullptr) == (n > 0) && (n0 <= 0 || n == n0));
      for (int i = 0; i < n; i++) t->push_back((uint64_t)v[i]);
      myfree(v);
      break;
    }
    case 3: {
      double *v = fread_vec(fp, &n);
      must((v != nullptr) == (n > 0) && (n0 <= 0 || n == n0));
      put_vec(t, v, n);
      myfree(v);
      break;
    }
    case 4:
    case 7: {
      double **a = kind == 4 ? fread_mat(fp, &r, &c) : fread_lmat(fp, &r, &c);
      must(a != nullptr || (r == r0 && c == c0));
      must(a == nullptr || ((r0 <= 0 || r == r0) && (c0 <= 0 || c == c0) && (long long)r * c != 0));
      if (a != nullptr) put_rows(t, a, r, c);
      if (kind == 4)
        free_mat(a);
      else
        free_lmat(a, r);
      break;
    }
    case 5: {
      char *s = fread_s(fp);  // a word may hold zero bytes: strlen sees a prefix
      size_t len = strlen(s);
      must(len < 512 && s[0] != '#');
      t->push_back(len);
      myfree(s);
      break;
    }
    case 6: {
      char **v = fread_svec(fp, &n);
      must((v != nullptr) == (n > 0));
      for (int i = 0; i < n; i++) myfree(v[i]);
      myfree(v);
      t->push_back((uint64_t)n);
      break;
    }
    case 8:
      *m = freread_mat(fp, &r, &c, *m);
      must((*m != nullptr) == ((long long)r * c != 0));
      *mr = r;
      if (*m != nullptr) put_rows(t, *m, r, c);
      break;
    case 9:
      t->push_back(bitsof(fread_d_paup2(fp)));
      break;
    default:
      fskipjunk(fp);
      t->push_back((uint64_t)getc(fp));
      break;
  }
  t->push_back((uint64_t)n);
  t->push_back((uint64_t)r << 32 | (uint32_t)c);
  t->push_back((uint64_t)ftell(fp));
}

// The stream of the setup byte: the bytes at s in memory or in a file,
// with the buffer that the setup names (buf holds 64 bytes).
static FILE *setup_stream(unsigned setup, const uint8_t *s, size_t len, char *buf) {
  FILE *fp;
  if (setup & 32) {
    fp = tmpfile();
    must(fp != nullptr);
    if (len > 0) must(fwrite(s, 1, len, fp) == len);
    fflush(fp);
    FILE *again = fdopen(dup(fileno(fp)), "r");  // a stream that nothing has used yet
    fclose(fp);
    must(again != nullptr && fseek(again, 0, SEEK_SET) == 0);
    fp = again;
  } else {
    fp = stream(s, len);
  }
  static const int sizes[] = {0, 1, 2, 3, 7, 16, 64, -1};
  int size = sizes[setup % 8];
  if (size > 0) setvbuf(fp, buf, _IOFBF, size);
  if (size < 0) setvbuf(fp, nullptr, _IONBF, 0);
  return fp;
}

static trace run(int plain, int kind, unsigned setup, int n0, int r0, int c0, const uint8_t *s,
                 size_t len) {
  trace t;
  char buf[64];
  FILE *fp = setup_stream(setup, s, len, buf);
  stdiopath = plain;
  double **m = nullptr;
  int mr = 0;
  int fatal = guarded([&] {
    for (int k = 0; k < 16; k++) item(fp, kind, n0, r0, c0, &m, &mr, &t);
    free_mat(m);
  });
  stdiopath = 0;
  t.push_back(fatal ? 1 : 0);
  t.push_back((uint64_t)ftell(fp));
  fclose(fp);
  return t;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const int modes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
  bytes in{data, data + size};
  int kind = in.byte() % 11;
  unsigned setup = in.byte();
  int n0 = in.small(), r0 = in.small(), c0 = in.small();
  fesetround(modes[setup / 8 % 4]);
  trace fast = run(0, kind, setup, n0, r0, c0, in.p, in.left());
  trace plain = run(1, kind, setup, n0, r0, c0, in.p, in.left());
  fesetround(FE_TONEAREST);
  must(fast == plain);
  return 0;
}
