// Diagnostics and storage: exact message bytes, exit statuses, the zero-size
// warning, and the shapes and failures of mat and lmat storage, an lmat of
// more than 2 GB included.
#include <gtest/gtest.h>

#include <climits>

#include "child.h"
#include "misc.h"

using namespace misc;

TEST(diagnostics, error_prints_prefix_message_and_full_stop_then_exits_1) {
  outcome o = in_child([] {
    fputs("table", stdout);
    error("cant open %s", "a.ci");
  });
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "table\n#! Terminated: cant open a.ci.\n");
}

TEST(diagnostics, warning_prints_and_returns) {
  outcome o = in_child([] {
    warning("zero size in malloc");
    fputs("after", stdout);
  });
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "\n#! Warning: zero size in malloc. after");
}

TEST(diagnostics, dprintf_prints_bare_up_to_debugmode) {
  struct {
    int mode, level;
    const char *out;
  } cases[] = {{0, 1, ""}, {0, 0, "x=7"}, {0, -3, "x=7"}, {-1, 0, ""}, {2, 2, "x=7"}, {2, 3, ""}};
  for (auto c : cases) {
    outcome o = in_child([&] {
      debugmode = c.mode;
      misc::dprintf(c.level, "x=%d", 7);
    });
    EXPECT_EQ(o.out, c.out) << "debugmode " << c.mode << " level " << c.level;
  }
}

TEST(storage, myalloc_gives_zero_filled_storage) {
  unsigned char *p = (unsigned char *)myalloc(100);
  for (int i = 0; i < 100; i++) ASSERT_EQ(p[i], 0);
  myfree(p);
  myfree(nullptr);
}

TEST(storage, myalloc_of_zero_warns_and_gives_a_releasable_block) {
  outcome o = in_child([] {
    void *p = myalloc(0);
    if (p == nullptr) _exit(3);
    myfree(p);
  });
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "\n#! Warning: zero size in malloc. ");
}

TEST(storage, refused_requests_show_their_byte_count) {
  struct {
    const char *what;
    void (*call)();
    const char *msg;
  } cases[] = {
      {"myalloc -1", [] { myalloc(-1); }, "cant allocate memory size=-1"},
      {"myrealloc -5", [] { myrealloc(nullptr, -5); }, "cant reallocate memory size=-5"},
      {"new_mat -2 x 3", [] { new_mat(-2, 3); }, "cant allocate memory size=-48"},
      {"new_mat -2 x -3 (block fits, table does not)", [] { new_mat(-2, -3); },
       "cant allocate memory size=-16"},
      {"new_lmat 2 x -1", [] { new_lmat(2, -1); }, "cant allocate memory size=-8"},
      // Shapes whose byte count does not fit an int are refused, never wrapped:
      // 65536 x 65536 wraps to 0 elements in int arithmetic.
      {"new_mat 65536 x 65536", [] { new_mat(65536, 65536); },
       "cant allocate memory size=2147483647"},
      {"new_mat -65536 x 65536", [] { new_mat(-65536, 65536); },
       "cant allocate memory size=-2147483648"},
      // A mat is one block: 3.2 GB of it cannot be asked for.
      {"new_mat 20000 x 20000", [] { new_mat(20000, 20000); },
       "cant allocate memory size=2147483647"},
      // An lmat is refused only for its table or one of its rows, the table
      // first, each with its own byte count.
      {"new_lmat INT_MAX x 1 (the table)", [] { new_lmat(INT_MAX, 1); },
       "cant allocate memory size=2147483647"},
      {"new_lmat 2^28 x 1 (the table)", [] { new_lmat(1 << 28, 1); },
       "cant allocate memory size=2147483647"},
      {"new_lmat 1 x 2^28 (a row)", [] { new_lmat(1, 1 << 28); },
       "cant allocate memory size=2147483647"},
      {"new_lmat 3 x INT_MIN (a row)", [] { new_lmat(3, INT_MIN); },
       "cant allocate memory size=-2147483648"},
      {"new_lmat 2^28 x -1 (the table before a row)", [] { new_lmat(1 << 28, -1); },
       "cant allocate memory size=2147483647"},
      {"new_lmat -1 x 2^28 (the table before a row)", [] { new_lmat(-1, 1 << 28); },
       "cant allocate memory size=-8"},
      {"renew_mat 65536 x 65536", [] { renew_mat(nullptr, 65536, 65536); },
       "cant reallocate memory size=2147483647"},
      // A negative size is refused whatever the other: the block first
      // (rows * cols * 8), then the table (rows * 8), also when the shape has
      // no elements and the block asks for nothing.
      {"renew_mat -2 x 3", [] { renew_mat(nullptr, -2, 3); }, "cant reallocate memory size=-48"},
      {"renew_mat 2 x -3", [] { renew_mat(new_mat(2, 2), 2, -3); },
       "cant reallocate memory size=-48"},
      {"renew_mat -2 x -3 (block fits, table does not)", [] { renew_mat(new_mat(2, 2), -2, -3); },
       "cant reallocate memory size=-16"},
      {"renew_mat -5 x 0", [] { renew_mat(nullptr, -5, 0); }, "cant reallocate memory size=-40"},
      {"renew_mat -1 x 0 of a held mat", [] { renew_mat(new_mat(2, 2), -1, 0); },
       "cant reallocate memory size=-8"},
      {"renew_mat INT_MIN x 0", [] { renew_mat(nullptr, INT_MIN, 0); },
       "cant reallocate memory size=-2147483648"},
  };
  for (auto c : cases) {
    outcome o = in_child(c.call);
    EXPECT_EQ(o.status, 1) << c.what;
    EXPECT_EQ(o.out, fatal(c.msg)) << c.what;
  }
}

