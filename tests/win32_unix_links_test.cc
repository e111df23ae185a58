// What the Win32 build makes of Unix links under Wine. Wine shows a symbolic link to a file as
// that file (no reparse point, the file's own age) and a removal by the link's name removes
// the file it leads to. A program under Wine cannot make such a link, so
// scripts/run-wine-tests.sh makes them on the Linux side before the tests start and names
// their folder in ROVANTA_UNIX_LINKS:
//   engine\list.txt.rovanta-1-0.tmp            -> save.dat
//   engine\script\random\1_1.txt.rovanta-1-0.tmp -> ../../save.dat
//   tty.txt                                     -> /dev/tty
//   linked                                      -> real (an engine folder, script\random in it)
//   case\kept.txt                               -> KEPT.TXT (a file beside it)
//   zero.cache                                  -> /dev/zero
//   fifo.cache                                     a FIFO
//   cache\00000000000000aa.cache                -> ../kept.cache (both 200 days old)
//   history\script\random\fifo.txt               a FIFO
//   history\script\random\zero.txt               -> /dev/zero
//   names\script\a?b.txt, names\script\a:b.txt    names Windows forbids
//   device\script\fifo.txt                        a FIFO
//   twins\Game, twins\game                       engine folders, one x.txt each, of one size
//                                                  and time, titled Alpha and Bravo
//   switch\script\stage                         -> switch\current; it and switch\other hold
//                                                  such an x.txt each
//   device\script\zero.txt                        -> /dev/zero
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/cache_folder.h"
#include "app/session.h"
#include "catalogue/script_cache.h"
#include "catalogue/script_check.h"
#include "catalogue/script_search.h"
#include "generator/play_history.h"
#include "generator/random_source.h"
#include "platform/win32_file_system.h"
#include "tests/test_files.h"
#include "tests/win32_test_tree.h"

namespace rovanta {
namespace {

// Writes a whole file through its own name, last written `age` seconds ago.
void PutFile(const std::string& path, const std::string& contents, std::int64_t age) {
  const HANDLE h = CreateFileW(testing::Wide932(path).c_str(), GENERIC_WRITE, 0, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << path << " " << GetLastError();
  DWORD written = 0;
  WriteFile(h, contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr);
  const FILETIME then = testing::SecondsAgo(age);
  EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &then)) << path;
  CloseHandle(h);
  ASSERT_EQ(written, contents.size());
}

// Whether the folder lists `name`, as whatever it is.
bool Listed(const std::string& folder, const std::string& name) {
  WIN32_FIND_DATAW data;
  const HANDLE find = FindFirstFileW(testing::Wide932(folder + "\\" + name).c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return true;
}

// The names of a folder's entries, exactly as listed: Wine finds names whatever their case.
std::vector<std::string> ListedNames(Win32FileSystem& fs, const std::string& folder) {
  std::vector<FolderEntry> entries;
  EXPECT_TRUE(fs.ListFolder(folder, &entries).ok()) << folder;
  std::vector<std::string> names;
  for (const FolderEntry& entry : entries) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  return names;
}

class UnixLinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* links = std::getenv("ROVANTA_UNIX_LINKS");
    if (links == nullptr || *links == '\0') {
      if (!testing::UnderWine()) GTEST_SKIP() << "only Wine shows Unix links";
      FAIL() << "no Unix links were prepared: run this under scripts/run-wine-tests.sh";
    }
    links_ = links;
    engine_ = links_ + "\\engine";
  }

  Win32FileSystem fs_;
  std::string links_;
  std::string engine_;
};

// A link named like a stale temporary, to a player's file two hours old: neither the link nor
// the file goes, while real stale temporaries beside them do.
TEST_F(UnixLinksTest, TheCleanUpNeverRemovesAFileThroughALink) {
  const std::string random = engine_ + "\\script\\random";
  PutFile(engine_ + "\\save.dat", "the player's save\r\n", 2 * 60 * 60);
  PutFile(engine_ + "\\script\\a.txt", testing::TitledScript("A"), 0);
  PutFile(engine_ + "\\list.txt.rovanta-2-0.tmp", "script\\a.txt\r\n", 2 * 60 * 60);
  PutFile(random + "\\2_2.txt.rovanta-2-0.tmp", "#", 2 * 60 * 60);

  MsvcRandom random_source;
  Session session(fs_, random_source);
  const StartReport report = session.Start({.program_folder = engine_});
  ASSERT_EQ(report.outcome, StartOutcome::kStarted) << report.refusal.message();
  EXPECT_TRUE(report.output_folder_error.ok()) << report.output_folder_error.message();
  EXPECT_TRUE(report.list_file_error.ok()) << report.list_file_error.message();

  EXPECT_EQ(testing::ReadWholeFile(testing::Wide932(engine_ + "\\save.dat")),
            "the player's save\r\n");
  EXPECT_TRUE(Listed(engine_, "list.txt.rovanta-1-0.tmp"));
  EXPECT_TRUE(Listed(random, "1_1.txt.rovanta-1-0.tmp"));
  EXPECT_FALSE(Listed(engine_, "list.txt.rovanta-2-0.tmp"));
  EXPECT_FALSE(Listed(random, "2_2.txt.rovanta-2-0.tmp"));
}

