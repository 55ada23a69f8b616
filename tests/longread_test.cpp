// Long reads held to the stdio path: vectors and matrices of 2047 to 600000
// numbers a call, read by the fast path and by fscanf from the same
// scenario, must give the same values bit for bit and leave the stream and
// the caller's view of it the same: ftell, the descriptor's offset, errno,
// the end-of-file and error indicators, and what the caller reads next.
//
// A scenario is an input, a kind of stream (a regular file, a pipe, an r+
// stream written first, a memory stream, a cookie stream), a buffer given
// by setvbuf, and a list of steps: the library's readers and the caller's
// own getc, ungetc, fscanf and fflush between them.  Each run of a scenario
// is a child process that prints what it saw after every step; a run that
// ends in a fatal message ends the trace with it.  The fast path runs on the
// scanner's AVX copy and on its SSE2 code, in each of the four rounding
// modes, and each trace must equal the stdio path's in the same mode.
//
// The inputs put comments, long tokens and line feeds across the edges of
// the blocks in which the scanner reads regular files directly (64 KiB, and
// 256 KiB for calls of many numbers), where its runs restart.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cfenv>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "child.h"
#include "misc.h"
#include "scale.h"

using namespace misc;
using namespace misc::detail;

namespace {

// ---------------------------------------------------------------------------
// Inputs.

// A piece of junk placed so that its byte at anchor lands on offset at,
// counted from the end of the vector's count, where a read's first direct
// block begins (or as near after it as the tokens allow).
struct edge {
  long at;
  std::string junk;
  size_t anchor;
};

// A token of a mix of the forms the readers meet: the writers'
// nine digits, short decimals, seventeen digits, exponent forms, whole
// numbers, tiny ones and subnormal ones (whose results set ERANGE on the
// stdio path).
std::string double_token(std::mt19937_64 &rng) {
  char s[64];
  double x = std::ldexp((double)(rng() >> 11), (int)(rng() % 100) - 75);
  if (rng() % 2) x = -x;
  switch (rng() % 8) {
    case 0:
      snprintf(s, sizeof s, "%.17g", x);
      break;
    case 1:
      snprintf(s, sizeof s, "%.3f", x / 1e3);
      break;
    case 2:
      snprintf(s, sizeof s, "%.6e", x * 1e20);
      break;
    case 3:
      snprintf(s, sizeof s, "%d", (int)(rng() % 200001) - 100000);
      break;
    case 4:
      snprintf(s, sizeof s, "%.9g", std::ldexp(x, -950));
      break;
    case 5:
      snprintf(s, sizeof s, "%.17g", std::ldexp(x, -1070));
      break;
    default:
      snprintf(s, sizeof s, "%.9g", x);
  }
  return s;
}

std::string int_token(std::mt19937_64 &rng) {
  return std::to_string((int)(rng() >> 32) >> (rng() % 31));
}

// A vector's text: its count, then n of its tokens (have of them, when the
// input is to end inside the vector) in the writers' columns, five to a
// line, with the junk of each edge placed across its offset.  tail follows.
std::string vector_text(int n, int have, bool ints, unsigned seed, std::vector<edge> edges,
                        const std::string &tail) {
  std::mt19937_64 rng(seed);
  std::string s = std::to_string(n);
  const long from = (long)s.size();
  size_t e = 0;
  for (int k = 0; k < have; k++) {
    std::string t = ints ? int_token(rng) : double_token(rng);
    std::string piece(k % 5 == 0 ? "\n" : " ");
    piece.append(14 - std::min<size_t>(14, t.size()), ' ');
    while (e < edges.size() && (long)(s.size() + piece.size() + t.size()) > from + edges[e].at) {
      long room = from + edges[e].at - (long)edges[e].anchor - (long)s.size();
      if (room > 0) s.append((size_t)room, ' ');
      s += edges[e].junk;
      e++;
    }
    s.append(piece).append(t);
  }
  return s + tail;
}

// The junk put on the edges, in turn: a comment whose "#" is the edge's
// byte, one that ends there, a line of blanks, a run of comments longer
// than a token, and (among doubles) a number cut short by a "#", which
// adds an element.  Each goes three times round an offset, a page apart,
// with its first byte, its last byte or its middle on the edge.
std::vector<edge> edges_at(std::vector<long> offsets, bool ints = false) {
  const std::string junk[] = {" # a comment on the edge\n", "\n# row: 12\n", "   \n\n\t  ",
                              " #" + std::string(90, 'c') + "\n#\n# row: 3\n", " 1.25#x\n"};
  std::vector<edge> out;
  int k = 0;
  for (long at : offsets)
    for (int d : {-1, 0, 1}) {
      const std::string &j = junk[k % (ints ? 4 : 5)];
      size_t anchors[] = {0, j.size() - 1, j.size() / 2};
      out.push_back({at + d * 4096L, j, anchors[k % 3]});
      k++;
    }
  return out;
}

// ---------------------------------------------------------------------------
// Streams.

enum kindof { file_stream, pipe_stream, update_stream, memory_stream, cookie_stream };
const char *kind_names[] = {"file", "pipe", "r+", "memory", "cookie"};

struct cookie {
  const std::string *s;
  long at;
};

ssize_t cookie_read(void *c, char *p, size_t n) {
  cookie *k = (cookie *)c;
  long left = (long)k->s->size() - k->at;
  // Odd pieces, so that refills end inside tokens.
  long take = std::min<long>({(long)n, left, 3001});
  if (take <= 0) return 0;
  memcpy(p, k->s->data() + k->at, (size_t)take);
  k->at += take;
  return take;
}

int cookie_seek(void *c, off64_t *off, int whence) {
  cookie *k = (cookie *)c;
  long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? k->at : (long)k->s->size();
  if (base + *off < 0) return -1;
  k->at = base + *off;
  *off = k->at;
  return 0;
}

// A stream of kind holding s, given the buffer size buf, that nothing has
// read yet.  Ends the child on a failure of the set-up.
FILE *open_stream(kindof kind, const std::string &s, long buf) {
  FILE *fp = nullptr;
  if (kind == pipe_stream) {
    fp = piped(s);
  } else if (kind == memory_stream) {
    fp = fmemopen((void *)s.data(), s.size(), "r");
  } else if (kind == cookie_stream) {
    static cookie k;
    k = {&s, 0};
    fp = fopencookie(&k, "r", {cookie_read, nullptr, cookie_seek, nullptr});
  } else {
    FILE *t = tmpfile();
    if (t == nullptr) _exit(120);
    if (kind == file_stream) {
      if (fwrite(s.data(), 1, s.size(), t) != s.size() || fflush(t) != 0) _exit(121);
      int fd = dup(fileno(t));
      fclose(t);
      if (fd < 0 || lseek(fd, 0, SEEK_SET) != 0) _exit(122);
      fp = fdopen(fd, "r");
    } else {
      // The same file opened anew for update, written through the stream
      // that is then read.
      std::string name = "/proc/self/fd/" + std::to_string(fileno(t));
      fp = fopen(name.c_str(), "r+");
    }
  }
  if (fp == nullptr) _exit(123);
  if (buf >= 0) {
    static std::vector<char> space;
    space.assign((size_t)std::max(buf, 1L), 0);
    if (setvbuf(fp, buf ? space.data() : nullptr, buf ? _IOFBF : _IONBF, (size_t)buf) != 0)
      _exit(124);
  }
  if (kind == update_stream) {
    if (fwrite(s.data(), 1, s.size(), fp) != s.size() || fseek(fp, 0, SEEK_SET) != 0) _exit(125);
  }
  return fp;
}

// ---------------------------------------------------------------------------
// Steps and traces.

enum stepkind { vec_step, ivec_step, mat_step, getc_step, ungetc_step, scanf_step, fflush_step };

struct step {
  stepkind k;
  int a = 0, b = 0;  // sizes on entry, or the character of ungetc
};

uint64_t fnv(uint64_t h, const void *p, size_t n) {
  const unsigned char *b = (const unsigned char *)p;
  for (size_t i = 0; i < n; i++) h = (h ^ b[i]) * 0x100000001b3ull;
  return h;
}

// What is observed after a step; the fields that a known difference
// concerns can be left out of the comparison (see known).
struct view {
  bool offset = true, err = true;
};

const int sentinel = 4321;

// Run the steps on fp, printing a line after each: what the step gave, then
// ftell, the descriptor's offset (file streams), errno (set to the sentinel
// before the step), feof and ferror; at the end the next three getc.
void play(FILE *fp, kindof kind, const std::vector<step> &steps, view v) {
  for (const step &s : steps) {
    errno = sentinel;
    std::string got;
    char line[128];
    if (s.k == vec_step || s.k == ivec_step) {
      int n = s.a;
      void *p = s.k == vec_step ? (void *)fread_vec(fp, &n) : (void *)fread_ivec(fp, &n);
      size_t bytes = n > 0 ? (size_t)n * (s.k == vec_step ? 8 : 4) : 0;
      snprintf(line, sizeof line, "n=%d h=%016llx", n,
               (unsigned long long)fnv(0xcbf29ce484222325ull, p, bytes));
      myfree(p);
    } else if (s.k == mat_step) {
      int r = s.a, c = s.b;
      double **m = fread_mat(fp, &r, &c);
      uint64_t h = 0xcbf29ce484222325ull;
      if (m != nullptr) h = fnv(h, m[0], (size_t)r * c * 8);
      snprintf(line, sizeof line, "r=%d c=%d h=%016llx", r, c, (unsigned long long)h);
      free_mat(m);
    } else if (s.k == getc_step) {
      snprintf(line, sizeof line, "getc=%d", getc(fp));
    } else if (s.k == ungetc_step) {
      snprintf(line, sizeof line, "ungetc=%d", ungetc(s.a, fp));
    } else if (s.k == scanf_step) {
      int x = -1, got_n = fscanf(fp, "%d", &x);
      snprintf(line, sizeof line, "scanf=%d x=%d", got_n, x);
    } else {
      snprintf(line, sizeof line, "fflush=%d", fflush(fp));
    }
    int e = errno;
    long at = ftell(fp);
    long fd_at =
        kind == file_stream || kind == update_stream ? (long)lseek(fileno(fp), 0, SEEK_CUR) : -2;
    printf("%s ftell=%ld", line, at);
    if (v.offset) printf(" lseek=%ld", fd_at);
    if (v.err) printf(" errno=%d", e);
    printf(" eof=%d error=%d\n", feof(fp) != 0, ferror(fp) != 0);
  }
  int a = getc(fp), b = getc(fp), c = getc(fp);
  printf("next=%d %d %d\n", a, b, c);
}

struct scenario {
  const char *what;
  const std::string *in;
  std::vector<step> steps;
};

// One run: the trace of a child that plays the scenario on a stream of
// kind with buffer buf, in rounding mode, on the stdio path (stdio) or on
// the fast path with the SSE2 code (sse2) or the processor's best.
outcome run(const scenario &sc, kindof kind, long buf, int mode, int stdio, int sse2, view v) {
  return in_child([&] {
    stdiopath = stdio;
    sse2only = sse2;
    FILE *fp = open_stream(kind, *sc.in, buf);
    fesetround(mode);
    play(fp, kind, sc.steps, v);
    fesetround(FE_TONEAREST);
    fclose(fp);
  });
}

const int modes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
const char *mode_names[] = {"nearest", "upward", "downward", "toward zero"};

// Every run of the fast path against the stdio path's in the same mode, for
// the modes listed (indices into modes).
void agree(const scenario &sc, kindof kind, long buf, view v, std::vector<int> ms) {
  for (int m : ms) {
    outcome want = run(sc, kind, buf, modes[m], 1, 0, v);
    ASSERT_TRUE(want.status == 0 || want.status == 1) << want.status;
    for (int sse2 : {0, 1}) {
      outcome got = run(sc, kind, buf, modes[m], 0, sse2, v);
      EXPECT_EQ(got.status, want.status) << sc.what << ", " << kind_names[kind] << ", buffer "
                                         << buf << ", " << mode_names[m] << (sse2 ? ", SSE2" : "");
      EXPECT_EQ(got.out, want.out) << sc.what << ", " << kind_names[kind] << ", buffer " << buf
                                   << ", " << mode_names[m] << (sse2 ? ", SSE2" : "");
    }
  }
}

// ---------------------------------------------------------------------------
// The scenarios.

// The direct blocks: 64 KiB, and 256 KiB for calls of 16384 numbers or more.
const long blk = 1 << 16, big = 1 << 18;

const std::string &in_2047() {
  static const std::string s = vector_text(2047, 2047, false, 1, {}, "\n 7 tail\n");
  return s;
}

// The case of the known descriptor difference: the first number after the
// vector stands right after the last element's blank.
const std::string &in_ones() {
  static const std::string s = [] {
    std::string s = "2048\n";
    for (int k = 0; k < 2048; k++) s += "1.5 ";
    return s + "7";
  }();
  return s;
}

// 10000 numbers in blocks of 64 KiB, junk across the first two edges.
const std::string &in_10000() {
  static const std::string s =
      vector_text(10000, 10000, false, 2, edges_at({blk, 2 * blk}), "\n# end\n 7\n");
  return s;
}

// 600000 numbers in blocks of 256 KiB, junk across the first edges.
const std::string &in_600000() {
  static const std::string s =
      vector_text(600000, 600000, false, 3, edges_at({big, 2 * big, 8 * big}), "\n 7 8\n");
  return s;
}

// 100000 ints, junk across the 256 KiB edges.
const std::string &in_ints() {
  static const std::string s =
      vector_text(100000, 100000, true, 4, edges_at({big, 3 * big}, true), " 7\n");
  return s;
}

// A matrix of 300 x 700 as the writers lay it out.
const std::string &in_mat() {
  static const std::string s = [] {
    std::mt19937_64 rng(5);
    std::string s = "#!MAT:\n300 700\n";
    for (int r = 0; r < 300; r++) {
      s += "\n# row: " + std::to_string(r) + "\n";
      for (int c = 0; c < 700; c++) {
        std::string t = double_token(rng);
        s.append(14 - std::min<size_t>(14, t.size()), ' ').append(t).append(" ");
        if (c % 5 == 4 && c < 699) s += "\n";
      }
      s += "\n";
    }
    return s + "-5 x";
  }();
  return s;
}

// A vector, the caller's reads, a matrix, a flush and a vector of ints.
const std::string &in_mixed() {
  static const std::string s = [] {
    std::string s = vector_text(3000, 3000, false, 6, {}, " 42 -17 ");
    s += vector_text(2500, 2500, true, 7, {}, " ");
    std::string m = vector_text(50 * 100, 50 * 100, false, 8, {}, " 9\n");
    return s + "50 100" + m.substr(4);  // the count 5000 made the sizes 50 100
  }();
  return s;
}

// Inputs that end inside the vector: after a blank, inside a token, inside a
// comment.
const std::string &in_short(int k) {
  static const std::string s[] = {
      vector_text(5000, 4000, false, 9, {}, " "),
      vector_text(70000, 69999, false, 10, edges_at({big}), " 1.5e"),
      vector_text(3000, 2999, false, 11, {}, " # no line end"),
      vector_text(4000, 3000, true, 12, {}, "\n"),
  };
  return s[k];
}

const std::vector<scenario> &scenarios() {
  static const std::vector<scenario> all = {
      {"2047 numbers", &in_2047(), {{vec_step}, {getc_step}}},
      {"2048 numbers, then 7", &in_ones(), {{vec_step}, {ivec_step}}},
      {"10000 numbers, junk on the 64 KiB edges", &in_10000(), {{vec_step}, {getc_step}}},
      {"10000 numbers after a character pushed back",
       &in_10000(),
       {{getc_step}, {ungetc_step, '1'}, {vec_step}}},
      {"10000 numbers after a blank pushed back",
       &in_10000(),
       {{ungetc_step, ' '}, {vec_step, 10000}, {scanf_step}}},
      {"100000 ints, junk on the 256 KiB edges", &in_ints(), {{ivec_step}, {scanf_step}}},
      {"a matrix of 300 x 700", &in_mat(), {{mat_step}, {fflush_step}, {scanf_step}}},
      {"vec, getc, fscanf, fflush, ivec, fflush, mat",
       &in_mixed(),
       {{vec_step},
        {getc_step},
        {scanf_step},
        {fflush_step},
        {scanf_step},
        {ivec_step},
        {fflush_step},
        {getc_step},
        {mat_step, 50, 100}}},
      {"ends after a blank inside the vector", &in_short(0), {{vec_step}}},
      {"ends inside an exponent", &in_short(1), {{vec_step}}},
      {"ends inside a comment", &in_short(2), {{vec_step}}},
      {"ints end inside the vector", &in_short(3), {{ivec_step}}},
  };
  return all;
}

const scenario &long_scenario() {
  static const scenario s = {"600000 numbers, junk on the 256 KiB edges",
                             &in_600000(),
                             {{vec_step}, {getc_step}, {scanf_step}}};
  return s;
}

// Whether buf makes the stdio path read a byte or a few a system call (so
// that the megabytes of the largest inputs would take seconds).
bool tiny(long buf) { return buf >= 0 && buf <= 17; }

// Whether the scenario flushes the stream before a read of the library.
bool flushes(const scenario &sc) {
  bool flushed = false;
  for (const step &s : sc.steps) {
    if (flushed && s.k <= mat_step) return true;
    flushed = flushed || s.k == fflush_step;
  }
  return false;
}

// A family: every scenario on one kind of stream with a spread of buffers,
// each in the nearest mode and in one directed mode that moves with the
// scenario and the buffer, so that the spread meets all three; inputs of
// more than 200 KB only with buffers that are not tiny, and the 600000
// numbers only with the library's own buffer and the largest, and not under
// a sanitizer, where they would take most of a minute.
void family(kindof kind, std::vector<long> bufs) {
  int turn = 0;
  for (long buf : bufs) {
    for (const scenario &sc : scenarios()) {
      turn++;
      if (tiny(buf) && sc.in->size() > 200000) continue;
      agree(sc, kind, buf, view(), {0, 1 + turn % 3});
    }
    if ((buf == -1 || buf == 262144) && inputs(10) == 10)  // not under a sanitizer
      agree(long_scenario(), kind, buf, view(), {0, 1 + turn % 3});
  }
}

}  // namespace