TEST(storage, empty_shapes_are_null_without_allocation_or_message) {
  int shapes[][2] = {{0, 5}, {3, 0}, {0, 0}, {0, -4}};
  for (auto s : shapes) {
    outcome o = in_child([&] {
      if (new_mat(s[0], s[1]) != nullptr || new_lmat(s[0], s[1]) != nullptr) _exit(3);
      free_mat(nullptr);
      free_lmat(nullptr, 3);
    });
    EXPECT_EQ(o.status, 0) << s[0] << " x " << s[1];
    EXPECT_EQ(o.out, "") << s[0] << " x " << s[1];
  }
}

TEST(storage, mat_rows_lie_in_one_zero_filled_block) {
  double **m = new_mat(2, 3);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m[1], m[0] + 3);
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 3; j++) EXPECT_EQ(m[i][j], 0.0);
  free_mat(m);
}

TEST(storage, renew_mat_keeps_the_elements_as_one_run) {
  double **m = new_mat(2, 3);
  for (int k = 0; k < 6; k++) m[k / 3][k % 3] = k + 1;
  m = renew_mat(m, 3, 2);
  ASSERT_NE(m, nullptr);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(m[i], m[0] + 2 * i);
    EXPECT_EQ(m[i][0], 2 * i + 1);
    EXPECT_EQ(m[i][1], 2 * i + 2);
  }
  m = renew_mat(m, 4, 2);  // grows: the old six stay in place
  EXPECT_EQ(m[2][1], 6.0);
  free_mat(m);
}

TEST(storage, renew_mat_to_an_empty_shape_gives_the_empty_mat) {
  EXPECT_EQ(renew_mat(new_mat(2, 2), 0, 7), nullptr);
  EXPECT_EQ(renew_mat(nullptr, 3, 0), nullptr);
  EXPECT_EQ(renew_mat(new_mat(2, 2), 0, -4), nullptr);  // a table of no rows asks for 0 bytes
  double **m = renew_mat(nullptr, 2, 2);                // from nothing, as a new mat
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m[1], m[0] + 2);
  free_mat(m);
}

TEST(storage, lmat_rows_are_separate_zero_filled_blocks) {
  double **m = new_lmat(3, 2);
  ASSERT_NE(m, nullptr);
  for (int i = 0; i < 3; i++) {
    ASSERT_NE(m[i], nullptr);
    EXPECT_EQ(m[i][0], 0.0);
    EXPECT_EQ(m[i][1], 0.0);
    m[i][1] = i;  // each row is writable on its own
  }
  free_lmat(m, 3);
  free_lmat((double **)myalloc(8), 0);  // a row count of 0 releases the table alone
}

TEST(storage, an_lmat_may_hold_more_than_the_int_range_in_all) {
  // 20000 rows of 160 KB: 3.2 GB in all, each allocation far inside the int
  // range.  Rows of that size come from fresh zero pages, so only the pages
  // that the test writes cost memory: two of each row, about 160 MB.  Under
  // the sanitizers it runs as it is (their allocator maps rows of that size
  // fresh too, and their bookkeeping brings it to about 0.7 GB).
  const int rows = 20000, cols = 20000;
  double **m = new_lmat(rows, cols);
  ASSERT_NE(m, nullptr);
  for (int i = 0; i < rows; i++) {
    m[i][0] = i;
    m[i][cols - 1] = -i;
  }
  // Every row is its own storage: what went into one is not in another, and
  // what was not written is still 0.
  int wrong = 0;
  for (int i = 0; i < rows; i++)
    wrong += m[i][0] != i || m[i][cols - 1] != -i || m[i][1] != 0 || m[i][cols / 2] != 0;
  EXPECT_EQ(wrong, 0);
  free_lmat(m, rows);
}