// Through a linked folder (an engine folder in a linked games folder, say) the files in it
// are themselves, and a stale temporary there goes.
TEST_F(UnixLinksTest, StaleTemporariesInALinkedFolderAreRemoved) {
  const std::string engine = links_ + "\\linked";
  PutFile(engine + "\\script\\a.txt", testing::TitledScript("A"), 0);
  PutFile(engine + "\\list.txt.rovanta-2-0.tmp", "script\\a.txt\r\n", 2 * 60 * 60);
  PutFile(engine + "\\script\\random\\2_2.txt.rovanta-2-0.tmp", "#", 2 * 60 * 60);
  MsvcRandom random_source;
  Session session(fs_, random_source);
  const StartReport report = session.Start({.program_folder = engine});
  ASSERT_EQ(report.outcome, StartOutcome::kStarted) << report.refusal.message();
  EXPECT_FALSE(Listed(links_ + "\\real", "list.txt.rovanta-2-0.tmp"));
  EXPECT_FALSE(Listed(links_ + "\\real\\script\\random", "2_2.txt.rovanta-2-0.tmp"));
  EXPECT_EQ(testing::ReadWholeFile(testing::Wide932(links_ + "\\real\\list.txt")),
            "script\\a.txt\r\n");
}

TEST_F(UnixLinksTest, RemovingALinkIsRefusedAndRemovesNothing) {
  PutFile(engine_ + "\\save.dat", "kept", 0);
  const std::string link = engine_ + "\\list.txt.rovanta-1-0.tmp";
  const Status removed = fs_.RemoveFile(link);
  EXPECT_FALSE(removed.ok());
  EXPECT_EQ(removed.path(), link);
  EXPECT_NE(removed.reason().find("link"), std::string::npos) << removed.message();
  EXPECT_EQ(testing::ReadWholeFile(testing::Wide932(engine_ + "\\save.dat")), "kept");
  EXPECT_TRUE(Listed(engine_, "list.txt.rovanta-1-0.tmp"));
}

// A link to the file beside it whose name differs from its own only in case: the file Wine
// opens by the link's name is found in the right folder under a name that differs only in
// case, which is another entry, and the player's file stays.
TEST_F(UnixLinksTest, ALinkToANameThatDiffersOnlyInCaseIsNotTakenForItself) {
  const std::string folder = links_ + "\\case";
  PutFile(folder + "\\KEPT.TXT", "the player's file\r\n", 0);
  const std::vector<std::string> both = {"KEPT.TXT", "kept.txt"};
  ASSERT_EQ(ListedNames(fs_, folder), both);
  const Status removed = fs_.RemoveFile(folder + "\\kept.txt");
  EXPECT_FALSE(removed.ok());
  EXPECT_NE(removed.reason().find("link"), std::string::npos) << removed.message();
  EXPECT_EQ(testing::ReadWholeFile(testing::Wide932(folder + "\\KEPT.TXT")),
            "the player's file\r\n");
  EXPECT_EQ(ListedNames(fs_, folder), both);
  // The file itself, by its own name, goes (and Wine lists no link that leads nowhere).
  EXPECT_TRUE(fs_.RemoveFile(folder + "\\KEPT.TXT").ok());
  EXPECT_EQ(ListedNames(fs_, folder), std::vector<std::string>{});
}

