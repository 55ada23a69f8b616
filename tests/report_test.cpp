// The report tool end to end: the built program runs on small result files
// and its whole output and exit status are compared.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "child.h"

// A fresh directory holding the bundled example and the files a test adds.
struct tool : testing::Test {
  // Path of the directory, empty until mkdtemp has succeeded. A test reaches its files through put
  // or by passing dir to run, so the names on the tool's command line can stay relative.
  std::string dir;

  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/report-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    std::ifstream in(EXAMPLES "/example.ci");
    // The stream buffer iterator copies every byte, white space included; if the bundled example
    // cannot be opened, the copy is simply empty.
    put("example.ci", std::string(std::istreambuf_iterator<char>(in), {}));
  }
  // The "!" uses the result of system, since a bare cast to void does not silence the
  // unused-result warning of some compilers.
  void TearDown() override { (void)!system(("rm -rf " + dir).c_str()); }

  void put(const std::string &name, const std::string &body) {
    std::ofstream(dir + "/" + name) << body;
  }
  // Run the tool, and its plain stdio build too, which must print the same.
  // Under valgrind (MISC_VALGRIND) only the tool runs: memcheck looks at the
  // program that ships, and the two builds' agreement is checked without it.
  outcome run(const std::vector<std::string> &args) {
    outcome fast = run_program(REPORT_BIN, args, dir);
    if (getenv("MISC_VALGRIND")) return fast;
    outcome plain = run_program(REPORT_STDIO_BIN, args, dir);
    EXPECT_EQ(fast.out, plain.out) << testing::PrintToString(args);
    EXPECT_EQ(fast.status, plain.status) << testing::PrintToString(args);
    return fast;
  }
};

// The result file of 1 item and 1 column level, with the six values 1 to 6.
static const char one_by_one[] = "1 0\n1 5\n1 0.25\n1 1 1\n1 1 2\n1 1 3\n1 1 4\n1 1 5\n1 1 6\n";

// A column level takes 7 characters, so the rule above two levels is 14 wide: 5 dashes, " au ", 5
// dashes. Lines begin with their newline instead of ending with it, and one last newline closes
// the table.
static const char example_plain[] =
    "\n# reading example.ci"
    "\n#                 ----- au ----- |----- np -----"
    "\n# rank item    obs  0.500  1.000 |  0.500  1.000"
    "\n#    1    2   12.5   95.2   88.4 |   90.0   85.5"
    "\n#    2    1   -3.0    4.8   11.6 |   10.0   14.5"
    "\n";

// With -v the se and ei cells add 5 characters each, 17 for a level; two levels make 34, which is
// 15 dashes, the name between blanks and 15 dashes.
static const char example_verbose[] =
    "\n# reading example.ci"
    "\n#                 --------------- au --------------- |--------------- np ---------------"
    "\n# rank item    obs  0.500   se   ei  1.000   se   ei |  0.500   se   ei  1.000   se   ei"
    "\n#    1    2   12.5   95.2  0.4  1.2   88.4  0.7  0.9 |   90.0  0.3  1.0   85.5  0.5  1.3"
    "\n#    2    1   -3.0    4.8  0.1  2.5   11.6  0.6  1.1 |   10.0  0.2  2.2   14.5  0.4  0.8"
    "\n";

TEST_F(tool, worked_example_in_every_form) {
  struct {
    std::vector<std::string> args;
    // A std::string, because one case joins two tables.
    std::string out;
  } cases[] = {
      {{"example"}, example_plain},
      {{"example.ci"}, example_plain},
      {{"-v", "example"}, example_verbose},
      {{"--no_au", "example"},
       "\n# reading example.ci"
       "\n#                  |----- np -----"
       "\n# rank item    obs |  0.500  1.000"
       "\n#    1    2   12.5 |   90.0   85.5"
       "\n#    2    1   -3.0 |   10.0   14.5"
       "\n"},
      {{"example", "--no_np"},
       "\n# reading example.ci"
       "\n#                 ----- au ----- |"
       "\n# rank item    obs  0.500  1.000 |"
       "\n#    1    2   12.5   95.2   88.4 |"
       "\n#    2    1   -3.0    4.8   11.6 |"
       "\n"},
      {{"--no_au", "--no_np", "-v", "example"},
       "\n# reading example.ci"
       "\n#                  |"
       "\n# rank item    obs |"
       "\n#    1    2   12.5 |"
       "\n#    2    1   -3.0 |"
       "\n"},
      {{"-v", "--no_np", "example"},
       "\n# reading example.ci"
       "\n#                 --------------- au --------------- |"
       "\n# rank item    obs  0.500   se   ei  1.000   se   ei |"
       "\n#    1    2   12.5   95.2  0.4  1.2   88.4  0.7  0.9 |"
       "\n#    2    1   -3.0    4.8  0.1  2.5   11.6  0.6  1.1 |"
       "\n"},
      // Options apply to every file wherever they stand; -d is consumed with
      // its number, even a negative one.
      {{"example", "example.ci", "-v"}, std::string(example_verbose) + example_verbose},
      {{"-d", "-1", "example"}, example_plain},
      {{"-d", "2abc", "-d", " +3", "example"}, example_plain},
  };
  for (auto &c : cases) {
    outcome o = run(c.args);
    EXPECT_EQ(o.status, 0) << testing::PrintToString(c.args);
    EXPECT_EQ(o.out, c.out) << testing::PrintToString(c.args);
  }
}

