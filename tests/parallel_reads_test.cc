// Files judged by reader threads give the very catalogue, and the very report, that the walk
// gives judging them itself: the same paths and titles in the same order, the same problems
// in the same order with the same words, on the in-memory file system (failures included)
// and on a real folder of the platform.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/session.h"
#include "concurrency/ordered_judging.h"
#include "platform/native_file_system.h"
#include "tests/catalogue_lists.h"
#include "tests/support/memory_file_system.h"
#include "tests/test_files.h"

namespace rovanta {
namespace {

struct Result {
  std::vector<std::string> paths, titles;
  ScanReport report;
};

Result Scan(FileSystem& fs, const std::string& root, ReaderPolicy readers, bool rejections,
            std::function<std::chrono::nanoseconds()> clock = {}) {
  Result result;
  StartRequest request{.program_folder = root, .kind = StartKind::kLookOnly};
  request.scan.readers = readers;
  request.scan.clock = std::move(clock);
  request.scan.record_rejections = rejections;
  MsvcRandom random;
  Session session(fs, random);
  result.report = session.Start(request).scan;
  result.paths = testing::PathsOf(session.catalogue());
  result.titles = testing::TitlesOf(session.catalogue());
  return result;
}

std::string Describe(const Result& r) {
  std::string text;
  for (std::size_t i = 0; i < r.paths.size(); ++i) text += r.paths[i] + "|" + r.titles[i] + "\n";
  for (const ScanProblem& p : r.report.problems) {
    text += p.path + "|" + ScanReasonText(p.reason, p.encoding) + "|" + p.detail + "\n";
  }
  text += std::to_string(r.report.folders_seen) + " folders, " +
          std::to_string(r.report.files_seen) + " files\n";
  return text;
}

// Files of every kind a walk meets, `n` of each, spread over nested folders.
template <typename Add>
void MakeTree(int n, const Add& add) {
  using testing::kHeader;
  for (int i = 0; i < n; ++i) {
    const std::string folder = "script/f" + std::to_string(i % 7) + "/g" + std::to_string(i % 3);
    const std::string tag = std::to_string(i);
    add(folder + "/a" + tag + ".txt", testing::TitledScript("title " + tag));
    add("script/top" + tag + ".c", testing::TitledScript("top " + tag));
    add(folder + "/plural" + tag + ".txt", std::string(kHeader) + "[Plural]\r\n");
    add(folder + "/none" + tag + ".txt", "no header\r\n");
    add(folder + "/utf8" + tag + ".txt", "\xEF\xBB\xBF#\r\n");
    add(folder + "/utf16" + tag + ".txt", std::string("\xFF\xFE#\0\r\0\n\0", 8));
    add(folder + "/long" + tag + ".txt",
        std::string(kHeader) + "\r\n" + std::string(70 * 1024, 'x') + "\r\n");
    add(folder + "/image" + tag + ".png", "png");
    add(folder + "/late" + tag + ".txt",
        std::string(kHeader) +
            "\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n"
            "#ScriptVersion[2]\r\n");
  }
}

TEST(ParallelReads, TheSameCatalogueAndReportWhateverTheReaders) {
  MemoryFileSystem fs;
  MakeTree(60, [&](const std::string& path, const std::string& bytes) {
    fs.AddFile("/game/" + path, bytes);
  });
  fs.AddFile("/game/script/bad?name.txt", testing::TitledScript("x"));
  fs.AddOther("/game/script/f1/fifo.txt");
  // Failures of reads and opens, met by whichever thread judges the file.
  fs.FailOn(MemoryFileSystem::Op::kRead, "/game/script/f2/g2/a2.txt", ErrorKind::kOther);
  fs.FailOn(MemoryFileSystem::Op::kOpenForReading, "/game/script/top5.c", ErrorKind::kAccessDenied);
  fs.SetReadLimit(7);
  for (const bool rejections : {false, true}) {
    const Result single = Scan(fs, "/game/", ReaderPolicy::Never(), rejections);
    ASSERT_EQ(single.paths.size(), 60u * 2 - 2);
    EXPECT_EQ(single.report.reader_threads, 0u);
    for (const std::size_t readers : {1, 3, 8}) {
      SCOPED_TRACE(std::to_string(readers) + " readers" + (rejections ? ", rejections" : ""));
      const Result parallel = Scan(fs, "/game/", ReaderPolicy::Always(readers), rejections);
      EXPECT_EQ(parallel.report.reader_threads, readers);
      EXPECT_EQ(Describe(parallel), Describe(single));
      EXPECT_EQ(parallel.paths, single.paths);
      EXPECT_EQ(parallel.titles, single.titles);
    }
  }
}

// More files than wait at once for the readers (OrderedJudging::kWindow): each file waits
// in the room of one given before it, whose path and title it must not keep any of. Names
// of every length, so that what is left of a longer one would show.
TEST(ParallelReads, TheSameWhenFilesTakeTheRoomOfFilesBefore) {
  MemoryFileSystem fs;
  constexpr int kFiles = 5000;
  static_assert(kFiles > static_cast<int>(OrderedJudging<int, int>::kWindow));
  for (int i = 0; i < kFiles; ++i) {
    const std::string folder =
        "/game/script/" + std::string(1 + i % 13, 'f') + "/" + std::to_string(i % 37) + "/";
    const std::string name = std::string(1 + (i * 7) % 29, 'n') + std::to_string(i);
    if (i % 5 == 4) {
      fs.AddFile(folder + name + ".txt", "no header\r\n");
    } else {
      fs.AddFile(folder + name + ".txt", testing::TitledScript(std::string(1 + i % 17, 't')));
    }
  }
  const Result single = Scan(fs, "/game/", ReaderPolicy::Never(), true);
  ASSERT_EQ(single.paths.size(), static_cast<std::size_t>(kFiles) * 4 / 5);
  for (const std::size_t readers : {1, 8}) {
    SCOPED_TRACE(std::to_string(readers) + " readers");
    const Result parallel = Scan(fs, "/game/", ReaderPolicy::Always(readers), true);
    EXPECT_EQ(parallel.report.reader_threads, readers);
    EXPECT_EQ(parallel.paths, single.paths);
    EXPECT_EQ(parallel.titles, single.titles);
    EXPECT_EQ(Describe(parallel), Describe(single));
  }
}

// A tree with everything a walk must tell of in its place: links to folders (one back up the
// walk's own path, one across to a folder walked before), a broken link, a FIFO, a folder
// that cannot be listed, names Windows refuses, and files and folders too deep for the
// engine's paths. Judged on 0, 1, 2 and 8 readers, and with readers starting part way (a
// clock on which each file takes a disk's time), it gives the same catalogue and the same
// problems in the same order with the same words.
TEST(ParallelReads, TheSameOnATreeOfLinksLoopsAndBadEntries) {
  MemoryFileSystem fs;
  MakeTree(20, [&](const std::string& path, const std::string& bytes) {
    fs.AddFile("/game/" + path, bytes);
  });
  fs.AddLink("/game/script/f1/back", "/game/script");
  fs.AddLink("/game/script/f2/across", "/game/script/f3");
  fs.AddLink("/game/script/f2/gone.txt", "/game/nowhere.txt");
  fs.AddOther("/game/script/f4/fifo.txt");
  fs.AddFile("/game/script/f5/g1/hidden.txt", testing::TitledScript("hidden"));
  fs.FailOn(MemoryFileSystem::Op::kListFolder, "/game/script/f5/g1", ErrorKind::kAccessDenied);
  fs.AddFile("/game/script/f6/bad?name.txt", testing::TitledScript("bad"));
  fs.AddFile("/game/script/f6/aux.txt", testing::TitledScript("device"));
  fs.AddFolder("/game/script/f6/dot.");
  const std::string deep = "/game/script/f0/" + std::string(120, 'd') + "/";
  fs.AddFile(deep + "fits.txt", testing::TitledScript("fits"));
  fs.AddFile(deep + std::string(140, 'n') + ".txt", testing::TitledScript("too long"));
  fs.AddFile(deep + std::string(135, 'e') + "/x.txt", testing::TitledScript("below"));
  const Result single = Scan(fs, "/game/", ReaderPolicy::Never(), true);
  const std::string expected = Describe(single);
  // Each of them is there to be met.
  for (const char* met : {"/game/script/f1/back|folder loop", "gone.txt|cannot be read",
                          "fifo.txt|not a regular file", "g1|folder cannot be listed",
                          "bad?name.txt|name not representable", "aux.txt|name not",
                          "dot.|name not", "nnn.txt|the path is too long",
                          "eee|the path is too long", "f2\\across\\g0\\a3.txt|title 3"}) {
    EXPECT_NE(expected.find(met), std::string::npos) << met;
  }
  EXPECT_NE(expected.find("fits.txt|fits"), std::string::npos);
  struct Case {
    std::string what;
    ReaderPolicy readers;
    std::chrono::nanoseconds per_file;
  };
  const Case cases[] = {
      {"0 readers", ReaderPolicy::Always(0), {}},
      {"1 reader", ReaderPolicy::Always(1), {}},
      {"2 readers", ReaderPolicy::Always(2), {}},
      {"8 readers", ReaderPolicy::Always(8), {}},
      {"readers from the ninth file on", ReaderPolicy::WhenWorthIt(2),
       std::chrono::microseconds(250)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::chrono::nanoseconds now{};
    std::function<std::chrono::nanoseconds()> clock;
    if (c.per_file.count() > 0) clock = [&] { return now += c.per_file; };
    const Result result = Scan(fs, "/game/", c.readers, true, clock);
    EXPECT_EQ(result.report.reader_threads, c.readers.threads);
    EXPECT_EQ(Describe(result), expected);
  }
}

// The default's rule alone, fed the times: threads once the judging seen so far outweighs
// their start, where each file waited about as long as a disk makes it, or once a warm
// folder has shown a few dozen files to judge.
TEST(ParallelReads, ReadersStartOnceTheWorkSeenPaysForThem) {
  using std::chrono::microseconds;
  using std::chrono::milliseconds;
  struct Case {
    std::chrono::nanoseconds judged_for;
    std::size_t judged;
    std::size_t processors;
    bool pay;
  };
  const Case cases[] = {
      {{}, 0, 8, false},                  // Nothing judged yet.
      {microseconds(1999), 1, 8, false},  // One slow file, not yet worth threads.
      {milliseconds(2), 1, 8, true},      // Worth it, at the bar.
      {milliseconds(2), 31, 8, true},     // Slow files, on any number of processors.
      {milliseconds(2), 31, 1, true},     // Reads that wait gain on one processor too.
      {microseconds(300), 31, 8, false},  // A few files on a warm cache: never.
      {microseconds(30), 32, 8, true},    // A few dozen, however quick: at the bar.
      {microseconds(30), 32, 2, true},    //
      {milliseconds(5), 256, 1, false},   // But no processor to judge beside the walk.
      {milliseconds(2), 81, 1, false},    // Quicker than a disk, on one processor.
      {milliseconds(100), 100000, 8, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadersPay(c.judged_for, c.judged, c.processors), c.pay)
        << c.judged_for.count() << " ns for " << c.judged << " files on " << c.processors
        << " processors";
  }
}

// The default on a clock that the test moves by the same step for every file judged: the
// catalogue and the report are the ones the walk gives alone, with threads or without.
TEST(ParallelReads, TheDefaultStartsReadersOnceTheyPay) {
  struct Case {
    const char* what;
    int each;  // Files of each kind (MakeTree).
    std::chrono::nanoseconds per_file;
    std::size_t readers;
  };
  // A warm folder starts readers only where they have processors beside the walk's.
  const std::size_t warm_readers = UsableProcessors() > 1 ? ReaderPolicy::kDefaultThreads : 0;
  const Case cases[] = {
      // 24 candidates, each quicker than a disk.
      {"a few files, warm", 3, std::chrono::microseconds(20), 0},
      {"a few dozen files, warm", 5, std::chrono::microseconds(3), warm_readers},
      {"cold", 40, std::chrono::milliseconds(1), ReaderPolicy::kDefaultThreads},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem fs;
    MakeTree(c.each, [&](const std::string& path, const std::string& bytes) {
      fs.AddFile("/game/" + path, bytes);
    });
    const std::string single = Describe(Scan(fs, "/game/", ReaderPolicy::Never(), true));
    // Each file is judged between two looks at the clock, so each takes one step.
    std::chrono::nanoseconds now{};
    auto clock = [&] { return now += c.per_file; };
    const Result result = Scan(fs, "/game/", ReaderPolicy::WhenWorthIt(), true, clock);
    EXPECT_EQ(result.report.reader_threads, c.readers);
    EXPECT_EQ(Describe(result), single);
  }
}

// The in-memory file system holds its callers to FileSystem's thread rules, so that every
// scan above proves the readers open and read, and nothing else.
TEST(ParallelReads, AWalkOnlyCallFromAnotherThreadEndsTheTest) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  MemoryFileSystem fs;
  fs.AddFile("/game/script/a.txt", testing::TitledScript("a"));
  // What readers may call works from any thread.
  std::thread reader([&] {
    std::unique_ptr<FileReader> file;
    ASSERT_TRUE(fs.OpenForReading("/game/script/a.txt", &file).ok());
    char buffer[8];
    std::size_t got = 0;
    EXPECT_TRUE(file->Read(buffer, sizeof buffer, &got).ok());
    EXPECT_EQ(got, sizeof buffer);
  });
  reader.join();
  EXPECT_DEATH(
      {
        std::thread walker([&] {
          std::vector<FolderEntry> entries;
          fs.ListFolder("/game/script", &entries);
        });
        walker.join();
      },
      "list /game/script came from a thread other than the walk's");
}

// The platform's own folder, written and read through its backend: under Wine, the Win32 one.
TEST(ParallelReads, TheSameOnARealFolder) {
  const std::unique_ptr<FileSystem> fs = MakeNativeFileSystem();
  const char sep = fs->Separator();
  std::string root = std::filesystem::temp_directory_path().string();
  if (root.empty() || root.back() != sep) root.push_back(sep);
  // The clock as well as the id: a run that was ended before it removed its folder leaves one
  // that a later process of the same id would meet.
  root += "rovanta-parallel-" + std::to_string(ThisProcess().Id()) + "-" +
          std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  ASSERT_TRUE(fs->MakeFolder(root).ok()) << root;
  struct Removed {
    const std::string& root;
    ~Removed() {
      std::error_code ignored;
      std::filesystem::remove_all(root, ignored);
    }
  } removed{root};
  MakeTree(30, [&](std::string path, const std::string& bytes) {
    for (char& c : path) c = c == '/' ? sep : c;
    // Each folder on the way, made once.
    for (std::size_t at = path.find(sep); at != std::string::npos; at = path.find(sep, at + 1)) {
      fs->MakeFolder(root + sep + path.substr(0, at));
    }
    ASSERT_TRUE(fs->WriteNewFile(root + sep + path, bytes).ok()) << path;
  });
  const Result single = Scan(*fs, root, ReaderPolicy::Never(), true);
  EXPECT_EQ(single.paths.size(), 30u * 2);
  const Result parallel = Scan(*fs, root, ReaderPolicy::Always(8), true);
  EXPECT_EQ(parallel.report.reader_threads, 8u);
  // A real folder lists in its own order, the same both times.
  EXPECT_EQ(Describe(parallel), Describe(single));
}

}  // namespace
}  // namespace rovanta
