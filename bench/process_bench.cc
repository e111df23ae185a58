// Times a whole process as a player's stopwatch would, from its start to its end, and tells
// the most memory it held: what the in-process timings leave out (loading the program, its
// C library's start, the end of the process) is part of what a start costs.
//
// Usage: rovanta-bench-process --out FILE --err FILE -- COMMAND [ARGS...]
//   --out FILE, --err FILE  where the command's standard output and error go (a file: under
//               Wine every write to /dev/null, a device, costs a trip to the Wine server)
// Prints one line, "ns=... peak_rss=... status=...": the time from just before the fork to
// the end of the wait, the peak resident memory of the command (of its largest process, in
// bytes, as the system counts it for the children waited for) and its exit status. Exit
// status 1 when the command could not be run or did not end with 0.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

long long NowNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

int Usage() {
  std::fprintf(stderr, "usage: rovanta-bench-process --out FILE --err FILE -- COMMAND [ARGS...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out, err;
  int i = 1;
  for (; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) {
      ++i;
      break;
    }
    if (i + 1 >= argc) return Usage();
    if (std::strcmp(argv[i], "--out") == 0) {
      out = argv[++i];
    } else if (std::strcmp(argv[i], "--err") == 0) {
      err = argv[++i];
    } else {
      return Usage();
    }
  }
  if (i >= argc || out.empty() || err.empty()) return Usage();
  // Opened before the clock starts: the files are the bench's, not the command's work.
  const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  const int in_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (out_fd < 0 || err_fd < 0 || in_fd < 0) {
    std::perror("rovanta-bench-process");
    return 1;
  }
  const long long start = NowNs();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("rovanta-bench-process: fork");
    return 1;
  }
  if (child == 0) {
    dup2(in_fd, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    execvp(argv[i], argv + i);
    std::perror(argv[i]);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) {
    std::perror("rovanta-bench-process: wait4");
    return 1;
  }
  const long long ns = NowNs() - start;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // ru_maxrss is in kilobytes on Linux.
  std::printf("ns=%lld peak_rss=%lld status=%d\n", ns,
              static_cast<long long>(usage.ru_maxrss) * 1024, code);
  return code == 0 ? 0 : 1;
}