// Wine lists a link to a file as the file it leads to, no reparse point, and its find data
// are that file's: the listing's facts are the target's, as the query's and the reader's are.
// A link to a folder is a reparse point, and a folder: no facts.
TEST_F(UnixLinksTest, ALinkToAFileListsTheFactsOfTheFileItLeadsTo) {
  PutFile(engine_ + "\\save.dat", "the player's save\r\n", 60);
  const std::string link = engine_ + "\\list.txt.rovanta-1-0.tmp";
  FileFacts target;
  ASSERT_TRUE(fs_.QueryFileFacts(engine_ + "\\save.dat", &target).ok());
  std::vector<FolderEntry> entries;
  ASSERT_TRUE(fs_.ListFolder(engine_, &entries).ok());
  const auto listed = std::find_if(entries.begin(), entries.end(), [](const FolderEntry& e) {
    return e.name == "list.txt.rovanta-1-0.tmp";
  });
  ASSERT_NE(listed, entries.end());
  EXPECT_FALSE(listed->via_link);
  ASSERT_TRUE(listed->has_facts);
  EXPECT_EQ(listed->facts, target);
  FileFacts queried;
  ASSERT_TRUE(fs_.QueryFileFacts(link, &queried).ok());
  EXPECT_EQ(queried, target);
  std::unique_ptr<FileReader> reader;
  ASSERT_TRUE(fs_.OpenForReading(link, &reader).ok());
  FileFacts read;
  ASSERT_TRUE(reader->Facts(&read).ok());
  EXPECT_EQ(read, target);

  ASSERT_TRUE(fs_.ListFolder(links_, &entries).ok());
  const auto folder = std::find_if(entries.begin(), entries.end(),
                                   [](const FolderEntry& e) { return e.name == "linked"; });
  ASSERT_NE(folder, entries.end());
  EXPECT_EQ(folder->kind, EntryKind::kFolder);
  EXPECT_TRUE(folder->via_link);
  EXPECT_FALSE(folder->has_facts);
}

// Wine opens no terminal as a file and gives an error its messages have no words for.
TEST_F(UnixLinksTest, ALinkToATerminalIsADeviceInWords) {
  const std::string tty = links_ + "\\tty.txt";
  std::unique_ptr<FileReader> reader;
  const Status opened = fs_.OpenForReading(tty, &reader);
  EXPECT_FALSE(opened.ok());
  EXPECT_EQ(opened.reason(), "it is a device, not a file") << opened.message();
  std::string title;
  Status error;
  EXPECT_EQ(CheckScriptFile(fs_, tty, &title, nullptr, &error), ScanReason::kUnreadable);
  EXPECT_EQ(error.message(), "cannot open " + tty + ": it is a device, not a file");
}

// Wine lists a FIFO and a link to a device as files; the scan tells them in the words the
// Linux build's listing gives them, so that check and the dialog say what they are.
TEST_F(UnixLinksTest, ScriptsThatAreNoFilesAreToldAsSuch) {
  Catalogue catalogue;
  ScanReport report;
  SearchScripts(fs_, links_ + "\\device\\script", "script\\", &catalogue, {}, &report);
  EXPECT_TRUE(catalogue.empty());
  ASSERT_EQ(report.problems.size(), 2u);
  for (const ScanProblem& problem : report.problems) {
    EXPECT_EQ(problem.reason, ScanReason::kNotRegularFile) << problem.path;
    EXPECT_EQ(problem.detail, "it is a FIFO, socket or device") << problem.path;
  }
}

// What a start with the cache in `cache` catalogues in the engine folder `engine`, and what
// it did with the cache.
struct CachedStart {
  std::string seen;
  StartCacheReport cache;
};
CachedStart StartWithCache(FileSystem& fs, const std::string& engine, const std::string& cache) {
  MsvcRandom random(1);
  Session session(fs, random);
  StartRequest request{.program_folder = engine};
  request.cache_folder = cache;
  CachedStart run;
  run.cache = session.Start(request).cache;
  for (const CatalogueEntry& script : session.catalogue().entries) {
    run.seen += script.path + " | " + script.title + "\n";
  }
  return run;
}

