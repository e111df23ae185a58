#include "platform/posix_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/session.h"
#include "engine/engine_name.h"
#include "generator/play_history.h"
#include "generator/random_source.h"
#include "platform/process.h"
#include "tests/catalogue_lists.h"
#include "tests/listing_orders.h"
#include "tests/test_files.h"

namespace rovanta {
namespace {

namespace fsys = std::filesystem;

class PosixFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/rovanta-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fsys::remove_all(root_); }

  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }

  void Write(const std::string& relative, const std::string& bytes) {
    fsys::create_directories(fsys::path(Path(relative)).parent_path());
    std::ofstream(Path(relative), std::ios::binary) << bytes;
  }

  std::string Read(const std::string& relative) {
    std::ifstream in(Path(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The last write of `relative` set to `seconds` and `nanoseconds` since 1970; its last
  // access too.
  void SetLastWrite(const std::string& relative, std::int64_t seconds, long nanoseconds) {
    const struct timespec times[2] = {{static_cast<time_t>(seconds), nanoseconds},
                                      {static_cast<time_t>(seconds), nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, Path(relative).c_str(), times, 0), 0) << relative;
  }

  FileFacts Query(const std::string& relative) {
    FileFacts facts;
    const Status status = fs_.QueryFileFacts(Path(relative), &facts);
    EXPECT_TRUE(status.ok()) << status.message();
    return facts;
  }

  std::string root_;
  PosixFileSystem fs_;
};

std::int64_t Nanoseconds(const struct timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The system stamps an inode's change with a clock that moves in ticks of a few
// milliseconds: until it moves on, a change gives the same time as the one before.
void WaitForTheChangeClockToPass(std::int64_t changed_ns) {
  for (;;) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    if (Nanoseconds(now) > changed_ns) return;
    const struct timespec pause = {0, 1000000};
    nanosleep(&pause, nullptr);
  }
}

// Whichever way they are asked for, a file's facts are what stat tells of it, to the
// nanosecond; a link leads to its file's, and the listing, which reads no more than names
// and types, tells none.
TEST_F(PosixFileSystemTest, TellsAFilesFactsAsStatDoesWhicheverWayAsked) {
  Write("a.txt", "twelve bytes");
  SetLastWrite("a.txt", 1700000000, 123456789);
  fsys::create_symlink(Path("a.txt"), Path("link.txt"));
  struct stat st;
  ASSERT_EQ(stat(Path("a.txt").c_str(), &st), 0);
  const FileFacts expected = {.size = 12,
                              .last_write_ns = 1700000000123456789,
                              .volume = static_cast<std::uint64_t>(st.st_dev),
                              .identity = static_cast<std::uint64_t>(st.st_ino),
                              .changed_ns = Nanoseconds(st.st_ctim)};
  // By the whole path, then relative to the folder the listing keeps open.
  EXPECT_EQ(Query("a.txt"), expected);
  std::vector<FolderEntry> entries;
  ASSERT_TRUE(fs_.ListFolder(root_, &entries).ok());
  ASSERT_EQ(entries.size(), 2u);
  for (const FolderEntry& e : entries) EXPECT_FALSE(e.has_facts) << e.name;
  EXPECT_EQ(Query("a.txt"), expected);
  EXPECT_EQ(Query("link.txt"), expected);
  for (const char* name : {"a.txt", "link.txt"}) {
    std::unique_ptr<FileReader> reader;
    ASSERT_TRUE(fs_.OpenForReading(Path(name), &reader).ok());
    FileFacts facts;
    const Status status = reader->Facts(&facts);
    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_EQ(facts, expected) << name;
  }

  // ext4 keeps times up to the year 2446, past the reach of 64 bits of nanoseconds.
  SetLastWrite("a.txt", 13000000000, 0);
  EXPECT_EQ(Query("a.txt").last_write_ns, std::numeric_limits<std::int64_t>::max());
}

TEST_F(PosixFileSystemTest, TellsNoFactsOfWhatIsNoRegularFile) {
  fsys::create_directory(Path("sub"));
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  fsys::create_symlink(Path("missing"), Path("dangling"));
  const struct {
    const char* name;
    ErrorKind kind;
  } cases[] = {
      {"missing", ErrorKind::kNotFound},     {"dangling", ErrorKind::kNotFound},
      {"sub/missing", ErrorKind::kNotFound}, {"sub", ErrorKind::kNotRegularFile},
      {"fifo", ErrorKind::kNotRegularFile},
  };
  for (const auto& c : cases) {
    FileFacts facts;
    const Status status = fs_.QueryFileFacts(Path(c.name), &facts);
    EXPECT_EQ(status.kind(), c.kind) << c.name << ": " << status.message();
    EXPECT_EQ(status.path(), Path(c.name));
  }
  // A reader open on a FIFO (an entry swapped for one after the listing).
  std::unique_ptr<FileReader> reader;
  ASSERT_TRUE(fs_.OpenForReading(Path("fifo"), &reader).ok());
  FileFacts facts;
  EXPECT_EQ(reader->Facts(&facts).kind(), ErrorKind::kNotRegularFile);
}

// Every way a file's bytes may change behind the same name and size, down to the times set
// back as they were, tells other facts; a rename keeps the file's identity.
TEST_F(PosixFileSystemTest, FactsTellAChangedOrReplacedFileFromTheOldOne) {
  constexpr std::int64_t kThen = 1600000000;
  Write("a.txt", "before");
  SetLastWrite("a.txt", kThen, 0);
  const FileFacts old = Query("a.txt");
  WaitForTheChangeClockToPass(old.changed_ns);

  Write("a.txt", "after!");
  const FileFacts written = Query("a.txt");
  EXPECT_EQ(written.size, old.size);
  EXPECT_NE(written.last_write_ns, old.last_write_ns);

  // The same inode with its times set back: only the change time, which no program can set,
  // still tells.
  SetLastWrite("a.txt", kThen, 0);
  const FileFacts set_back = Query("a.txt");
  EXPECT_EQ(set_back.last_write_ns, old.last_write_ns);
  EXPECT_EQ(set_back.identity, old.identity);
  EXPECT_NE(set_back, old);

  // Another file of the same size and times, renamed over it: another inode.
  Write("b.txt", "other!");
  SetLastWrite("b.txt", kThen, 0);
  ASSERT_EQ(rename(Path("b.txt").c_str(), Path("a.txt").c_str()), 0);
  const FileFacts replaced = Query("a.txt");
  EXPECT_EQ(replaced.size, old.size);
  EXPECT_EQ(replaced.last_write_ns, old.last_write_ns);
  EXPECT_NE(replaced.identity, old.identity);

  ASSERT_EQ(rename(Path("a.txt").c_str(), Path("c.txt").c_str()), 0);
  const FileFacts renamed = Query("c.txt");
  EXPECT_EQ(renamed.volume, replaced.volume);
  EXPECT_EQ(renamed.identity, replaced.identity);
  EXPECT_EQ(renamed.size, replaced.size);
  EXPECT_EQ(renamed.last_write_ns, replaced.last_write_ns);
}

// Facts are asked from reader threads while the walk lists, and so changes which folders it
// keeps open for them to reach files through: every answer is still the file's own.
TEST_F(PosixFileSystemTest, TellsFactsToSeveralThreadsWhileTheWalkLists) {
  std::vector<std::string> files;
  for (int f = 0; f < 4; ++f) {
    for (const char* name : {"a.txt", "b.txt"}) {
      files.push_back("f" + std::to_string(f) + "/" + name);
      Write(files.back(), files.back());
    }
  }
  std::vector<FileFacts> expected;
  for (const std::string& file : files) expected.push_back(Query(file));
  std::atomic<bool> done = false;
  std::vector<std::thread> readers;
  std::atomic<int> wrong = 0;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      while (!done) {
        for (std::size_t i = 0; i < files.size(); ++i) {
          FileFacts facts;
          if (!fs_.QueryFileFacts(Path(files[i]), &facts).ok() || facts != expected[i]) ++wrong;
        }
      }
    });
  }
  std::vector<FolderEntry> entries;
  for (int round = 0; round < 200; ++round) {
    ASSERT_TRUE(fs_.ListFolder(root_, &entries).ok());
    ASSERT_TRUE(fs_.ListFolder(Path("f" + std::to_string(round % 4)), &entries).ok());
  }
  done = true;
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(wrong, 0);
}

