// child.h - run a piece of code in a child process and collect what it
// printed on standard output and how it ended.
//
// The library's fatal paths print on standard output and end the process,
// so tests of them run the code in a fork and compare the bytes and status.
#ifndef TESTS_CHILD_H
#define TESTS_CHILD_H

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core.h"

// MISC_PLAINIO=1 in the environment runs a test program on the plain stdio
// inside of the scanner and the formatter.
static const int plain_inside = getenv("MISC_PLAINIO") ? (misc::plainio = 1) : 0;

struct outcome {
  int status;       // exit status, or 128 + signal number
  std::string out;  // everything written on standard output
};

inline outcome collect(pid_t pid, int fd) {
  outcome o;
  char buf[65536];
  ssize_t got;
  while ((got = read(fd, buf, sizeof buf)) > 0) o.out.append(buf, got);
  close(fd);
  int st = 0;
  waitpid(pid, &st, 0);
  o.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return o;
}

// Run f in a child whose standard output is captured; a child in which f
// returns ends with status 0.
template <class F>
outcome in_child(F f) {
  int fds[2];
  if (pipe(fds) != 0) abort();
  fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], 1);
    close(fds[1]);
    f();
    fflush(stdout);
    _exit(0);
  }
  close(fds[1]);
  return collect(pid, fds[0]);
}

// Run a program with arguments in directory dir, capturing standard output.
// With MISC_VALGRIND=1 in the environment the program runs under valgrind's
// memcheck, and any invalid read or write makes its status 99.
inline outcome run_program(const std::string &prog, const std::vector<std::string> &args,
                           const std::string &dir = ".") {
  return in_child([&] {
    if (chdir(dir.c_str()) != 0) _exit(126);
    std::vector<std::string> words;
    if (getenv("MISC_VALGRIND"))
      words = {"valgrind", "--error-exitcode=99", "--leak-check=no", "-q"};
    words.push_back(prog);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  });
}

// A fatal message as the diagnostics print it.
inline std::string fatal(const std::string &msg) { return "\n#! Terminated: " + msg + ".\n"; }

// A stream that holds the bytes of s, positioned at its start.
inline FILE *text(const std::string &s) {
  FILE *fp = tmpfile();
  if (fp == nullptr) abort();
  fwrite(s.data(), 1, s.size(), fp);
  rewind(fp);
  return fp;
}

// The bytes left in fp from its current position on.
inline std::string rest(FILE *fp) {
  std::string s;
  int c;
  while ((c = getc(fp)) != EOF) s += (char)c;
  return s;
}

#endif
