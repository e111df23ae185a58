// What a long start tells of how far it has come: when it is shown, what the walk reports to
// it, and the words of the Windows program's progress window.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/progress_pace.h"
#include "catalogue/script_search.h"
#include "shell/ui_text.h"
#include "tests/support/memory_file_system.h"
#include "tests/test_files.h"

namespace rovanta {
namespace {

using std::chrono::milliseconds;

TEST(ProgressPace, NothingForHalfASecondThenAtMostOnceAnInterval) {
  const ProgressPace::Clock::time_point start{};
  ProgressPace pace(start, milliseconds(200));
  struct Step {
    int at_ms;
    bool due;
  };
  const std::vector<Step> steps = {
      {0, false},   {100, false}, {499, false}, {500, true},  {501, false},
      {699, false}, {700, true},  {850, false}, {2000, true}, {2199, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::to_string(step.at_ms) + " ms");
    EXPECT_EQ(pace.Due(start + milliseconds(step.at_ms)), step.due);
    EXPECT_EQ(pace.shown(), step.at_ms >= 500);
  }
}

TEST(ProgressPace, AStartLateToReportIsShownAtOnce) {
  const ProgressPace::Clock::time_point start{};
  ProgressPace pace(start, milliseconds(200));
  EXPECT_TRUE(pace.Due(start + milliseconds(1300)));
  EXPECT_FALSE(pace.Due(start + milliseconds(1400)));
  EXPECT_TRUE(pace.Due(start + milliseconds(1500)));
}

struct Call {
  std::size_t folders, files, scripts;
};

// Folders of scripts, files that are none, and a large folder, on the in-memory file system.
void MakeTree(MemoryFileSystem& fs) {
  for (int i = 0; i < 40; ++i) {
    const std::string tag = std::to_string(i);
    fs.AddFile("/g/script/f" + std::to_string(i % 4) + "/s" + tag + ".txt",
               testing::TitledScript("t" + tag));
    fs.AddFile("/g/script/f" + std::to_string(i % 4) + "/image" + tag + ".png", "png");
    fs.AddFile("/g/script/f" + std::to_string(i % 4) + "/none" + tag + ".txt", "no header\r\n");
  }
  for (int i = 0; i < 1000; ++i) {
    fs.AddFile("/g/script/zbig/b" + std::to_string(i) + ".c", testing::TitledScript("b"));
  }
}

TEST(ScanProgress, CountsFilesAndScriptsUpToTheWholeOfThem) {
  MemoryFileSystem fs;
  MakeTree(fs);
  for (const int readers : {0, 3}) {
    SCOPED_TRACE(std::to_string(readers) + " readers");
    std::vector<Call> calls;
    ScanOptions options;
    options.readers = readers == 0 ? ReaderPolicy::Never() : ReaderPolicy::Always(readers);
    options.progress = [&](std::size_t folders, std::size_t files, std::size_t scripts) {
      calls.push_back({folders, files, scripts});
    };
    // What the catalogue held before is none of this scan's.
    Catalogue catalogue;
    catalogue.entries.push_back({"G\\old.txt", "old"});
    ScanReport report;
    SearchScripts(fs, "/g/script/", "G\\script\\", &catalogue, options, &report);
    ASSERT_EQ(catalogue.entries.size(), 1u + 40 + 1000);
    ASSERT_FALSE(calls.empty());
    for (std::size_t i = 0; i < calls.size(); ++i) {
      SCOPED_TRACE("call " + std::to_string(i));
      EXPECT_LE(calls[i].scripts, calls[i].files);
      if (i == 0) continue;
      EXPECT_GE(calls[i].folders, calls[i - 1].folders);
      EXPECT_GE(calls[i].files, calls[i - 1].files);
      EXPECT_GE(calls[i].scripts, calls[i - 1].scripts);
    }
    // The last tells the whole scan, whoever judged its files.
    EXPECT_EQ(calls.back().folders, report.folders_seen);
    EXPECT_EQ(calls.back().files, report.files_seen);
    EXPECT_EQ(calls.back().scripts, 40u + 1000);
    EXPECT_EQ(report.files_seen, 3u * 40 + 1000);
    // A large folder is told of as it is walked, not only once it is done.
    std::size_t within_big = 0;
    for (const Call& call : calls) within_big += call.files > 120 && call.files < 1120;
    EXPECT_GE(within_big, 3u);
  }
}

TEST(StartProgressText, TellsTheFilesLookedAtAndTheScriptsFound) {
  EXPECT_EQ(DescribeStartProgress(0, 0),
            L"スクリプトを探しています…\n調べたファイル：0\n見つかったスクリプト：0");
  EXPECT_EQ(DescribeStartProgress(52340, 12000),
            L"スクリプトを探しています…\n調べたファイル：52340\n見つかったスクリプト：12000");
  // Each line within what a small window shows on the smallest screen.
  const std::wstring widest = DescribeStartProgress(9999999, 9999999);
  for (std::size_t begin = 0; begin <= widest.size();) {
    const std::size_t end = std::min(widest.find(L'\n', begin), widest.size());
    EXPECT_LE(TextColumns(widest.substr(begin, end - begin)), kMessageLineColumns);
    begin = end + 1;
  }
}

}  // namespace
}  // namespace rovanta