// Sets (or, given nothing, unsets) an environment variable for as long as it lives.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* was = getenv(name)) was_ = was;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (was_) {
      setenv(name_, was_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> was_;
};

TEST(PosixProcessTest, KeepsItsCacheWhereTheXdgRulesSay) {
  using Value = std::optional<std::string>;
  const struct {
    Value xdg_cache_home;
    Value home;
    std::string folder;  // Empty: none found.
  } cases[] = {
      {"/var/cache/u", "/home/u", "/var/cache/u/rovanta"},
      {"/var/cache/u//", "/home/u", "/var/cache/u/rovanta"},
      {"/", "/home/u", "/rovanta"},
      {"/var/cache/u", std::nullopt, "/var/cache/u/rovanta"},
      // Not a full path: ignored, as the XDG rules have it.
      {"cache", "/home/u", "/home/u/.cache/rovanta"},
      {"", "/home/u", "/home/u/.cache/rovanta"},
      {std::nullopt, "/home/u", "/home/u/.cache/rovanta"},
      {std::nullopt, "/home/u/", "/home/u/.cache/rovanta"},
      {std::nullopt, "/", "/.cache/rovanta"},
      {std::nullopt, "/home/\xE6\x98\x9F", "/home/\xE6\x98\x9F/.cache/rovanta"},
      {std::nullopt, std::nullopt, ""},
      {std::nullopt, "", ""},
      {std::nullopt, "home/u", ""},
      {"cache", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    const ScopedVariable xdg("XDG_CACHE_HOME", c.xdg_cache_home);
    const ScopedVariable home("HOME", c.home);
    const std::string shown = "XDG_CACHE_HOME=" + c.xdg_cache_home.value_or("(unset)") +
                              " HOME=" + c.home.value_or("(unset)");
    std::string folder = "untouched";
    const Status status = ThisProcess().UserCacheFolder(&folder);
    if (c.folder.empty()) {
      EXPECT_EQ(status.kind(), ErrorKind::kNotFound) << shown;
      EXPECT_NE(status.message(), "") << shown;
      EXPECT_EQ(folder, "untouched") << shown;
    } else {
      EXPECT_TRUE(status.ok()) << shown << ": " << status.message();
      EXPECT_EQ(folder, c.folder) << shown;
    }
  }
}

TEST_F(PosixFileSystemTest, ListsInTheOrderWindowsGivesAndClassifies) {
  for (const char* name : {"b.txt", "_x.txt", "A.txt", "Z.txt", "a.txt", "9.txt", "10.txt"}) {
    Write(name, "");
  }
  fsys::create_directory(Path("sub"));
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  fsys::create_symlink(Path("missing"), Path("dangling"));
  fsys::create_directory_symlink(Path("sub"), Path("link"));

  std::vector<FolderEntry> entries;
  ASSERT_TRUE(fs_.ListFolder(root_, &entries).ok());
  std::vector<std::string> names;
  for (const FolderEntry& e : entries) names.push_back(e.name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"10.txt", "9.txt", "A.txt", "a.txt", "b.txt", "dangling",
                                      "fifo", "link", "sub", "Z.txt", "_x.txt"}));
  auto kind_of = [&](const std::string& name) {
    for (const FolderEntry& e : entries) {
      if (e.name == name) return std::make_pair(e.kind, e.via_link);
    }
    return std::make_pair(EntryKind::kOther, true);
  };
  EXPECT_EQ(kind_of("a.txt"), std::make_pair(EntryKind::kRegularFile, false));
  EXPECT_EQ(kind_of("sub"), std::make_pair(EntryKind::kFolder, false));
  EXPECT_EQ(kind_of("link"), std::make_pair(EntryKind::kFolder, true));
  EXPECT_EQ(kind_of("fifo"), std::make_pair(EntryKind::kOther, false));
  EXPECT_EQ(kind_of("dangling").first, EntryKind::kBroken);

  EXPECT_EQ(fs_.ListFolder(Path("nothing"), &entries).kind(), ErrorKind::kNotFound);
}