TEST_F(tool, command_line_without_files) {
  outcome o = run({});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "\n#! Warning: zero size in malloc. ");
  // Options alone name no file either, yet the warning of the empty command line does not appear.
  o = run({"-v", "--no_au", "-d", "3"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "");
}

TEST_F(tool, command_line_faults_end_the_run_before_any_file) {
  // The number of -d may be missing, not a number or empty, and options must match in full and in
  // case. Text after a leading number is no fault: the worked example accepts "2abc".
  std::vector<std::string> faults[] = {
      {"example", "-d"}, {"example", "-d", "x"}, {"-d", ""},  {"example", "-"},
      {"-V", "example"}, {"-dd", "example"},     {"--no-au"}, {"example", "--no_np", "-vv"},
  };
  for (auto &args : faults) {
    outcome o = run(args);
    EXPECT_EQ(o.status, 1) << testing::PrintToString(args);
    // The whole output is compared, so a table printed for "example" before the bad argument was
    // noticed would fail here.
    EXPECT_EQ(o.out, fatal("error in command line")) << testing::PrintToString(args);
  }
}

TEST_F(tool, names_take_the_default_extension_unless_they_have_their_own) {
  struct {
    std::vector<std::string> args;
    const char *tried;
  } cases[] = {
      {{"run"}, "run.ci"},
      {{"run.txt"}, "run.txt"},
      {{"a.b/run"}, "a.b/run.ci"},
      {{"run.ci-old"}, "run.ci-old.ci"},
      {{""}, ".ci"},
      {{"-d", "5", "run"}, "run.ci"},
  };
  for (auto &c : cases) {
    // None of these files exists, so the message shows the name that was tried. No "# reading"
    // line comes before it: that line appears only for a file that could be opened.
    outcome o = run(c.args);
    EXPECT_EQ(o.status, 1) << c.tried;
    EXPECT_EQ(o.out, fatal(std::string("cant open ") + c.tried)) << c.tried;
  }
}

