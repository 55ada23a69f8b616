// Write-then-read round trips of vectors and matrices built from the input,
// through both formats.  The text format must give back the sizes, the ints
// exactly and each double as the nearest double to its nine-digit form; the
// binary format must give back every bit, and write a mat and an lmat of the
// same values as the same bytes.
#include <cmath>

#include "harness.h"

using namespace misc;
using namespace misc::detail;

// The double that reading back x's nine-digit text form must give.
static double nine(double x) {
  char s[64];
  snprintf(s, sizeof s, "%.9g", x);
  return strtod(s, nullptr);
}

static int same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

// A stream to write into and then read back; its bytes live in *buf.
struct store {
  char *buf = nullptr;
  size_t len = 0;
  FILE *out = open_memstream(&buf, &len);
  FILE *back() {
    fclose(out);
    return stream(buf, len);
  }
  ~store() { free(buf); }
};

static void text(int n, const double *v, const int *iv, double **m, int r, int c) {
  store s;
  fwrite_vec(s.out, v, n);
  fwrite_ivec(s.out, iv, n);
  fwrite_mat(s.out, m, r, c);
  fwrite_mat(s.out, m, r, c);
  fwrite_i(s.out, n);
  FILE *in = s.back();
  int k = 0, ki = 0, rr = 0, cc = 0, rl = 0, cl = 0;
  double *w = fread_vec(in, &k);
  int *iw = fread_ivec(in, &ki);
  double **a = fread_mat(in, &rr, &cc);
  double **l = fread_lmat(in, &rl, &cl);
  must(k == n && ki == n && fread_i(in) == n);
  must(a != nullptr && rr == r && cc == c && l != nullptr && rl == r && cl == c);
  for (int i = 0; i < n; i++) must(same(w[i], nine(v[i])) && iw[i] == iv[i]);
  for (int i = 0; i < r; i++)
    for (int j = 0; j < c; j++) must(same(a[i][j], nine(m[i][j])) && same(l[i][j], a[i][j]));
  fclose(in);
  myfree(w);
  myfree(iw);
  free_mat(a);
  free_lmat(l, rl);
}

static void binary(int n, const double *v, const int *iv, double **m, double **lm, int r, int c) {
  store s, t;
  fwrite_bvec(s.out, v, n);
  fwrite_bivec(s.out, iv, n);
  fwrite_bmat(s.out, m, r, c);
  fwrite_bmat(t.out, lm, r, c);
  FILE *lin = t.back();
  fclose(lin);
  FILE *in = s.back();
  must(t.len == 8 + 8 * (size_t)r * c && memcmp(s.buf + s.len - t.len, t.buf, t.len) == 0);
  int k = 0, ki = 0, rr = 0, cc = 0;
  double *w = fread_bvec(in, &k);
  int *iw = fread_bivec(in, &ki);
  double **a = freread_bmat(in, &rr, &cc, new_mat(1, 1));
  must(k == n && ki == n && rr == r && cc == c && getc(in) == EOF);
  must(memcmp(w, v, 8 * (size_t)n) == 0 && memcmp(iw, iv, 4 * (size_t)n) == 0);
  for (int i = 0; i < r; i++) must(memcmp(a[i], m[i], 8 * (size_t)c) == 0);
  fclose(in);
  myfree(w);
  myfree(iw);
  free_mat(a);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  bytes in{data, data + size};
  int n = 1 + in.byte() % 40, r = 1 + in.byte() % 8, c = 1 + in.byte() % 8;
  guarded([&] {
    double *v = (double *)myalloc(8 * n);
    int *iv = (int *)myalloc(4 * n);
    double **m = new_mat(r, c), **lm = new_lmat(r, c);
    for (int i = 0; i < n; i++) {
      uint64_t w = in.word();
      memcpy(&v[i], &w, 8);
      iv[i] = (int)w;
    }
    for (int i = 0; i < r; i++)
      for (int j = 0; j < c; j++) {
        uint64_t w = in.word();
        memcpy(&m[i][j], &w, 8);
        lm[i][j] = m[i][j];
      }
    text(n, v, iv, m, r, c);
    binary(n, v, iv, m, lm, r, c);
    myfree(v);
    myfree(iv);
    free_mat(m);
    free_lmat(lm, r);
  });
  return 0;
}