// Names whose bytes, or whose ASCII letters alone, sort otherwise than Windows lists them.
TEST_F(PosixFileSystemTest, ListsEachFolderInTheOrderWindowsGives) {
  int folder = 0;
  for (const std::vector<std::string>& expected : testing::WindowsListingOrders()) {
    const std::string at = "order" + std::to_string(folder++);
    // Made in the reverse order, so that an order of creation is no help either.
    for (auto name = expected.rbegin(); name != expected.rend(); ++name) {
      Write(at + "/" + *name, "");
    }
    std::vector<FolderEntry> entries;
    ASSERT_TRUE(fs_.ListFolder(Path(at), &entries).ok());
    std::vector<std::string> names;
    for (const FolderEntry& e : entries) names.push_back(e.name);
    EXPECT_EQ(names, expected);
  }
}

TEST_F(PosixFileSystemTest, ProbesLikeTheEnginePlatform) {
  Write("f", "");
  fsys::create_symlink(Path("missing"), Path("dangling"));
  EXPECT_EQ(fs_.Probe(root_), ProbeResult::kFolder);
  EXPECT_EQ(fs_.Probe(root_ + "/"), ProbeResult::kNothing);
  EXPECT_EQ(fs_.Probe(Path("f")), ProbeResult::kNonFolder);
  EXPECT_EQ(fs_.Probe(Path("dangling")), ProbeResult::kNonFolder);
  EXPECT_EQ(fs_.Probe(Path("none")), ProbeResult::kNothing);
  EXPECT_EQ(fs_.Probe(Path("f/x")), ProbeResult::kNothing);
}