TEST(longread, regular_files_agree_with_fscanf) {
  family(file_stream, {-1, 0, 1, 7, 16, 17, 4096, 65536, 262144});
}

TEST(longread, pipes_agree_with_fscanf) { family(pipe_stream, {-1, 0, 4096}); }

TEST(longread, update_streams_written_first_agree_with_fscanf) {
  family(update_stream, {-1, 0, 16, 65536});
}

TEST(longread, memory_streams_agree_with_fscanf) { family(memory_stream, {-1, 1, 17, 262144}); }

TEST(longread, cookie_streams_agree_with_fscanf) { family(cookie_stream, {-1, 0, 7, 4096}); }

// The descriptor's offset after a long read on a file stream that is
// unbuffered or holds 17 bytes or less, or that the caller flushed, where
// fscanf's own reads do not end on whole blocks of the file: 2048 times
// "1.5 " then 7 leave the descriptor at 8197 unbuffered, at 8199 with a
// buffer of 7 bytes and at 8198 with one of 17; after a flush, fscanf reads
// blocks of 4096 bytes from an odd offset.  Each case alone, every field
// compared, in the nearest mode.
TEST(longread, descriptor_offset_of_small_buffers_and_flushed_streams_agrees_with_fscanf) {
  for (kindof kind : {file_stream, update_stream}) {
    for (long buf : {0L, 1L, 7L, 16L, 17L})
      for (const scenario &sc : scenarios())
        if (sc.in->size() < 200000) agree(sc, kind, buf, view(), {0});
    for (const scenario &sc : scenarios())
      if (flushes(sc)) agree(sc, kind, -1, view(), {0});
  }
}

