// Times the program's own start on an engine folder three ways: with no cache, with a warm
// cache and nothing changed, and with a warm cache and a share of the candidates changed
// (their times set to now, so that each of them is read again), as a second start of the
// dialog meets them.
//
// Usage: rovanta-bench-cache ROOT [--runs N] [--changed PERCENT]
//        rovanta-bench-cache ROOT --once none|cached --cache-folder DIR
//   --runs N         starts timed per way (default 7); the median is printed
//   --changed P      the share of the candidates changed before each start of the third
//                    way, in percent (default 1)
//   --once WAY       one start and no pause, for timing turn about with other programs: with
//                    no cache, or with the cache kept in DIR (a start before it wrote it);
//                    prints its line and nothing else
// Every start timed comes 2.1 s after the one before (past the cache's racy window, which the
// changed files must be past to be read for their change alone), so the ways wait alike.
// Prints one line per way: its name, the median ns, the scripts, the candidates judged by
// the cache unopened, and the catalogue's digest, which must be the same for all three.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/session.h"
#include "generator/random_source.h"
#include "platform/native_file_system.h"
#include "platform/process.h"

namespace {

using namespace rovanta;

long long NowNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

struct Timed {
  long long ns = 0;
  std::size_t scripts = 0, trusted = 0, candidates = 0;
  unsigned long long digest = 0;
  bool written = false;
};

Timed StartOnce(FileSystem& fs, const std::string& root, const std::string& cache_folder) {
  MsvcRandom random;
  Session session(fs, random);
  StartRequest request{.program_folder = root};
  request.cache_folder = cache_folder;
  const long long start = NowNs();
  const StartReport report = session.Start(request);
  Timed timed;
  timed.ns = NowNs() - start;
  timed.scripts = session.catalogue().entries.size();
  timed.trusted = report.cache.trusted;
  timed.candidates = report.scan.candidates_seen;
  timed.written = report.cache.written;
  unsigned long long digest = 14695981039346656037ull;
  for (const CatalogueEntry& entry : session.catalogue().entries) {
    for (const std::string* text : {&entry.path, &entry.title}) {
      for (char c : *text) digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211ull;
      digest *= 1099511628211ull;
    }
  }
  timed.digest = digest;
  return timed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: rovanta-bench-cache ROOT [--runs N] [--changed PERCENT]\n");
    return 2;
  }
  const std::string root = argv[1];
  int runs = 7;
  double percent = 1.0;
  std::string once;
  std::string once_cache;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--changed") == 0 && i + 1 < argc) {
      percent = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "--once") == 0 && i + 1 < argc) {
      once = argv[++i];
    } else if (std::strcmp(argv[i], "--cache-folder") == 0 && i + 1 < argc) {
      once_cache = argv[++i];
    } else {
      std::fprintf(stderr, "rovanta-bench-cache: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  std::unique_ptr<FileSystem> fs = MakeNativeFileSystem();
  if (!once.empty()) {
    if ((once != "none" && once != "cached") || (once == "cached" && once_cache.empty())) {
      std::fprintf(stderr,
                   "rovanta-bench-cache: --once takes none, or cached with --cache-folder\n");
      return 2;
    }
    const Timed t = StartOnce(*fs, root, once == "cached" ? once_cache : "");
    std::printf("%s ns=%lld scripts=%zu candidates=%zu trusted=%zu digest=%016llx\n", once.c_str(),
                t.ns, t.scripts, t.candidates, t.trusted, t.digest);
    return 0;
  }

  char pattern[] = "/tmp/rovanta-bench-cache-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::string cache_folder = std::string(pattern) + "/rovanta";

  // The candidates, every so many of which are changed before each start of the third way.
  std::vector<std::string> candidates;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root + "/script")) {
    const std::string path = entry.path().string();
    if (entry.is_regular_file() && (path.ends_with(".txt") || path.ends_with(".c"))) {
      candidates.push_back(path);
    }
  }
  std::sort(candidates.begin(), candidates.end());
  const std::size_t every =
      percent <= 0 ? candidates.size() + 1 : std::max<std::size_t>(1, 100.0 / percent);

  auto median = [](std::vector<Timed> timed) {
    std::sort(timed.begin(), timed.end(),
              [](const Timed& a, const Timed& b) { return a.ns < b.ns; });
    return timed[timed.size() / 2];
  };
  auto report = [](const char* way, const Timed& t, std::size_t changed) {
    std::printf("%s ns=%lld scripts=%zu candidates=%zu trusted=%zu changed=%zu digest=%016llx\n",
                way, t.ns, t.scripts, t.candidates, t.trusted, changed, t.digest);
  };

  std::vector<Timed> none, warm, changed;
  // The racy window: files written within it of the cache's time are read again. A folder
  // just made is past it by the first start with the cache, which writes the cache.
  struct timespec pause = {2, 100000000};
  // Every start timed comes after the same pause, so that the ways differ only in what they
  // read (an idle pause alone costs the next start its warm processor caches).
  for (int i = 0; i < runs; ++i) {
    nanosleep(&pause, nullptr);
    none.push_back(StartOnce(*fs, root, ""));
  }
  nanosleep(&pause, nullptr);
  const Timed first = StartOnce(*fs, root, cache_folder);
  if (!first.written) std::fprintf(stderr, "rovanta-bench-cache: the cache was not written\n");
  for (int i = 0; i < runs; ++i) {
    nanosleep(&pause, nullptr);
    warm.push_back(StartOnce(*fs, root, cache_folder));
  }
  std::size_t touched = 0;
  for (int i = 0; i < runs; ++i) {
    touched = 0;
    for (std::size_t c = static_cast<std::size_t>(i) % every; c < candidates.size(); c += every) {
      utimensat(AT_FDCWD, candidates[c].c_str(), nullptr, 0);
      ++touched;
    }
    // Past the racy window, as a player's edits are by the next start: the files changed are
    // read again for what changed, not for being new.
    nanosleep(&pause, nullptr);
    changed.push_back(StartOnce(*fs, root, cache_folder));
  }
  report("no-cache", median(none), 0);
  report("first-with-cache", first, 0);
  report("warm-unchanged", median(warm), 0);
  report("warm-changed", median(changed), touched);
  std::filesystem::remove_all(pattern);
  const bool same = median(none).digest == median(warm).digest &&
                    median(none).digest == median(changed).digest &&
                    median(none).digest == first.digest;
  if (!same) std::fprintf(stderr, "rovanta-bench-cache: the catalogues differ\n");
  return same ? 0 : 1;
}