TEST_F(PosixFileSystemTest, GivesTheEngineCodePage932Names) {
  struct Case {
    std::string native;
    NameVerdict verdict;
    std::string engine;
  } cases[] = {
      {"a b.txt", NameVerdict::kOk, "a b.txt"},
      {"\xE6\x98\x9F.txt", NameVerdict::kOk, "\x90\xAF.txt"},        // 星
      {"\xE9\xAB\x99.txt", NameVerdict::kOk, "\xFB\xFC.txt"},        // 髙, as Windows has it
      {"\xE8\xA1\xA8", NameVerdict::kOk, "\x95\x5C"},                // 表
      {"\xE3\x80\x9C.txt", NameVerdict::kNotRepresentable, ""},      // 〜 comes back as ～
      {"\xF0\x9F\x8E\xB5.txt", NameVerdict::kNotRepresentable, ""},  // Outside code page 932.
      {"\xFF.txt", NameVerdict::kNotRepresentable, ""},              // Not UTF-8.
      {"a\nb.txt", NameVerdict::kForbiddenCharacter, ""},
      {"a\rb.txt", NameVerdict::kForbiddenCharacter, ""},
      {"a\x01.txt", NameVerdict::kForbiddenCharacter, ""},
  };
  for (const Case& c : cases) {
    std::string engine;
    EXPECT_EQ(EngineName(fs_.NativeNameEncoding(), c.native, &engine), c.verdict) << c.native;
    if (c.verdict == NameVerdict::kOk) {
      EXPECT_EQ(engine, c.engine) << c.native;
    }
  }
  for (char c : std::string_view("\\:*?\"<>|")) {
    std::string engine;
    EXPECT_EQ(EngineName(fs_.NativeNameEncoding(), std::string("a") + c + ".txt", &engine),
              NameVerdict::kForbiddenCharacter);
  }
}