// errno after a successful long read from a memory or a cookie stream,
// which has no descriptor for the reader's probe to find.
TEST(longread, errno_of_streams_without_a_descriptor_agrees_with_fscanf) {
  for (kindof kind : {memory_stream, cookie_stream})
    for (long buf : {-1L, 7L})
      for (const scenario &sc : scenarios())
        if (sc.in->size() < 200000) agree(sc, kind, buf, view(), {0});
}

// errno after a token whose value is subnormal, which strtod reports as an
// underflow (ERANGE), in short reads and long ones alike; beside it, tokens
// that underflow to 0 or overflow, and ints out of range.
TEST(longread, errno_after_a_subnormal_token_agrees_with_fscanf) {
  struct {
    int n;
    const char *odd, *filler;
  } cases[] = {{3, "4.9406564584124654e-324", "1.5"},
               {3000, "2.2250738585072009e-308", "0.25"},
               {3, "1e-400", "1.5"},
               {3000, "1e-400", "0.25"},
               {3, "1e400", "1.5"},
               {3000, "-1e400", "0.25"},
               {3, "2147483648", "12"},
               {3000, "-99999999999", "12"}};
  for (auto &c : cases) {
    std::string in = std::to_string(c.n), what = std::string(c.odd) + " among " + in;
    for (int k = 0; k < c.n; k++) in.append(" ").append(k == c.n / 2 ? c.odd : c.filler);
    in += " 7\n";
    bool ints = strchr(c.filler, '.') == nullptr;
    scenario sc = {what.c_str(), &in, {{ints ? ivec_step : vec_step}}};
    agree(sc, file_stream, -1, view(), {0, 1});
  }
}
