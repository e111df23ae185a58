/*
 * Runs the script search, and the folder walk beneath it, over an in-memory file system and
 * compares what is catalogued, what is reported and how many files are opened. Most tests build a
 * tree, pass it to ScanOf and check the lists it copies out; the last two call WalkFolder directly
 * with a visitor that writes down what it is told. The expected lists depend on the order in which
 * the entries were added, so moving an AddFile call changes the result a test must expect.
 * Failures are planted with FailOn before the scan starts.
 */
#include "catalogue/script_search.h"

#include "catalogue/folder_walk.h"

#include <gtest/gtest.h>

#include "tests/catalogue_lists.h"
#include "tests/support/memory_file_system.h"
#include "tests/test_files.h"

namespace rovanta {
namespace {

using testing::SingleScript;
using testing::TitledScript;

// Plain copies of one search's results, usable after the catalogue itself is gone. Entry i of
// `titles` belongs to entry i of `paths`.
struct Scan {
  std::vector<std::string> paths;
  std::vector<std::string> titles;
  ScanReport report;
};

// The search gets two names for the same folder: the one it reads from, and the prefix it puts
// before catalogued paths. So `/g/script/sub/b.txt` is read from the file system and catalogued as
// `G\script\sub\b.txt`.
Scan ScanOf(MemoryFileSystem& fs, bool record_rejections = false) {
  Scan scan;
  ScanOptions options;
  options.record_rejections = record_rejections;
  Catalogue catalogue;
  SearchScripts(fs, "/g/script/", "G\\script\\", &catalogue, options, &scan.report);
  scan.paths = testing::PathsOf(catalogue);
  scan.titles = testing::TitlesOf(catalogue);
  return scan;
}

// Keeps the report's order but drops the detail text, so that a whole list can be compared without
// fixing the wording of the messages.
std::vector<std::pair<std::string, ScanReason>> Problems(const Scan& scan) {
  std::vector<std::pair<std::string, ScanReason>> problems;
  for (const ScanProblem& p : scan.report.problems) problems.emplace_back(p.path, p.reason);
  return problems;
}

TEST(SearchScriptsTest, WalksDepthFirstInTheListingOrder) {
  MemoryFileSystem fs;
  fs.AddFile("/g/script/a.txt", TitledScript("A"));
  fs.AddFile("/g/script/sub/b.txt", TitledScript("B"));
  fs.AddFile("/g/script/sub/deeper/c.c", TitledScript("C"));
  fs.AddFile("/g/script/z.c", TitledScript("Z"));
  fs.AddFile("/g/script/m.txt", TitledScript("M"));  // Listed last: the walk does not sort.
  fs.AddFolder("/g/script/empty");
  const Scan scan = ScanOf(fs);
  EXPECT_EQ(scan.paths, (std::vector<std::string>{"G\\script\\a.txt", "G\\script\\sub\\b.txt",
                                                  "G\\script\\sub\\deeper\\c.c", "G\\script\\z.c",
                                                  "G\\script\\m.txt"}));
  EXPECT_EQ(scan.titles, (std::vector<std::string>{"A", "B", "C", "Z", "M"}));
  EXPECT_TRUE(scan.report.problems.empty());
  // The root counts too, and so does a folder with nothing in it: script, sub, deeper and empty
  // make four.
  EXPECT_EQ(scan.report.folders_seen, 4u);
}

TEST(SearchScriptsTest, AFolderNamedLikeAScriptIsEnteredNotOpened) {
  MemoryFileSystem fs;
  fs.AddFile("/g/script/x.txt/y.txt", TitledScript("Y"));
  const Scan scan = ScanOf(fs);
  EXPECT_EQ(scan.paths, std::vector<std::string>{"G\\script\\x.txt\\y.txt"});
  // The one file opened is y.txt. The extension of x.txt would make it a candidate, so what the
  // entry is has to be settled before its name is judged as a script name.
  EXPECT_EQ(fs.opened_for_reading(), 1);
}

TEST(SearchScriptsTest, ATrailByteOfABackslashIsNoForbiddenCharacter) {
  MemoryFileSystem fs;
  // The second byte, 0x5C, is a backslash when read alone. The name check has to step over whole
  // double-byte characters, or this file would be left out; the catalogued path keeps both bytes
  // as they are.
  fs.AddFile("/g/script/\x95\x5C.txt", TitledScript("T"));  // 表.txt in code page 932.
  const Scan scan = ScanOf(fs);
  EXPECT_EQ(scan.paths, std::vector<std::string>{"G\\script\\\x95\x5C.txt"});
  EXPECT_TRUE(scan.report.problems.empty());
}

TEST(SearchScriptsTest, AMissingScriptFolderGivesAnEmptyCatalogue) {
  MemoryFileSystem fs;
  // Nothing was added, so even the parent folder is missing. The scan still returns normally and
  // reports no problem.
  const Scan scan = ScanOf(fs);
  EXPECT_TRUE(scan.paths.empty());
  EXPECT_TRUE(scan.report.problems.empty());
}

TEST(SearchScriptsTest, OneBadEntryNeverEndsTheWalk) {
  MemoryFileSystem fs;
  fs.AddFile("/g/script/a.txt", TitledScript("A"));
  fs.AddFile("/g/script/locked.txt", SingleScript());
  // This file fails at the open and broken.txt at the read after it; both end as kUnreadable. The
  // refused open is not in the count checked below: the five are a, broken, huge, plural and z.
  fs.FailOn(MemoryFileSystem::Op::kOpenForReading, "/g/script/locked.txt",
            ErrorKind::kAccessDenied);
  fs.AddFile("/g/script/broken.txt", SingleScript());
  fs.FailOn(MemoryFileSystem::Op::kRead, "/g/script/broken.txt", ErrorKind::kOther);
  fs.AddOther("/g/script/fifo.txt");
  fs.AddOther("/g/script/fifo.png");  // Not a candidate: nothing to say about it.
  fs.AddFile("/g/script/huge.txt", std::string(LineReader::kMaxLineBytes + 1, 'x'));
  fs.AddFile("/g/script/bad:name.txt", SingleScript());
  // The folder's own name is what gets reported, once. The walk does not go in, so c.txt yields
  // neither a path nor a problem of its own.
  fs.AddFile("/g/script/bad?dir/c.txt", SingleScript());
  fs.AddFile("/g/script/hidden/c.txt", TitledScript("C"));
  // The listing fails, not the name, so the folder is reported as unlistable and its valid script
  // C is missing from the catalogue. The walk then goes on with the entries after it.
  fs.FailOn(MemoryFileSystem::Op::kListFolder, "/g/script/hidden", ErrorKind::kAccessDenied);
  fs.AddFile("/g/script/plural.txt", std::string(testing::kHeader) + "[Plural]\r\n");
  fs.AddFile("/g/script/z.txt", TitledScript("Z"));

  const Scan scan = ScanOf(fs);
  EXPECT_EQ(scan.paths, (std::vector<std::string>{"G\\script\\a.txt", "G\\script\\z.txt"}));
  EXPECT_EQ(scan.titles, (std::vector<std::string>{"A", "Z"}));
  // Rejections are not warnings, so only the problems are recorded by default.
  using P = std::pair<std::string, ScanReason>;
  // Problems found by the walk and problems found by reading files come in one list, in the order
  // of the tree, not grouped by kind.
  EXPECT_EQ(Problems(scan), (std::vector<P>{
                                {"/g/script/locked.txt", ScanReason::kUnreadable},
                                {"/g/script/broken.txt", ScanReason::kUnreadable},
                                {"/g/script/fifo.txt", ScanReason::kNotRegularFile},
                                {"/g/script/huge.txt", ScanReason::kLineTooLong},
                                {"/g/script/bad:name.txt", ScanReason::kNameNotRepresentable},
                                {"/g/script/bad?dir", ScanReason::kNameNotRepresentable},
                                {"/g/script/hidden", ScanReason::kFolderUnlistable},
                            }));
  EXPECT_NE(scan.report.problems[0].detail.find("locked.txt"), std::string::npos);
  // Only the candidates with usable names were opened, the FIFO never.
  EXPECT_EQ(fs.opened_for_reading(), 5);

  // A second scan of the same tree, with the planted failures still in place. In the order of the
  // tree plural.txt comes after every problem, and z.txt after it is accepted, so its rejection
  // must be the last one recorded.
  const Scan checked = ScanOf(fs, /*record_rejections=*/true);
  EXPECT_EQ(Problems(checked).back(), P("/g/script/plural.txt", ScanReason::kPlural));
}

// Files met before a folder are handed to the readers before the walk lists it, which may
// wait on the disk: the visitor hears of every listing just before it.
TEST(SearchScriptsTest, TheVisitorHearsOfEachListingBeforeIt) {
  MemoryFileSystem fs;
  fs.AddFile("/g/script/a.txt", TitledScript("A"));
  fs.AddFile("/g/script/sub/b.txt", TitledScript("B"));
  fs.AddFile("/g/script/sub/deeper/c.c", TitledScript("C"));
  fs.AddFile("/g/script/other/d.txt", TitledScript("D"));
  std::vector<std::string> events;
  // The hook and the visitor write to the same vector, which is what makes the order between a
  // notice and the real listing visible. Other operations are left out, or opens and reads could
  // mix into the sequence.
  fs.SetHook([&](MemoryFileSystem::Op op, const std::string& path) {
    if (op == MemoryFileSystem::Op::kListFolder) events.push_back("list " + path);
  });
  class Visitor final : public WalkVisitor {
   public:
    explicit Visitor(std::vector<std::string>* events) : events_(*events) {}
    void Candidate(const std::string& path, const std::string&, const std::string&,
                   const FileFacts*) override {
      events_.push_back("file " + path);
    }
    void Problem(const WalkProblem&) override {}
    void Progress(const WalkCounts&) override {}
    void Listing() override { events_.push_back("listing"); }

   private:
    std::vector<std::string>& events_;
  } visitor(&events);
  WalkCounts counts;
  WalkFolder(fs, "/g/script", "G\\script\\", EngineAccess(fs), visitor, &counts);
  // Each of the four folders gives one notice directly followed by its listing. `other` is listed
  // after the walk has finished `sub` and `deeper`, as the walk goes depth first.
  EXPECT_EQ(events, (std::vector<std::string>{
                        "listing", "list /g/script", "file /g/script/a.txt", "listing",
                        "list /g/script/sub", "file /g/script/sub/b.txt", "listing",
                        "list /g/script/sub/deeper", "file /g/script/sub/deeper/c.c", "listing",
                        "list /g/script/other", "file /g/script/other/d.txt"}));
}

// What the walk could not take reaches the visitor as a value, not as words: what it is,
// where, how deep, and what tells why (the folder it loops to, the listing's failure, the
// engine's verdict with the name and the byte counts).
TEST(SearchScriptsTest, TheWalkTellsWhatItCouldNotTakeAsValues) {
  MemoryFileSystem fs;
  fs.AddFile("/g/script/a.txt", TitledScript("A"));
  fs.AddOther("/g/script/fifo.txt");
  fs.AddLink("/g/script/gone.txt", "/g/missing.txt");
  // Too long as a file: `script\` is 7 bytes, the name 22 and `.txt` 4, together 33. After a
  // program folder of 100 that makes 133, against 130 allowed.
  fs.AddFile("/g/script/" + std::string(22, 'f') + ".txt", TitledScript("F"));
  // Too deep as a folder: 7 bytes, 22 for the name, 1 for the separator and 2 for the shortest
  // script name, `.c`, make 132. The count does not depend on x.c, which alone would give 133.
  fs.AddFile("/g/script/" + std::string(22, 'd') + "/x.c", TitledScript("D"));
  fs.AddFile("/g/script/hidden/c.txt", TitledScript("C"));
  fs.FailOn(MemoryFileSystem::Op::kListFolder, "/g/script/hidden", ErrorKind::kAccessDenied);
  fs.AddFile("/g/script/sub/a:b.txt", TitledScript("AB"));
  fs.AddLink("/g/script/sub/loop", "/g/script");
  class Visitor final : public WalkVisitor {
   public:
    void Candidate(const std::string&, const std::string&, const std::string&,
                   const FileFacts*) override {}
    // Flattens every field into one string, so that a field set by mistake shows up in the
    // comparison as well as a missing one. A problem without a listing failure prints -1, as 0
    // could be a real error kind.
    void Problem(const WalkProblem& p) override {
      seen.push_back(
          std::to_string(static_cast<int>(p.what)) + " " + std::string(p.path) + " " +
          std::to_string(p.depth) + " [" + std::string(p.ancestor) + "] " +
          std::to_string(p.listing != nullptr ? static_cast<int>(p.listing->kind()) : -1) + " " +
          std::to_string(static_cast<int>(p.access.name)) + " " + std::to_string(p.name_start) +
          " " + std::to_string(p.access.path_bytes) + "/" + std::to_string(p.access.most));
    }
    void Progress(const WalkCounts&) override {}
    std::vector<std::string> seen;
  } visitor;
  // The catalogued paths may be 30 bytes long, after a program folder of 100. The fake lists
  // entries in the order they were made.
  const EngineAccess engine(fs, {100, 130});
  WalkCounts counts;
  WalkFolder(fs, "/g/script", "script\\", engine, visitor, &counts);
  using W = WalkProblem::What;
  auto what = [](W w) { return std::to_string(static_cast<int>(w)) + " "; };
  // The tail of a problem that carries nothing beyond its kind, path and depth: no ancestor, no
  // listing failure, a name verdict of 0 and no byte counts.
  const std::string none = " [] -1 0 0 0/0";
  const std::string d = std::string(22, 'd'), f = std::string(22, 'f');
  EXPECT_EQ(visitor.seen,
            (std::vector<std::string>{
                what(W::kNotRegularFile) + "/g/script/fifo.txt 1" + none,
                what(W::kBrokenLink) + "/g/script/gone.txt 1" + none,
                what(W::kFileTooLong) + "/g/script/" + f + ".txt 1 [] -1 0 0 133/130",
                what(W::kFolderTooDeep) + "/g/script/" + d + " 1 [] -1 0 0 132/130",
                what(W::kFolderUnlistable) + "/g/script/hidden 1 [] " +
                    std::to_string(static_cast<int>(ErrorKind::kAccessDenied)) + " 0 0 0/0",
                what(W::kNameLeftOut) + "/g/script/sub/a:b.txt 2 [] -1 " +
                    std::to_string(static_cast<int>(NameVerdict::kForbiddenCharacter)) + " 0 0/0",
                what(W::kFolderLoop) + "/g/script/sub/loop 2 [/g/script]" + " -1 0 0 0/0",
            }));
}

}  // namespace
}  // namespace rovanta