// EngineName may be asked from any thread: threads that meet characters none
// has met yet, each in its own order, get the answers one thread gets. Under the thread
// sanitizer, any table they shared would be a race.
TEST_F(PosixFileSystemTest, GivesEngineNamesToSeveralThreadsAtOnce) {
  std::vector<std::string> names;
  // 2,000 CJK characters, each in a name of its own: a good part of them in code page 932.
  for (char32_t c = 0x4E00; c < 0x4E00 + 2000; ++c) {
    std::string name = "s";
    name += static_cast<char>(0xE0 | (c >> 12));
    name += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    name += static_cast<char>(0x80 | (c & 0x3F));
    names.push_back(name + ".txt");
  }
  struct Answer {
    NameVerdict verdict;
    std::string engine;
    bool operator==(const Answer&) const = default;
  };
  auto ask = [&](std::size_t first, std::vector<Answer>* answers) {
    answers->assign(names.size(), {});
    for (std::size_t k = 0; k < names.size(); ++k) {
      const std::size_t i = (first + k) % names.size();
      Answer& a = (*answers)[i];
      a.verdict = EngineName(fs_.NativeNameEncoding(), names[i], &a.engine);
      if (a.verdict != NameVerdict::kOk) a.engine.clear();
    }
  };
  constexpr std::size_t kThreads = 4;
  std::vector<std::vector<Answer>> answers(kThreads);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back(ask, t * names.size() / kThreads, &answers[t]);
  }
  for (std::thread& thread : threads) thread.join();
  std::vector<Answer> alone;
  ask(0, &alone);
  EXPECT_EQ(alone[0].engine, "s\x88\xEA.txt");  // 一
  EXPECT_NE(std::count_if(alone.begin(), alone.end(),
                          [](const Answer& a) { return a.verdict == NameVerdict::kOk; }),
            0);
  EXPECT_NE(std::count_if(alone.begin(), alone.end(),
                          [](const Answer& a) { return a.verdict != NameVerdict::kOk; }),
            0);
  for (std::size_t t = 0; t < kThreads; ++t) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      ASSERT_EQ(answers[t][i], alone[i]) << "thread " << t << ", name " << i;
    }
  }
}