TEST_F(tool, one_column_level) {
  put("one.ci", one_by_one);
  // Without -v only the first and the fourth of the six matrices show, here 1.0 and 4.0.
  outcome o = run({"one"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out,
            "\n# reading one.ci"
            "\n#                 - au -- |- np --"
            "\n# rank item    obs  0.250 |  0.250"
            "\n#    1    1    5.0    1.0 |    4.0"
            "\n");
  // With -v all six show in file order: au, its se and ei, then np, its se and ei. The 13 dashes
  // of a 17 character rule split into 6 and 7.
  o = run({"-v", "one"});
  EXPECT_EQ(o.out,
            "\n# reading one.ci"
            "\n#                 ------ au ------- |------ np -------"
            "\n# rank item    obs  0.250   se   ei |  0.250   se   ei"
            "\n#    1    1    5.0    1.0  2.0  3.0 |    4.0  5.0  6.0"
            "\n");
}

TEST_F(tool, empty_objects) {
  // Column levels empty, matrices of m rows and 0 columns.
  put("nocols.ci", "2 1 0\n2 1 2\n0\n2 0\n2 0\n2 0\n2 0\n2 0\n2 0\n");
  // The order "1 0" prints as items 2 and 1, one higher than stored, while the observations 1 and
  // 2 stay in file order: they belong to ranks, not to item numbers.
  outcome o = run({"nocols"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out,
            "\n# reading nocols.ci"
            "\n#                  au  | np "
            "\n# rank item    obs |"
            "\n#    1    2    1.0 |"
            "\n#    2    1    2.0 |"
            "\n");
  // All nine empty; a negative count behaves as 0.
  put("empty.ci", "0\n-3\n0\n0 0\n0 0\n3 0\n0 4\n0 0\n0 0\n");
  o = run({"-v", "empty"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out,
            "\n# reading empty.ci"
            "\n#                  au  | np "
            "\n# rank item    obs |"
            "\n");
  put("negative.ci", "0\n0\n-2\n0 0\n0 0\n0 0\n0 0\n0 0\n0 0\n");
  o = run({"negative"});
  EXPECT_EQ(o.out,
            "\n# reading negative.ci"
            "\n#                  au  | np "
            "\n# rank item    obs |"
            "\n");
}

TEST_F(tool, values_are_laid_out_unchecked) {
  // Item -1 prints as 0, wide numbers widen their cells, and what follows the
  // ninth object is never read.
  put("wide.ci",
      "1 -1\n1 123456.75\n1 -1000.5\n1 1 1e7\n1 1 123.45\n1 1 0\n1 1 -5\n1 1 0\n1 1 0\n"
      "garbage that is never read");
  // Item -1 plus one gives 0. The level -1000.5 gets three decimals and outgrows its cell, but the
  // rule above keeps its 17 characters, so the columns no longer line up.
  outcome o = run({"-v", "wide"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out,
            "\n# reading wide.ci"
            "\n#                 ------ au ------- |------ np -------"
            "\n# rank item    obs -1000.500   se   ei | -1000.500   se   ei"
            "\n#    1    0 123456.8 10000000.0 123.5  0.0 |   -5.0  0.0  0.0"
            "\n");
}

TEST_F(tool, a_fault_in_a_later_file_keeps_the_earlier_tables) {
  put("short.ci", "2 1 0\n2 1 2\n1 0.5\n2 1 1 2\n2 1\n");
  struct {
    const char *file;
    std::string body, msg;
  } cases[] = {
      {"short", "2 1 0\n2 1 2\n1 0.5\n2 1 1 2\n2 1 3 4\n2 1\n", "cant read double"},
      {"obs", "2 1 0\n3 1 2 3\n", "size mismatch in vec"},
      {"rows", "2 1 0\n2 1 2\n1 0.5\n3 1\n", "size of rows mismatch in mat"},
      {"cols", "2 1 0\n2 1 2\n1 0.5\n2 2\n", "size of columns mismatch in mat"},
      {"item", "2 1 x\n", "cant read int"},
      {"huge", "1 0\n1 0\n268435456 1 2 3\n", "cant allocate memory size=2147483647"},
  };
  // In "huge", 268435456 doubles of 8 bytes need 2147483648 bytes, one more than the largest
  // 32-bit int, and the message gives the size as 2147483647.
  for (auto &c : cases) {
    put(std::string(c.file) + ".ci", c.body);
    // The faulty file stands between two good ones: the first table must survive, and the second
    // "example" must never be reached.
    outcome o = run({"example", c.file, "example"});
    EXPECT_EQ(o.status, 1) << c.file;
    EXPECT_EQ(o.out, example_plain + std::string("\n# reading ") + c.file + ".ci" + fatal(c.msg))
        << c.file;
  }
}

// The readers take m or n from a later object when an earlier one is empty;
// such a file lacks entries that the table shows, and is refused.
TEST_F(tool, files_missing_entries_the_table_shows_are_refused) {
  // In "noorder" the observations bring the 2 rows that the empty order lacks; in "lateorder" only
  // the second matrix does. The column levels are treated alike, with the 2 columns coming from
  // the first or the third matrix.
  struct {
    const char *file, *body, *msg;
  } cases[] = {
      {"noorder", "0\n2 1 2\n0\n2 0\n2 0\n2 0\n2 0\n2 0\n2 0\n", "empty item order"},
      {"lateorder", "0\n0\n1 0.5\n0 1\n2 1 1 2\n2 1 1 2\n2 1 1 2\n2 1 1 2\n2 1 1 2\n",
       "empty item order"},
      {"nolevels", "1 0\n1 1\n0\n1 2 1 2\n1 2 1 2\n1 2 1 2\n1 2 1 2\n1 2 1 2\n1 2 1 2\n",
       "empty column levels"},
      {"latelevels", "1 0\n1 1\n0\n1 0\n1 0\n1 2 1 2\n1 2 1 2\n1 2 1 2\n1 2 1 2\n",
       "empty column levels"},
  };
  for (auto &c : cases) {
    put(std::string(c.file) + ".ci", c.body);
    outcome o = run({c.file});
    EXPECT_EQ(o.status, 1) << c.file;
    // The refusal directly follows the "# reading" line, so no part of the table is printed first.
    EXPECT_EQ(o.out, std::string("\n# reading ") + c.file + ".ci" + fatal(c.msg)) << c.file;
  }
}

// Output that does not reach its destination fails the run, and only then.
TEST_F(tool, output_that_cannot_be_written_fails_the_run) {
  for (const char *bin : {REPORT_BIN, REPORT_STDIO_BIN})
    for (const char *sink : {"/dev/full", "/dev/null"}) {
      outcome o = in_child([&] {
        int fd = open(sink, O_WRONLY);
        if (fd < 0 || dup2(fd, 1) < 0 || chdir(dir.c_str()) != 0) _exit(126);
        execl(bin, bin, "example", (char *)nullptr);
        _exit(127);
      });
      EXPECT_EQ(o.status, sink[5] == 'f' ? 1 : 0) << bin << " > " << sink;
    }
}
