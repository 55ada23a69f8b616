// The library from several threads at once: threads on their own streams
// get their own results, long tokens and words included; threads sharing
// one stream each read or write whole items, and every item arrives exactly
// once.  CI also runs this program under ThreadSanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "misc.h"

namespace {

const int threads = 4;

// Run f(t) on threads t = 0 .. threads - 1 at once and wait for them all.
template <class F>
void together(F f) {
  std::vector<std::thread> ts;
  for (int t = 0; t < threads; t++) ts.emplace_back(f, t);
  for (std::thread &t : ts) t.join();
}

// A digit string of len digits, longer than any fixed token buffer.
std::string long_token(int len) {
  std::string s(len, '0');
  s[0] = '1';
  return s;
}

// The tag of the next text item, "#!VEC:" or "#!MAT:", taken off the stream.
std::string tag(FILE *fp) {
  int c = getc(fp);
  while (c == ' ' || c == '\n') c = getc(fp);
  std::string s(1, (char)c);
  for (int i = 1; i < 6; i++) s += (char)getc(fp);
  return s;
}

}  // namespace

TEST(threads, each_on_its_own_streams) {
  std::atomic<int> failures{0};
  together([&](int t) {
    for (int round = 0; round < 20; round++) {
      FILE *fp = tmpfile();
      const int rows = 7, cols = 6, n = 13;
      double **m = misc::new_mat(rows, cols);
      for (int i = 0; i < rows * cols; i++) m[0][i] = t * 1000 + round + i / 8.0;
      double v[n];
      for (int i = 0; i < n; i++) v[i] = -t - i / 4.0;
      misc::fwrite_mat(fp, m, rows, cols);
      misc::fwrite_vec(fp, v, n);
      std::string word = std::string(300 + t, (char)('a' + t));  // a long word
      std::string token = long_token(200 + 50 * t);
      fprintf(fp, "3 %s w%d %d\n%s\n", word.c_str(), t, round, token.c_str());
      rewind(fp);

      int r = 0, c = 0, k = 0;
      double **back = misc::fread_lmat(fp, &r, &c);
      double *w = misc::fread_vec(fp, &k);
      int nw = 0;
      char **words = misc::fread_svec(fp, &nw);
      double big = misc::fread_d(fp);
      int ok = r == rows && c == cols && k == n && nw == 3 && big == strtod(token.c_str(), nullptr);
      for (int i = 0; ok && i < rows * cols; i++) ok = back[i / cols][i % cols] == m[0][i];
      for (int i = 0; ok && i < n; i++) ok = w[i] == v[i];
      ok = ok && words[0] == word && words[1] == std::string("w").append(std::to_string(t)) &&
           words[2] == std::to_string(round);
      if (!ok) failures++;
      for (int i = 0; i < 3; i++) misc::myfree(words[i]);
      misc::myfree(words);
      misc::myfree(w);
      misc::free_lmat(back, r);
      misc::free_mat(m);
      fclose(fp);
    }
  });
  EXPECT_EQ(failures, 0);
}

TEST(threads, long_tokens_on_their_own_streams) {
  std::atomic<int> failures{0};
  together([&](int t) {
    for (int round = 0; round < 50; round++) {
      FILE *fp = tmpfile();
      std::string token = long_token(100 + 37 * t + round);
      fprintf(fp, "%s %s", token.c_str(), token.c_str());
      rewind(fp);
      double want = strtod(token.c_str(), nullptr);
      int want_i = 0;
      sscanf(token.c_str(), "%d", &want_i);
      if (misc::fread_d(fp) != want || misc::fread_i(fp) != want_i) failures++;
      fclose(fp);
    }
  });
  EXPECT_EQ(failures, 0);
}

