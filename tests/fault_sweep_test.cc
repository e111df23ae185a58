// Fails every platform operation of one start-up and one press, one at a time, with each kind
// of failure, and holds the outcome to what a player is promised: success or a clear error
// naming the file, list.txt old or whole, no partial plural script, nothing overwritten,
// nothing temporary left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>

#include "catalogue/catalogue_build.h"
#include "generator/create_plural_script.h"
#include "platform/memory_file_system.h"
#include "tests/test_files.h"

namespace rovanta {
namespace {

constexpr char kOldList[] = "old\r\n";
constexpr int kCount = 2;

std::string OldPlural() { return std::string(testing::kHeader) + "[Plural]\r\nkept\r\n"; }

void MakeEngine(MemoryFileSystem& fs) {
  fs.AddFile("/game/script/a.txt", testing::TitledScript("A"));
  fs.AddFile("/game/script/sub/b.c", testing::TitledScript("B"));
  fs.AddFile("/game/script/sub/c.txt", testing::TitledScript("C"));
  fs.AddFile("/game/script/notes.txt", "not a script");
  fs.AddFile("/game/script/random/2_5.txt", OldPlural());
  fs.AddFile("/game/list.txt", kOldList);
}

struct Outcome {
  std::vector<std::string> paths, titles;
  int count = 0;  // What the number box lets the player ask for: no more than was found.
  BuildReport build;
  PressResult press;
};

Outcome StartAndPress(MemoryFileSystem& fs) {
  Outcome out;
  BuildCatalogue(fs, "/game/", out.paths, out.titles, ScanOptions(), &out.build);
  MsvcRandom random(99);
  out.count = std::min(kCount, static_cast<int>(out.paths.size()));
  out.press = CreatePluralScript(fs, "/game/", out.paths, out.titles, out.count, random);
  return out;
}

// Whether `text` is a whole plural script of distinct entries of this run's catalogue.
bool IsWholePluralScript(const std::string& text, const Outcome& run) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start != text.size() || lines.size() != 2 * static_cast<std::size_t>(run.count) + 8) return false;
  if (lines.front() != std::string(testing::kHeader) + "[Plural]") return false;
  if (lines.back() != "#EndScriptPathData") return false;
  std::vector<std::string> seen;
  for (const std::string& line : lines) {
    if (line.rfind("#ScriptPath[", 0) != 0) continue;
    const std::string path = line.substr(12, line.size() - 13);
    if (std::find(run.paths.begin(), run.paths.end(), path) == run.paths.end()) return false;
    if (std::find(seen.begin(), seen.end(), path) != seen.end()) return false;
    seen.push_back(path);
  }
  return static_cast<int>(seen.size()) == run.count;
}

std::map<std::string, std::string> Snapshot(const MemoryFileSystem& fs) {
  std::map<std::string, std::string> files;
  for (const std::string& path : fs.PathsBelow("/")) {
    if (!fs.IsFolder(path)) files[path] = fs.Contents(path);
  }
  return files;
}

TEST(FaultSweepTest, EveryFailedOperationEndsCleanly) {
  MemoryFileSystem clean;
  MakeEngine(clean);
  const std::map<std::string, std::string> before = Snapshot(clean);
  const std::uint64_t start = clean.operation_count();
  const Outcome expected = StartAndPress(clean);
  ASSERT_TRUE(expected.press.status.ok());
  ASSERT_EQ(expected.paths.size(), 3u);
  const std::uint64_t operations = clean.operation_count() - start;
  const std::string new_list = clean.Contents("/game/list.txt");

  int runs = 0;
  for (std::uint64_t k = 0; k < operations; ++k) {
    for (ErrorKind kind : {ErrorKind::kNotFound, ErrorKind::kAccessDenied, ErrorKind::kDiskFull}) {
      SCOPED_TRACE("operation " + std::to_string(k) + ", failure " +
                   std::to_string(static_cast<int>(kind)));
      MemoryFileSystem fs;
      MakeEngine(fs);
      fs.FailNth(k, kind);
      const Outcome run = StartAndPress(fs);
      ++runs;

      // Every error says which file it is about.
      for (const Status& error : run.build.write_errors) {
        EXPECT_NE(error.message().find("/game/"), std::string::npos) << error.message();
      }
      for (const ScanProblem& problem : run.build.scan.problems) {
        EXPECT_EQ(problem.path.rfind("/game/script/", 0), 0u) << problem.path;
      }
      if (!run.press.status.ok()) {
        EXPECT_NE(run.press.status.message().find("/game/script/random/"), std::string::npos)
            << run.press.status.message();
      }
      EXPECT_EQ(run.paths.size(), run.titles.size());

      const std::map<std::string, std::string> after = Snapshot(fs);
      for (const auto& [path, bytes] : after) {
        EXPECT_EQ(path.find(".tmp"), std::string::npos) << "left behind: " << path;
        if (path == "/game/list.txt") {
          // Old or whole; a failed build says so, and the new list is this run's catalogue.
          std::string list;
          for (const std::string& p : run.paths) list += p + "\r\n";
          EXPECT_TRUE(bytes == kOldList || bytes == list) << bytes;
          if (bytes == kOldList) {
            EXPECT_FALSE(run.build.write_errors.empty());
          }
        } else if (before.count(path)) {
          EXPECT_EQ(bytes, before.at(path)) << "overwritten: " << path;
        } else {
          EXPECT_EQ(path, run.press.written_path) << "unexpected file";
          EXPECT_TRUE(IsWholePluralScript(bytes, run)) << path << ":\n" << bytes;
        }
      }
      for (const auto& [path, bytes] : before) {
        EXPECT_TRUE(after.count(path)) << "lost: " << path;
      }
      if (!run.press.written_path.empty()) {
        EXPECT_TRUE(run.press.status.ok());
        EXPECT_TRUE(after.count(run.press.written_path)) << run.press.written_path;
      } else {
        // Only a catalogue left empty by the failure makes a press that writes nothing.
        EXPECT_TRUE(!run.press.status.ok() || run.count == 0);
      }
    }
  }
  std::cout << "fault sweep: " << operations << " operations swept, " << runs << " runs\n";
  EXPECT_GT(operations, 20u);
  EXPECT_EQ(new_list, "script\\a.txt\r\nscript\\sub\\b.c\r\nscript\\sub\\c.txt\r\n");
}

}  // namespace
}  // namespace rovanta
