// Times one catalogue build of an engine folder through the library, as the program does it at
// start-up, and optionally tells the peak memory it took.
//
// Usage: rovanta-bench-scan ROOT [--build] [--rss] [--threads N]
//   default  a scan-only start of a Session (what `rovanta-cli list` does before printing)
//   --build  the program's own start: also makes script/random when missing and replaces
//            list.txt
//   --rss    also print the process's peak resident memory and the bytes of the catalogue
//   --threads N  N reader threads from the first file on, 0 for none (the walk judges every
//            file itself), in place of the program's own rule: the catalogue of one thread
//            is what every other run's is checked against
// Prints one line of key=value pairs; ns is the time from making the file system to the
// finished catalogue, and digest a hash of the catalogue (its paths and titles in order), by
// which two builds of one folder are told to have given the same.

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/session.h"
#include "generator/random_source.h"
#include "platform/native_file_system.h"

namespace {

long long NowNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// A field of /proc/self/status in bytes (the file gives kB).
long long StatusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') {
      return std::stoll(line.substr(n + 1)) * 1024;
    }
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace rovanta;
  if (argc < 2) {
    std::fprintf(stderr, "usage: rovanta-bench-scan ROOT [--build] [--rss] [--threads N]\n");
    return 2;
  }
  const std::string root = argv[1];
  bool build = false, rss = false;
  ScanOptions scan;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--build") == 0) {
      build = true;
    } else if (std::strcmp(argv[i], "--rss") == 0) {
      rss = true;
    } else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
      const long threads = std::strtol(argv[++i], nullptr, 10);
      scan.readers = threads <= 0 ? ReaderPolicy::Never()
                                  : ReaderPolicy::Always(static_cast<std::size_t>(threads));
    } else {
      std::fprintf(stderr, "rovanta-bench-scan: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  const long long rss_before = rss ? StatusBytes("VmRSS") : 0;

  MsvcRandom random;
  const long long start = NowNs();
  std::unique_ptr<FileSystem> fs = MakeNativeFileSystem();
  Session session(*fs, random);
  const StartReport report =
      session.Start({.program_folder = root,
                     .kind = build ? StartKind::kWrite : StartKind::kLookOnly,
                     .scan = scan});
  const long long ns = NowNs() - start;
  const std::size_t problems = report.scan.problems.size();
  const std::size_t write_errors = (report.output_folder_error.ok() ? 0 : 1) +
                                   (report.list_file_error.ok() ? 0 : 1) +
                                   (report.outcome == StartOutcome::kStarted ? 0 : 1);
  const Catalogue& catalogue = session.catalogue();

  // FNV-1a over every path and title, each closed by a NUL.
  unsigned long long digest = 14695981039346656037ull;
  for (const CatalogueEntry& entry : catalogue.entries) {
    for (const std::string* text : {&entry.path, &entry.title}) {
      for (char c : *text) digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211ull;
      digest *= 1099511628211ull;
    }
  }
  std::printf("scripts=%zu problems=%zu write_errors=%zu ns=%lld digest=%016llx readers=%zu",
              catalogue.entries.size(), problems, write_errors, ns, digest,
              report.scan.reader_threads);
  if (rss) {
    std::size_t bytes = 0;
    for (const CatalogueEntry& entry : catalogue.entries) {
      bytes += entry.path.size() + entry.title.size();
    }
    std::printf(" catalogue_bytes=%zu rss_before=%lld peak_rss=%lld", bytes, rss_before,
                StatusBytes("VmHWM"));
  }
  std::printf("\n");
  return write_errors == 0 ? 0 : 1;
}