TEST(threads, sharing_a_stream_for_reading) {
  // Ints 0 .. count - 1, then vectors whose elements all name the vector.
  const int count = 20000, vectors = 2000, len = 7;
  FILE *fp = tmpfile();
  for (int i = 0; i < count; i++) misc::fwrite_i(fp, i);
  for (int k = 0; k < vectors; k++) {
    double v[len];
    for (double &x : v) x = k;
    misc::fwrite_vec(fp, v, len);
  }
  rewind(fp);

  // Each thread claims one read at a time until all are claimed, so every
  // read finds an item and none is left over.
  std::atomic<int> claimed{0};
  std::vector<int> seen[threads], names[threads];
  std::atomic<int> broken{0};
  together([&](int t) {
    while (claimed++ < count) seen[t].push_back(misc::fread_i(fp));
  });
  claimed = 0;
  together([&](int t) {
    while (claimed++ < vectors) {
      int n = len;
      double *v = misc::fread_vec(fp, &n);
      for (int i = 1; i < len; i++)
        if (v[i] != v[0]) broken++;
      names[t].push_back((int)v[0]);
      misc::myfree(v);
    }
  });
  EXPECT_EQ(misc::fskipjunk(fp), 0);
  EXPECT_EQ(getc(fp), EOF);
  fclose(fp);

  std::vector<int> all, vecs;
  for (int t = 0; t < threads; t++) {
    all.insert(all.end(), seen[t].begin(), seen[t].end());
    vecs.insert(vecs.end(), names[t].begin(), names[t].end());
  }
  std::sort(all.begin(), all.end());
  std::sort(vecs.begin(), vecs.end());
  ASSERT_EQ(all.size(), (size_t)count);
  for (int i = 0; i < count; i++) ASSERT_EQ(all[i], i);
  ASSERT_EQ(vecs.size(), (size_t)vectors);
  for (int k = 0; k < vectors; k++) ASSERT_EQ(vecs[k], k);
  EXPECT_EQ(broken, 0);
}

TEST(threads, sharing_a_stream_for_writing) {
  // Each thread writes its vectors, matrices and binary vectors onto one
  // text stream and one binary stream; every item is whole and appears once.
  const int items = 300, len = 12;
  FILE *text = tmpfile(), *bin = tmpfile();
  together([&](int t) {
    for (int j = 0; j < items; j++) {
      double v[len];
      for (int i = 0; i < len; i++) v[i] = t * 10000 + j + i / 16.0;
      const double *rows[2] = {v, v + len / 2};
      misc::fwrite_vec(text, v, len);
      misc::fwrite_mat(text, rows, 2, len / 2);
      misc::fwrite_bvec(bin, v, len);
    }
  });
  rewind(text);
  rewind(bin);

  std::vector<int> fromvec, frommat, frombin;
  int whole = 1;
  for (int k = 0; k < threads * items * 2; k++) {
    // A vector reader would take a matrix's row count for its count, so
    // the tag line tells which reader to use.
    double x[len];
    int n = 0, r = 0, cols = 0;
    if (tag(text) == "#!VEC:") {
      double *v = misc::fread_vec(text, &n);
      std::copy(v, v + n, x);
      misc::myfree(v);
      fromvec.push_back((int)x[0]);
    } else {
      double **m = misc::fread_mat(text, &r, &cols);
      n = r * cols;
      std::copy(m[0], m[0] + n, x);
      misc::free_mat(m);
      frommat.push_back((int)x[0]);
    }
    whole = whole && n == len;
    for (int i = 0; i < len && whole; i++) whole = x[i] == (int)x[0] + i / 16.0;
  }
  for (int k = 0; k < threads * items; k++) {
    int n = 0;
    double *v = misc::fread_bvec(bin, &n);
    whole = whole && n == len;
    for (int i = 0; i < len && whole; i++) whole = v[i] == (int)v[0] + i / 16.0;
    frombin.push_back((int)v[0]);
    misc::myfree(v);
  }
  EXPECT_TRUE(whole);
  for (std::vector<int> *got : {&fromvec, &frommat, &frombin}) {
    std::sort(got->begin(), got->end());
    ASSERT_EQ(got->size(), (size_t)(threads * items));
    for (int t = 0, k = 0; t < threads; t++)
      for (int j = 0; j < items; j++, k++) ASSERT_EQ((*got)[k], t * 10000 + j);
  }
  fclose(text);
  fclose(bin);
}