// The history counts the files the engine could open, as the Windows build does (it cannot
// open them): the plural scripts a device name or a character code page 932 lacks names are
// left out, so that a fresh draw is the same on both. A name code page 932 holds counts.
TEST_F(PosixFileSystemTest, HistoryCountsOnlyNamesTheEngineCouldOpen) {
  const std::vector<std::string> paths = {"script\\a.txt", "script\\b.txt"};
  const std::vector<std::string> titles = {"A", "B"};
  Write("script/random/1_1.txt", testing::PluralScriptOf({0}, paths, titles));
  Write("script/random/\xE6\x98\x9F.txt", testing::PluralScriptOf({0}, paths, titles));  // 星
  const struct {
    std::string name;
    NameVerdict verdict;
  } left_out[] = {
      {"aux.txt", NameVerdict::kReservedDeviceName},
      {"\xE6\xB3\xA2\xE3\x80\x9C\xE7\xB7\x9A.txt", NameVerdict::kNotRepresentable},  // 波〜線
      {"\xC3\xA9.txt", NameVerdict::kNotRepresentable},                              // é
      {"a\nb.txt", NameVerdict::kForbiddenCharacter},
  };
  for (const auto& f : left_out) {
    Write("script/random/" + f.name, testing::PluralScriptOf({1}, paths, titles));
  }
  Catalogue catalogue;
  for (std::size_t i = 0; i < paths.size(); ++i) catalogue.entries.push_back({paths[i], titles[i]});
  const PlayHistory history =
      ReadPlayHistory(fs_, EngineAccess(fs_), Path("script/random"), catalogue);
  EXPECT_EQ(history.play_counts, (std::vector<int>{2, 0}));
  EXPECT_EQ(history.files_counted, 2);
  std::vector<std::pair<std::string, NameVerdict>> noted, expected;
  for (const HistoryNote& note : history.notes) {
    EXPECT_EQ(note.verdict, HistoryVerdict::kNameNotRepresentable) << note.path;
    noted.emplace_back(note.path, note.name);
  }
  for (const auto& f : left_out) expected.emplace_back(Path("script/random/" + f.name), f.verdict);
  std::sort(noted.begin(), noted.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(noted, expected);
}

// What the engine could not open is no history, on real folders as on the Windows build: a
// file whose path as the engine opens it (below Z:, through Wine) would pass 259 bytes, told
// in the words the scan has for a script too long; a FIFO, a link to a device and a link
// whose target is gone, which are never opened. The start gives the scan and the history
// the same verdict.
TEST_F(PosixFileSystemTest, TheHistoryLeavesOutWhatTheEngineCouldNotOpen) {
  // Z:, the folder, a separator, then script\random\ and the name: 259 bytes at most.
  const std::size_t room = 259 - (2 + root_.size() + 1) - 14;
  Write("script/a.txt", testing::TitledScript("A"));
  // At 260 bytes, as script\s...s.txt.
  Write("script/" + std::string(room + 4, 's') + ".txt", testing::TitledScript("S"));
  const std::vector<std::string> paths = {"script\\a.txt"};
  const std::vector<std::string> titles = {"A"};
  const std::string plural = testing::PluralScriptOf({0}, paths, titles);
  Write("script/random/" + std::string(room - 4, 'f') + ".txt", plural);
  Write("script/random/" + std::string(room - 3, 'o') + ".txt", plural);
  ASSERT_EQ(mkfifo(Path("script/random/fifo.txt").c_str(), 0600), 0);
  fsys::create_symlink("/dev/zero", Path("script/random/zero.txt"));
  fsys::create_symlink(Path("missing"), Path("script/random/gone.txt"));
  MsvcRandom random;
  Session session(fs_, random);
  StartRequest request;
  request.program_folder = root_;
  request.kind = StartKind::kLookOnly;
  request.read_history = true;
  const StartReport report = session.Start(request);
  ASSERT_EQ(report.outcome, StartOutcome::kStarted);
  const PlayHistory& history = report.history;
  EXPECT_EQ(history.files_counted, 1);
  EXPECT_EQ(history.play_counts, (std::vector<int>{1}));
  std::vector<std::string> noted;
  for (const HistoryNote& note : history.notes) {
    noted.push_back(note.path.substr(Path("script/random/").size()) + ": " +
                    std::string(HistoryVerdictText(note.verdict, note.encoding)) + " (" +
                    note.detail + ")");
  }
  std::sort(noted.begin(), noted.end());
  EXPECT_EQ(noted, (std::vector<std::string>{
                       "fifo.txt: not a regular file (it is a FIFO, socket or device)",
                       "gone.txt: cannot be read (it is a link whose target is missing)",
                       std::string(room - 3, 'o') +
                           ".txt: the path is too long for the engine (the engine would open "
                           "it by a path of 260 bytes, and it opens at most 259)",
                       "zero.txt: not a regular file (it is a FIFO, socket or device)",
                   }));
  // The scan walks script\random\ too, and says the same of each of them.
  for (const HistoryNote& note : history.notes) {
    const auto problem = std::find_if(report.scan.problems.begin(), report.scan.problems.end(),
                                      [&](const ScanProblem& p) { return p.path == note.path; });
    ASSERT_NE(problem, report.scan.problems.end()) << note.path;
    EXPECT_EQ(ScanReasonText(problem->reason, problem->encoding),
              HistoryVerdictText(note.verdict, note.encoding));
    EXPECT_EQ(problem->detail, note.detail);
  }
  ASSERT_EQ(report.scan.problems.size(), history.notes.size() + 1);
  const ScanProblem& script = report.scan.problems.back();  // After the folder random.
  EXPECT_EQ(script.path, Path("script/" + std::string(room + 4, 's') + ".txt"));
  EXPECT_EQ(script.detail,
            "the engine would open it by a path of 260 bytes, and it opens at most 259");
}

TEST_F(PosixFileSystemTest, WritesNewFilesWholeAndNeverOverwrites) {
  Write("taken.txt", "old");
  EXPECT_EQ(fs_.WriteNewFile(Path("taken.txt"), "new").kind(), ErrorKind::kAlreadyExists);
  EXPECT_EQ(Read("taken.txt"), "old");
  fsys::create_directory(Path("dir.txt"));
  EXPECT_EQ(fs_.WriteNewFile(Path("dir.txt"), "new").kind(), ErrorKind::kAlreadyExists);
  ASSERT_TRUE(fs_.WriteNewFile(Path("fresh.txt"), "a\r\nb").ok());
  EXPECT_EQ(Read("fresh.txt"), "a\r\nb");
  ASSERT_TRUE(fs_.ReplaceWholeFile(Path("taken.txt"), "replaced").ok());
  EXPECT_EQ(Read("taken.txt"), "replaced");
  EXPECT_EQ(fs_.ReplaceWholeFile(Path("none/list.txt"), "x").kind(), ErrorKind::kNotFound);
  std::vector<std::string> left;
  for (const auto& e : fsys::directory_iterator(root_)) left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"dir.txt", "fresh.txt", "taken.txt"}));
}

