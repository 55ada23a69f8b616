// Strings and file names: equality, suffixes, the extension rule as the
// three routines that use it see it, and openfp's name and failures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "child.h"
#include "misc.h"

using namespace misc;

TEST(strings, streq_and_chkext) {
  EXPECT_EQ(streq("", ""), 1);
  EXPECT_EQ(streq("a", "ab"), 0);
  EXPECT_EQ(streq("ab", "a"), 0);
  EXPECT_EQ(streq("-v", "-V"), 0);
  EXPECT_EQ(streq("-v", "-v"), 1);

  EXPECT_EQ(chkext("data.ci", ".ci"), 1);
  EXPECT_EQ(chkext("ci", ".ci"), 0);
  EXPECT_EQ(chkext("DATA.CI", ".ci"), 0);
  EXPECT_EQ(chkext("anything", ""), 1);
  EXPECT_EQ(chkext("", ""), 1);
  EXPECT_EQ(chkext("x.ci", "x.ci"), 1);
}

TEST(strings, mstrcat_joins_into_a_new_string) {
  char *s = mstrcat("run", ".ci");
  EXPECT_STREQ(s, "run.ci");
  myfree(s);
  s = mstrcat("", "");
  EXPECT_STREQ(s, "");
  myfree(s);
}

// name, has an extension of its own, rmvaxt, the name openfp opens with ".ci"
static const struct {
  const char *name;
  int own;
  const char *stem, *opened;
} names[] = {
    {"data", 0, "data", "data.ci"},
    {"data.ci", 1, "data", "data.ci"},
    {"data.txt", 1, "data", "data.txt"},
    {"run1.out.ci", 1, "run1.out", "run1.out.ci"},
    {"x.1", 1, "x", "x.1"},
    {"data.", 1, "data", "data."},
    {"data.c_i", 0, "data.c_i", "data.c_i.ci"},
    {".ci", 0, ".ci", ".ci.ci"},
    {"dir/.ci", 0, "dir/.ci", "dir/.ci.ci"},
    {"a..ci", 0, "a..ci", "a..ci.ci"},
    {"dir.old/data", 0, "dir.old/data", "dir.old/data.ci"},
    {"", 0, "", ".ci"},
    {"run.ci-old", 0, "run.ci-old", "run.ci-old.ci"},
    {"a.b\\c", 0, "a.b\\c", "a.b\\c.ci"},
    {"d\xc3\xa9.ci", 1, "d\xc3\xa9", "d\xc3\xa9.ci"},
    {"x.\xc3\xa9", 0, "x.\xc3\xa9", "x.\xc3\xa9.ci"},
};

TEST(names, extension_rule) {
  for (auto c : names) {
    EXPECT_EQ(chkaxt(c.name), c.own) << '"' << c.name << '"';
    char *stem = rmvaxt(c.name);
    EXPECT_STREQ(stem, c.stem) << '"' << c.name << '"';
    myfree(stem);
  }
}

// openfp names the file it tried in its message, so an empty directory shows
// which name each input leads to.
TEST(names, openfp_reports_the_name_it_tried) {
  char dir[] = "/tmp/names-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  for (auto c : names) {
    outcome o = in_child([&] {
      if (chdir(dir) != 0) _exit(3);
      openfp(c.name, ".ci", "r", nullptr);
    });
    EXPECT_EQ(o.status, 1) << '"' << c.name << '"';
    EXPECT_EQ(o.out, fatal(std::string("cant open ") + c.opened)) << '"' << c.name << '"';
  }
  rmdir(dir);
}

TEST(names, openfp_hands_over_the_opened_name) {
  char dir[] = "/tmp/names-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string path = std::string(dir) + "/run";
  FILE *f = fopen((path + ".ci").c_str(), "w");
  fputs("42", f);
  fclose(f);

  char *opened = nullptr;
  FILE *fp = openfp(path.c_str(), ".ci", "r", &opened);
  ASSERT_NE(fp, nullptr);
  EXPECT_EQ(opened, path + ".ci");
  EXPECT_EQ(fread_i(fp), 42);
  fclose(fp);
  myfree(opened);

  fp = openfp((path + ".ci").c_str(), ".txt", "r", nullptr);  // own extension: unchanged
  EXPECT_EQ(fread_i(fp), 42);
  fclose(fp);

  unlink((path + ".ci").c_str());
  rmdir(dir);
}
