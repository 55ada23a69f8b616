// Every binary reader on arbitrary bytes: the first byte picks the reader,
// the next ones the sizes the caller expects, the rest is the stream.  Items
// are read one after another until a fatal end or a bound.  Each item read
// is written back with the matching writer, which must give exactly the
// bytes the reader consumed; the sizes must follow the readers' promises.
// Each matrix is also written through a table that lists its rows out of
// order, which must give the bytes of one plain write per row; the input's
// length seeds the draws of these tables.
#include <string>
#include <vector>

#include "harness.h"

using namespace misc;

// What the writer gives for an item, compared with the bytes from start to
// the stream's position.
template <class W>
static void same_bytes(W write, const uint8_t *s, long from, long to) {
  char *buf = nullptr;
  size_t len = 0;
  FILE *out = open_memstream(&buf, &len);
  write(out);
  fclose(out);
  must((long)len == to - from && memcmp(buf, s + from, len) == 0);
  free(buf);
}

// The bytes of one plain fwrite per row of table, after the two sizes.
static std::string row_by_row(const double *const *table, int r, int c) {
  std::string out((const char *)&r, 4);
  out.append((const char *)&c, 4);
  for (int i = 0; i < r; i++) out.append((const char *)table[i], 8 * (size_t)c);
  return out;
}

// fwrite_bmat of a table over the rows of a that keeps some rows in place
// and draws others (by seed) from elsewhere: other rows, or, in a mat, any
// run of c elements of its block, so that rows overlap, repeat and abut in
// every way.  Rows that abut go out in one write; the bytes must be those
// of one plain write per row all the same.
static void any_table(double **a, int r, int c, bool one_block, unsigned seed) {
  if (a == nullptr || r <= 0 || c <= 0) return;
  std::vector<const double *> t(r);
  long long starts = (long long)r * c - c + 1;
  for (int i = 0; i < r; i++) {
    seed = seed * 1103515245u + 12345u;
    unsigned pick = seed >> 16;
    if (pick % 4 == 0)
      t[i] = a[pick / 4 % r];
    else if (pick % 4 == 1 && one_block)
      t[i] = a[0] + (long long)(seed >> 8) % starts;
    else
      t[i] = a[i];
  }
  char *buf = nullptr;
  size_t len = 0;
  FILE *out = open_memstream(&buf, &len);
  fwrite_bmat(out, t.data(), r, c);
  fclose(out);
  must(std::string(buf, len) == row_by_row(t.data(), r, c));
  free(buf);
}

static void item(FILE *fp, const uint8_t *s, int kind, int n0, int r0, int c0, double ***m,
                 unsigned seed) {
  long from = ftell(fp);
  int n = n0, r = r0, c = c0;
  switch (kind) {
    case 0: {
      double x = fread_bd(fp);
      same_bytes([&](FILE *o) { fwrite_bd(o, x); }, s, from, ftell(fp));
      break;
    }
    case 1: {
      int x = fread_bi(fp);
      same_bytes([&](FILE *o) { fwrite_bi(o, x); }, s, from, ftell(fp));
      break;
    }
    case 2: {
      double *v = fread_bvec(fp, &n);
      must(v != nullptr && n >= 0 && (n0 <= 0 || n == n0));
      same_bytes([&](FILE *o) { fwrite_bvec(o, v, n); }, s, from, ftell(fp));
      myfree(v);
      break;
    }
    case 3: {
      int *v = fread_bivec(fp, &n);
      must(v != nullptr && n >= 0 && (n0 <= 0 || n == n0));
      same_bytes([&](FILE *o) { fwrite_bivec(o, v, n); }, s, from, ftell(fp));
      myfree(v);
      break;
    }
    case 4:
    case 5: {
      double **a = kind == 4 ? fread_bmat(fp, &r, &c) : fread_blmat(fp, &r, &c);
      must((a != nullptr) == ((long long)r * c != 0));
      must((r0 <= 0 || r == r0) && (c0 <= 0 || c == c0));
      same_bytes([&](FILE *o) { fwrite_bmat(o, a, r, c); }, s, from, ftell(fp));
      any_table(a, r, c, kind == 4, seed);
      if (kind == 4)
        free_mat(a);
      else
        free_lmat(a, r);
      break;
    }
    default:
      *m = freread_bmat(fp, &r, &c, *m);
      must((*m != nullptr) == ((long long)r * c != 0));
      same_bytes([&](FILE *o) { fwrite_bmat(o, *m, r, c); }, s, from, ftell(fp));
      any_table(*m, r, c, true, seed);
      break;
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  bytes in{data, data + size};
  int kind = in.byte() % 7;
  int n0 = in.small(), r0 = in.small(), c0 = in.small();
  unsigned seed = (unsigned)size;  // the tables' draws: new with every length
  FILE *fp = stream(in.p, in.left());
  double **m = nullptr;
  guarded([&] {
    for (int k = 0; k < 16; k++) item(fp, in.p, kind, n0, r0, c0, &m, seed + k);
    free_mat(m);
  });
  fclose(fp);
  return 0;
}
