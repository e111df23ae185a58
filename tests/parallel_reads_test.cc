// Files judged by reader threads give the very catalogue, and the very report, that the walk
// gives judging them itself: the same paths and titles in the same order, the same problems
// in the same order with the same words, on the in-memory file system (failures included)
// and on a real folder of the platform.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/session.h"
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

Result Scan(FileSystem& fs, const std::string& root, int readers, bool rejections) {
  Result result;
  StartRequest request{.program_folder = root, .kind = StartKind::kLookOnly};
  request.scan.reader_threads = readers;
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
    const Result single = Scan(fs, "/game/", 0, rejections);
    ASSERT_EQ(single.paths.size(), 60u * 2 - 2);
    EXPECT_EQ(single.report.reader_threads, 0u);
    for (const int readers : {1, 3, 8}) {
      SCOPED_TRACE(std::to_string(readers) + " readers" + (rejections ? ", rejections" : ""));
      const Result parallel = Scan(fs, "/game/", readers, rejections);
      EXPECT_EQ(parallel.report.reader_threads, static_cast<std::size_t>(readers));
      EXPECT_EQ(Describe(parallel), Describe(single));
      EXPECT_EQ(parallel.paths, single.paths);
      EXPECT_EQ(parallel.titles, single.titles);
    }
  }
}

TEST(ParallelReads, AWarmSmallFolderStartsNoThread) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's files take as long to judge as a disk's";
#endif
  MemoryFileSystem fs;
  MakeTree(40, [&](const std::string& path, const std::string& bytes) {
    fs.AddFile("/game/" + path, bytes);
  });
  const Result result = Scan(fs, "/game/", -1, true);
  EXPECT_EQ(result.report.reader_threads, 0u);
  EXPECT_EQ(Describe(result), Describe(Scan(fs, "/game/", 0, true)));
}

// The platform's own folder, written and read through its backend: under Wine, the Win32 one.
TEST(ParallelReads, TheSameOnARealFolder) {
  const std::unique_ptr<FileSystem> fs = MakeNativeFileSystem();
  const char sep = fs->Separator();
  std::string root = std::filesystem::temp_directory_path().string();
  if (root.empty() || root.back() != sep) root.push_back(sep);
  root += "rovanta-parallel-" + std::to_string(ThisProcess().Id());
  ASSERT_TRUE(fs->MakeFolder(root).ok()) << root;
  MakeTree(30, [&](std::string path, const std::string& bytes) {
    for (char& c : path) c = c == '/' ? sep : c;
    // Each folder on the way, made once.
    for (std::size_t at = path.find(sep); at != std::string::npos; at = path.find(sep, at + 1)) {
      fs->MakeFolder(root + sep + path.substr(0, at));
    }
    ASSERT_TRUE(fs->WriteNewFile(root + sep + path, bytes).ok()) << path;
  });
  const Result single = Scan(*fs, root, 0, true);
  EXPECT_EQ(single.paths.size(), 30u * 2);
  const Result parallel = Scan(*fs, root, 8, true);
  EXPECT_EQ(parallel.report.reader_threads, 8u);
  // A real folder lists in its own order, the same both times.
  EXPECT_EQ(Describe(parallel), Describe(single));
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
}

}  // namespace
}  // namespace rovanta
