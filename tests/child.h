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

#include "scan.h"
#include "stream.h"

// MISC_STDIO_PATH=1 in the environment runs a test program on the plain stdio
// inside of the scanner and the formatter.
static const int plain_inside = getenv("MISC_STDIO_PATH") ? (misc::detail::stdiopath = 1) : 0;

// MISC_SSE2_ONLY=1 runs it on the scanner's SSE2 code where the processor
// would take its AVX copy.
static const int sse2_only = getenv("MISC_SSE2_ONLY") ? (misc::detail::sse2only = 1) : 0;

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

// The kind of stream that text() makes, named by MISC_STREAM in the
// environment, so that the text tests run once more on streams whose
// buffer refills inside tokens, comments and words:
//   (unset)              a temporary file with the C library's own buffer;
//   buf1 ... buf16       the same with a buffer of that many bytes (setvbuf);
//   unbuf                the same unbuffered;
//   pipe                 a pipe that a writer process feeds in small chunks.
// On a pipe the position cannot be asked for: compare what remains (rest).
struct streamkind {
  int pipe = 0;
  int mode = -1;  // the buffering mode for setvbuf, -1 for the library's own
  size_t size = 0;
};

inline const streamkind &stream_kind() {
  static const streamkind k = [] {
    streamkind k;
    const char *name = getenv("MISC_STREAM");
    if (name == nullptr || *name == 0) return k;
    std::string n = name;
    if (n == "pipe") {
      k.pipe = 1;
    } else if (n == "unbuf") {
      k.mode = _IONBF;
    } else if (n.compare(0, 3, "buf") == 0 && atoi(n.c_str() + 3) > 0) {
      k.mode = _IOFBF;
      k.size = (size_t)atoi(n.c_str() + 3);
    } else {
      fprintf(stderr, "MISC_STREAM=%s: not a stream kind\n", name);
      abort();
    }
    return k;
  }();
  return k;
}

// Give a stream that nothing has read yet the buffer of the kind.  The
// buffers stay allocated to the end of the program, since a stream may
// outlive the test that made it.
inline void give_buffer(FILE *fp, const streamkind &k) {
  if (k.mode < 0) return;
  static std::vector<std::vector<char>> buffers;
  char *buf = nullptr;
  if (k.mode == _IOFBF) {
    buffers.emplace_back(k.size);
    buf = buffers.back().data();
  }
  if (setvbuf(fp, buf, k.mode, k.size) != 0) abort();
}

// The read end of a pipe into which a child process writes s: a few bytes
// at a time with short pauses at first, so that the reader meets the end
// of what has come inside tokens, then the rest in large pieces.  A writer
// whose reader has gone ends with the broken pipe.
inline FILE *piped(const std::string &s) {
  int fds[2];
  if (pipe(fds) != 0) abort();
  fflush(stdout);
  pid_t pid = fork();
  if (pid < 0) abort();
  if (pid == 0) {
    close(fds[0]);
    size_t at = 0;
    for (int k = 0; at < s.size(); k++) {
      size_t piece = at < 512 ? 1 + k % 5 : 4096;
      if (piece > s.size() - at) piece = s.size() - at;
      if (write(fds[1], s.data() + at, piece) != (ssize_t)piece) _exit(0);
      at += piece;
      if (at < 512) usleep(20);
    }
    _exit(0);
  }
  close(fds[1]);
  // Writers that have ended are collected as new ones start; the last few
  // go when the program ends.
  static std::vector<pid_t> writers;
  writers.push_back(pid);
  for (size_t k = 0; k < writers.size();)
    if (waitpid(writers[k], nullptr, WNOHANG) != 0)
      writers.erase(writers.begin() + k);
    else
      k++;
  FILE *fp = fdopen(fds[0], "r");
  if (fp == nullptr) abort();
  return fp;
}

// A stream that holds the bytes of s, of the kind that MISC_STREAM names,
// that nothing has read or written yet, so that it has no orientation.
inline FILE *fresh(const std::string &s) {
  const streamkind &k = stream_kind();
  if (k.pipe) return piped(s);
  FILE *fp = tmpfile();
  if (fp == nullptr) abort();
  fwrite(s.data(), 1, s.size(), fp);
  fflush(fp);
  int fd = dup(fileno(fp));
  fclose(fp);
  if (fd < 0 || lseek(fd, 0, SEEK_SET) != 0) abort();
  fp = fdopen(fd, "r");
  if (fp == nullptr) abort();
  give_buffer(fp, k);
  return fp;
}

// A stream that holds the bytes of s, positioned at its start, of the kind
// that MISC_STREAM names.
inline FILE *text(const std::string &s) {
  if (stream_kind().pipe || stream_kind().mode >= 0) return fresh(s);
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