TEST_F(PosixFileSystemTest, CataloguesARealTreeWithoutHangingOrLooping) {
  using testing::TitledScript;
  Write("script/a.txt", TitledScript("A"));
  Write("script/\xE6\x98\x9F/\xE9\xAB\x99.txt", TitledScript("\x90\xAF"));  // 星/髙.txt
  Write("script/\xE3\x80\x9C.txt", TitledScript("wave"));                   // 〜.txt
  Write("script/bad\nname.txt", TitledScript("newline"));
  Write("script/sub/b.c", TitledScript("B"));
  ASSERT_EQ(mkfifo(Path("script/sub/pipe.txt").c_str(), 0600), 0);
  fsys::create_symlink(Path("script/gone.txt"), Path("script/sub/dangling.txt"));
  fsys::create_directory_symlink(Path("script"), Path("script/sub/loop"));
  Write("script/locked.txt", TitledScript("L"));
  chmod(Path("script/locked.txt").c_str(), 0);
  const bool root_reads_anyway = geteuid() == 0;

  MsvcRandom random;
  Session session(fs_, random);
  const StartReport report = session.Start({.program_folder = root_});
  const int size = session.catalogue().size();
  const std::vector<std::string> paths = testing::PathsOf(session.catalogue());
  std::vector<std::string> expected_paths = {"script\\a.txt", "script\\sub\\b.c",
                                             "script\\\x90\xAF\\\xFB\xFC.txt"};
  if (root_reads_anyway) expected_paths.insert(expected_paths.begin() + 1, "script\\locked.txt");
  EXPECT_EQ(size, static_cast<int>(expected_paths.size()));
  EXPECT_EQ(paths, expected_paths);
  std::string list;
  for (const std::string& p : expected_paths) list += p + "\r\n";
  EXPECT_EQ(Read("list.txt"), list);
  EXPECT_TRUE(report.output_folder_error.ok()) << report.output_folder_error.message();
  EXPECT_TRUE(report.list_file_error.ok()) << report.list_file_error.message();

  std::vector<std::pair<std::string, ScanReason>> problems;
  for (const ScanProblem& p : report.scan.problems) {
    problems.emplace_back(p.path.substr(root_.size()), p.reason);
  }
  std::vector<std::pair<std::string, ScanReason>> expected_problems = {
      {"/script/bad\nname.txt", ScanReason::kNameNotRepresentable},
      {"/script/sub/dangling.txt", ScanReason::kUnreadable},
      {"/script/sub/loop", ScanReason::kFolderLoop},
      {"/script/sub/pipe.txt", ScanReason::kNotRegularFile},
      {"/script/\xE3\x80\x9C.txt", ScanReason::kNameNotRepresentable},
  };
  if (!root_reads_anyway) {
    expected_problems.insert(expected_problems.begin() + 1,
                             {"/script/locked.txt", ScanReason::kUnreadable});
  }
  EXPECT_EQ(problems, expected_problems);
}

}  // namespace
}  // namespace rovanta