// What changed just before a start is read again at the next, whatever its facts: the files
// made for a test are waited for until they are older than that.
void WaitUntilOlderThanTheRacyWindow(FileSystem& fs, const std::vector<std::string>& paths) {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const std::int64_t now_ns =
      static_cast<std::int64_t>(((std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime) -
                                116444736000000000ull) *
      100;
  std::int64_t latest = 0;
  for (const std::string& path : paths) {
    FileFacts facts;
    ASSERT_TRUE(fs.QueryFileFacts(path, &facts).ok()) << path;
    latest = std::max({latest, facts.changed_ns, facts.last_write_ns});
  }
  const std::int64_t wait_ms = (latest + 4'500'000'000 - now_ns) / 1'000'000;
  if (wait_ms > 0) Sleep(static_cast<DWORD>(wait_ms));
}

// Files of one size and one last write that are other files are never taken for each other:
// the listing tells each one's id. Two engine folders whose names differ only in case share
// a cache folder; a folder link is switched to another folder between two starts.
TEST_F(UnixLinksTest, OtherFilesOfOneSizeAndTimeAreNeverTakenForEachOther) {
  const std::string cache = links_ + "\\cache-of-twins";
  const std::string game = links_ + "\\twins\\Game", twin = links_ + "\\twins\\game";
  const std::string engine = links_ + "\\switch";
  WaitUntilOlderThanTheRacyWindow(
      fs_, {game + "\\script\\x.txt", twin + "\\script\\x.txt", links_ + "\\switch\\current\\x.txt",
            links_ + "\\switch\\other\\x.txt"});
  if (HasFatalFailure()) return;
  EXPECT_EQ(StartWithCache(fs_, game, cache).seen, "script\\x.txt | Alpha\n");
  EXPECT_EQ(StartWithCache(fs_, twin, cache).seen, "script\\x.txt | Bravo\n");
  EXPECT_EQ(StartWithCache(fs_, game, cache).seen, "script\\x.txt | Alpha\n");

  const CachedStart first = StartWithCache(fs_, engine, cache);
  ASSERT_EQ(first.seen, "script\\stage\\x.txt | Alpha\n");
  ASSERT_TRUE(first.cache.written) << first.cache.write_error.message();
  // The link's own name stays: the folder it leads to is another.
  const std::wstring current = testing::Wide932(engine + "\\current");
  ASSERT_TRUE(MoveFileExW(current.c_str(), testing::Wide932(engine + "\\was").c_str(), 0))
      << GetLastError();
  ASSERT_TRUE(MoveFileExW(testing::Wide932(engine + "\\other").c_str(), current.c_str(), 0))
      << GetLastError();
  const CachedStart switched = StartWithCache(fs_, engine, cache);
  EXPECT_EQ(switched.seen, "script\\stage\\x.txt | Bravo\n");
  EXPECT_EQ(switched.cache.trusted, 0u);
}

// What Wine shows as a file in the cache's place, while it is a device or a pipe, is never
// read: a start would otherwise read /dev/zero to its limit, or wait on the pipe.
TEST_F(UnixLinksTest, ADeviceOrAPipeInTheCachesPlaceIsNeverRead) {
  for (const char* name : {"zero.cache", "fifo.cache"}) {
    SCOPED_TRACE(name);
    ScriptCache cache;
    Status error;
    const ScriptCacheProblem problem =
        LoadScriptCache(fs_, links_ + "\\" + name, "Z:\\game", &cache, &error);
    EXPECT_TRUE(problem == ScriptCacheProblem::kNotAFile ||
                problem == ScriptCacheProblem::kUnreadable)
        << static_cast<int>(problem) << " " << error.message();
    EXPECT_EQ(cache.size(), 0u);
  }
}

// A link named like a long unused cache file, to a file of the player's that starts as one
// does: the upkeep of the cache folder removes neither.
TEST_F(UnixLinksTest, TheCacheFolderUpkeepNeverRemovesAFileThroughALink) {
  TidyCacheFolder(fs_, links_ + "\\cache\\", "ffffffffffffffff.cache");
  EXPECT_TRUE(Listed(links_ + "\\cache", "00000000000000aa.cache"));
  EXPECT_TRUE(Listed(links_, "kept.cache"));
}

// Wine lists a FIFO and a link to a device as plain files; only the open tells what they are.
// The history notes them as the Linux build does from its listing, and counts neither.
TEST_F(UnixLinksTest, AFifoAndALinkToADeviceAreNoHistory) {
  const std::string random = links_ + "\\history\\script\\random";
  const PlayHistory history = ReadPlayHistory(fs_, EngineAccess(fs_), random, Catalogue());
  EXPECT_EQ(history.files_counted, 0);
  ASSERT_EQ(history.notes.size(), 2u);
  for (const HistoryNote& note : history.notes) {
    SCOPED_TRACE(note.path);
    EXPECT_EQ(note.verdict, HistoryVerdict::kNotRegularFile);
    EXPECT_EQ(HistoryVerdictText(note.verdict, note.encoding), "not a regular file");
    EXPECT_EQ(note.detail, "it is a FIFO, socket or device");
  }
  EXPECT_EQ(history.notes[0].path, random + "\\fifo.txt");
  EXPECT_EQ(history.notes[1].path, random + "\\zero.txt");
}

// Wine lists a Unix name with '?' or ':' as it is: both are characters Windows forbids in
// names, and told so, the '?' taken for no character the listing could not carry.
TEST_F(UnixLinksTest, NamesWithCharactersWindowsForbidsAreToldSo) {
  Catalogue catalogue;
  ScanReport report;
  SearchScripts(fs_, links_ + "\\names\\script", "script\\", &catalogue, ScanOptions(), &report);
  EXPECT_EQ(catalogue.size(), 0);
  ASSERT_EQ(report.problems.size(), 2u);
  for (const ScanProblem& problem : report.problems) {
    SCOPED_TRACE(problem.path);
    EXPECT_EQ(problem.reason, ScanReason::kNameNotRepresentable);
    EXPECT_EQ(problem.name, NameVerdict::kForbiddenCharacter);
    EXPECT_EQ(problem.detail, "the name holds a character that Windows does not allow in names");
    EXPECT_EQ(problem.shown_name, "");
  }
}

}  // namespace
}  // namespace rovanta
