// Every binary reader on arbitrary bytes: the first byte picks the reader,
// the next ones the sizes the caller expects, the rest is the stream.  Items
// are read one after another until a fatal end or a bound.  Each item read
// is written back with the matching writer, which must give exactly the
// bytes the reader consumed; the sizes must follow the readers' promises.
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

static void item(FILE *fp, const uint8_t *s, int kind, int n0, int r0, int c0, double ***m) {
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
      break;
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  bytes in{data, data + size};
  int kind = in.byte() % 7;
  int n0 = in.small(), r0 = in.small(), c0 = in.small();
  FILE *fp = stream(in.p, in.left());
  double **m = nullptr;
  guarded([&] {
    for (int k = 0; k < 16; k++) item(fp, in.p, kind, n0, r0, c0, &m);
    free_mat(m);
  });
  fclose(fp);
  return 0;
}
