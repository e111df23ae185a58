// Engine folders whose names end in the byte of a backslash, at every depth, catalogued and
// pressed on every file system the core runs on (see tests/engine_places.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/press.h"
#include "app/session.h"
#include "generator/pick_random_scripts.h"
#include "generator/random_source.h"
#include "platform/native_file_system.h"
#include "tests/catalogue_lists.h"
#include "tests/engine_places.h"
#include "tests/support/scripted_random.h"
#include "tests/test_files.h"

namespace rovanta {
namespace {

using testing::Backend;
using testing::Backends;
using testing::MemoryPlace;
using testing::Place;

// Code page 932 names whose last byte is 0x5C.
constexpr std::string_view kHyou = "\x95\x5C";             // 表
constexpr std::string_view kSo = "\x83\x5C";               // ソ
constexpr std::string_view kDaihyou = "\x91\xE3\x95\x5C";  // 代表
constexpr std::string_view kKinou = "\x8B\x40\x94\x5C";    // 機能
constexpr std::string_view kYo = "\x97\x5C";               // 予
constexpr std::string_view kShin = "\x90\x5C";             // 申
constexpr std::string_view kDaiju = "\x91\xE6\x8F\x5C";    // 第十
constexpr std::string_view kNou = "\x94\x5C";              // 能

std::string Cat(std::initializer_list<std::string_view> parts) {
  std::string all;
  for (std::string_view p : parts) all.append(p);
  return all;
}

TEST(PathSeparatorTest, ATrailByte5CIsNoSeparator) {
  const LeadByteTable& sjis = LeadByteTable::CodePage932();
  const struct {
    std::string path;
    bool ends;
    std::size_t last;  // npos: no separator.
  } cases[] = {
      {"", false, std::string::npos},
      {"C:\\game\\", true, 7},
      {"C:\\game", false, 2},
      {"C:/game/", true, 7},
      {Cat({"C:\\", kHyou}), false, 2},
      {Cat({"C:\\", kHyou, "\\"}), true, 5},
      {Cat({"C:\\", kDaihyou}), false, 2},
      {Cat({kSo, kSo}), false, std::string::npos},
      {Cat({"\x81\x81", "\\"}), true, 2},  // A character of two lead bytes, then '\\'.
      {Cat({"a\x81", "\\"}), false, std::string::npos},
      {"\x81", false, std::string::npos},
      {"\\\x81", false, 0},  // A lead byte with nothing after it is a character by itself.
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EndsInSeparator(c.path, '\\', sjis), c.ends) << c.path;
    EXPECT_EQ(FindLastSeparator(c.path, '\\', sjis), c.last) << c.path;
  }
  // Without lead bytes, and with '/' alone as the separator, a backslash is a name's byte.
  EXPECT_TRUE(EndsInSeparator(Cat({"C:\\", kHyou}), '\\', LeadByteTable::SingleByte()));
  EXPECT_FALSE(EndsInSeparator("/game\\", '/', LeadByteTable::SingleByte()));
  EXPECT_TRUE(EndsInSeparator("/game/", '/', LeadByteTable::SingleByte()));
}

std::vector<std::string> Lines(const std::string& list) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < list.size()) {
    const std::size_t end = list.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back("<no CR LF>" + list.substr(at));
      break;
    }
    lines.push_back(list.substr(at, end - at));
    at = end + 2;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

class EngineFolderPathsTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override { place_ = GetParam().make(); }
  std::unique_ptr<Place> place_;
};

// A program folder below the test's folder, as the player names it: the last names of each
// end in the byte 0x5C.
struct ProgramFolderCase {
  const char* what;
  std::vector<std::string_view> names;
  bool trailing_separator;
};

const ProgramFolderCase kProgramFolders[] = {
    {"表", {kHyou}, false},
    {"表 with a separator", {kHyou}, true},
    {"ソ/代表", {kSo, kDaihyou}, false},
    {"第十/ソ with a separator", {kDaiju, kSo}, true},
};

// Scripts in folders named with 0x5C trail bytes at every depth, and a file so named too; the
// catalogue must hold every one, with the engine's bytes and backslashes.
struct ScriptCase {
  std::vector<std::string> below_script;
  std::string engine_path;
};

const std::vector<ScriptCase>& Scripts() {
  static const std::vector<ScriptCase> scripts = {
      {{std::string(kDaihyou), "a.txt"}, Cat({"script\\", kDaihyou, "\\a.txt"})},
      {{std::string(kKinou), std::string(kSo), "b.c"},
       Cat({"script\\", kKinou, "\\", kSo, "\\b.c"})},
      {{std::string(kShin), std::string(kDaiju), std::string(kNou), "c.txt"},
       Cat({"script\\", kShin, "\\", kDaiju, "\\", kNou, "\\c.txt"})},
      {{Cat({kYo, ".txt"})}, Cat({"script\\", kYo, ".txt"})},
      {{"plain.txt"}, "script\\plain.txt"},
  };
  return scripts;
}

TEST_P(EngineFolderPathsTest, CataloguesAndPressesBelowFoldersEndingInTheByteOfABackslash) {
  for (const ProgramFolderCase& c : kProgramFolders) {
    SCOPED_TRACE(std::string(place_->what()) + ", program folder " + c.what);
    place_ = GetParam().make();
    Place& p = *place_;
    std::string parent = p.root();
    for (std::size_t i = 0; i + 1 < c.names.size(); ++i) {
      parent = p.At(parent, {c.names[i]});
      p.MakeFolder(parent);
    }
    const std::string last = p.Native(c.names.back());
    const std::string program = p.At(parent, {c.names.back()});
    p.MakeFolder(program);
    // A player's file beside the program folder, named as list.txt would be if the folder's
    // last byte were taken for a separator.
    const std::string look_alike = parent + p.separator() + last + "list.txt";
    p.MakeFile(look_alike, "the player's own\r\n");
    std::vector<std::string> expected;
    int k = 0;
    for (const ScriptCase& s : Scripts()) {
      std::vector<std::string> names = {"script"};
      names.insert(names.end(), s.below_script.begin(), s.below_script.end());
      const std::string title = "T" + std::to_string(k++);
      std::string path = program;
      for (std::size_t i = 0; i < names.size(); ++i) {
        path.append(1, p.separator()).append(p.Native(names[i]));
        if (i + 1 < names.size() && !p.Exists(path)) p.MakeFolder(path);
      }
      p.MakeFile(path, testing::TitledScript(title));
      expected.push_back(s.engine_path);
    }
    // An empty folder named so, and one holding only a note: nothing in them to catalogue.
    p.MakeFolder(p.At(program, {"script", kNou}));
    std::sort(expected.begin(), expected.end());

    const std::string given = c.trailing_separator ? program + p.separator() : program;
    MsvcRandom random(2024);
    Session session(p.fs(), random);
    const StartReport report = session.Start({.program_folder = given});
    const std::vector<std::string> paths = testing::PathsOf(session.catalogue());
    ASSERT_EQ(report.outcome, StartOutcome::kStarted) << report.refusal.message();
    EXPECT_TRUE(report.output_folder_error.ok()) << report.output_folder_error.message();
    EXPECT_TRUE(report.list_file_error.ok()) << report.list_file_error.message();
    for (const ScanProblem& problem : report.scan.problems) {
      ADD_FAILURE() << problem.path << ": " << ScanReasonText(problem.reason, problem.encoding)
                    << " " << problem.detail;
    }
    std::vector<std::string> sorted = paths;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, expected);
    EXPECT_EQ(Lines(p.Read(p.At(program, {"list.txt"}))), expected);
    // What the walk reports names the entry by its native path.
    p.MakeFile(p.At(program, {"script", kDaihyou, "notes.txt"}), "not a script\r\n");
    StartRequest checking{.program_folder = given, .kind = StartKind::kLookOnly};
    checking.scan.record_rejections = true;
    Session checker(p.fs(), random);
    const StartReport checked = checker.Start(checking);
    ASSERT_EQ(checked.scan.problems.size(), 1u);
    EXPECT_EQ(checked.scan.problems[0].path, p.At(program, {"script", kDaihyou, "notes.txt"}));
    EXPECT_EQ(checked.scan.problems[0].reason, ScanReason::kNoHeader);
    EXPECT_EQ(p.Read(look_alike), "the player's own\r\n");
    // Nothing written beside the program folder: only it and the player's file are there.
    EXPECT_EQ(p.Names(parent), (std::vector<std::string>{last, last + "list.txt"}));

    // Every catalogued script in one press, into the program folder's own output folder.
    const int count = static_cast<int>(paths.size());
    const PressResult press = session.Press(count);
    ASSERT_EQ(press.outcome, PressOutcome::kWritten) << press.status.message();
    const std::string output = p.At(program, {"script", "random"});
    ASSERT_EQ(press.written_path.rfind(output + p.separator(), 0), 0u) << press.written_path;
    const std::string name = press.written_path.substr(output.size() + 1);
    EXPECT_EQ(name.rfind(std::to_string(count) + "_", 0), 0u) << name;
    EXPECT_EQ(p.Names(output), std::vector<std::string>{name});
    const std::string plural = p.Read(press.written_path);
    for (const std::string& path : expected) {
      EXPECT_NE(plural.find("#ScriptPath[" + path + "]\r\n"), std::string::npos) << path;
    }
  }
}

TEST_P(EngineFolderPathsTest, AProgramFolderThatPassesTheCheckLeavesRoomForTheLongestPress) {
  Place& p = *place_;
  if (auto* memory = dynamic_cast<MemoryPlace*>(&p)) {
    memory->memory().SetMaxPathBytes(259);
    memory->memory().SetProcessId(0xFFFFFFFF);  // The longest temporary name there is.
  }
  const std::size_t max = p.fs().MaxPathBytes();
  if (max > 4096) GTEST_SKIP() << "paths have no practical limit " << p.what();
  // The longest program folder the check lets through: it, its separator and everything
  // below it fill the longest path exactly. It ends in 表, whose last byte is that of a
  // backslash.
  const std::size_t room = ProgramFolderRoom(p.fs());
  ASSERT_EQ(room + 1 + LongestPathBelowProgramFolder(), max);
  const std::size_t padding = room - p.root().size() - 1 - kHyou.size();
  const std::string program =
      p.root() + p.separator() + std::string(padding, 'x') + p.Native(kHyou);
  ASSERT_EQ(program.size(), room);
  const std::string one_more =
      p.root() + p.separator() + std::string(padding + 1, 'x') + p.Native(kHyou);
  for (const std::string& folder : {program, one_more}) {
    p.MakeFolder(folder);
    p.MakeFolder(p.At(folder, {"script"}));
    p.MakeFile(p.At(folder, {"script", "a.txt"}), testing::TitledScript("A"));
  }

  // One byte more is refused at start, and nothing is written.
  // Draws every script of a catalogue of 32767 in 32767 draws, then the highest suffix: the
  // press with the longest name there is.
  testing::ScriptedRandom random({}, testing::ScriptedRandom::Then::kCountToMax);
  Session too_long(p.fs(), random);
  const StartReport refused = too_long.Start({.program_folder = one_more});
  EXPECT_EQ(refused.outcome, StartOutcome::kFolderTooLong);
  EXPECT_EQ(refused.folder_bytes, room + 1);
  EXPECT_EQ(refused.folder_room, room);
  EXPECT_NE(refused.refusal.message().find(" is " + std::to_string(room + 1) + " bytes long"),
            std::string::npos)
      << refused.refusal.message();
  EXPECT_NE(refused.refusal.message().find("at most " + std::to_string(room) + " bytes"),
            std::string::npos)
      << refused.refusal.message();
  EXPECT_EQ(p.Names(one_more), std::vector<std::string>{"script"});
  EXPECT_EQ(p.Names(p.At(one_more, {"script"})), std::vector<std::string>{"a.txt"});

  Session session(p.fs(), random);
  const StartReport report = session.Start({.program_folder = program});
  ASSERT_EQ(report.outcome, StartOutcome::kStarted) << report.refusal.message();
  ASSERT_TRUE(report.output_folder_error.ok()) << report.output_folder_error.message();
  ASSERT_TRUE(report.list_file_error.ok()) << report.list_file_error.message();
  EXPECT_EQ(testing::PathsOf(session.catalogue()), std::vector<std::string>{"script\\a.txt"});

  // Earlier runs of this process id left temporary files under the first names tried, so
  // that the press must write under the longest temporary name too.
  const std::string output = p.At(program, {"script", "random"});
  const std::string name = PluralScriptName(kMaxRequestCount, kMaxNameSuffix);
  for (int k = 0; k + 1 < kTemporaryNameAttempts; ++k) {
    p.MakeFile(TemporaryPathFor(output + p.separator() + name, p.fs().temporary_name_id(), k), "");
  }
  std::size_t longest = 0;
  if (auto* memory = dynamic_cast<MemoryPlace*>(&p)) {
    memory->memory().SetHook([&](MemoryFileSystem::Op, const std::string& path) {
      longest = std::max(longest, path.size());
    });
  }
  // The longest press needs the largest catalogue, which a session on this folder lacks: the
  // plain draw of all of one, then the press's writing part.
  Catalogue catalogue;
  catalogue.entries.assign(kMaxRequestCount, {"script\\a.txt", "A"});
  std::vector<int> selection;
  ASSERT_TRUE(PickRandomScripts(kMaxRequestCount, catalogue.size(), random, &selection).ok());
  const PressResult press =
      WritePluralScript(p.fs(), output + p.separator(), catalogue, selection, random);
  ASSERT_EQ(press.outcome, PressOutcome::kWritten) << press.status.message();
  EXPECT_EQ(press.written_path, output + p.separator() + name);
  EXPECT_NE(p.Read(press.written_path).find("#Title[random - 32767]"), std::string::npos);
  EXPECT_EQ(p.Names(output).size(), static_cast<std::size_t>(kTemporaryNameAttempts));
  if (dynamic_cast<MemoryPlace*>(&p) != nullptr) {
    EXPECT_EQ(longest, max);
  }
}

// The bytes every engine path of a script starts with, for an ASCII program folder: the
// folder, below Wine's drive Z: for a Unix one, and a separator.
std::size_t EngineFolderBytesOf(const Place& p, const std::string& program) {
  return (p.separator() == '/' ? 2 : 0) + program.size() + 1;
}

struct TooLong {
  std::string path;
  std::string detail;
};

std::vector<TooLong> TooLongProblems(const StartReport& report) {
  std::vector<TooLong> found;
  for (const ScanProblem& problem : report.scan.problems) {
    EXPECT_EQ(problem.reason, ScanReason::kPathTooLong) << problem.path;
    EXPECT_TRUE(IsWarning(problem.reason));
    found.push_back({problem.path, problem.detail});
  }
  return found;
}

// The engine opens a script by the program folder's full path, a separator and the path
// list.txt holds, in at most 259 bytes of code page 932, which are the bytes that count on
// every platform (あ takes 2 of them, and 3 in a UTF-8 name). A script one byte longer is left
// out unopened; a folder below which not even ".c" would fit is one problem and is not
// listed, however deep the tree below it goes.
TEST_P(EngineFolderPathsTest, ScriptsWhosePathsTheEngineCannotOpenAreLeftOut) {
  Place& p = *place_;
  const std::string kana = "\x82\xA0";  // あ
  // The program folder's own name counts in code page 932 too.
  const std::string game = "game" + kana;
  const std::string program = p.At(p.root(), {game});
  const std::size_t room =
      kEngineMaxPathBytes - (EngineFolderBytesOf(p, p.root()) + game.size() + 1);
  std::string japanese;
  for (int i = 0; i < 20; ++i) japanese += kana;
  // script\あ…あ\ takes 7 + 40 + 1 bytes; the names after it fill the room, or one byte more.
  const std::size_t in_japanese = room - 7 - japanese.size() - 1;
  const std::string fills = kana + std::string(in_japanese - 6, 'f') + ".txt";
  const std::string over = kana + std::string(in_japanese - 5, 'o') + ".txt";
  // script\B\.c fills the room exactly; C is a byte longer, so nothing below it could fit.
  const std::string b(room - 7 - 1 - 2, 'b');
  const std::string c = b + "c";
  p.MakeFolder(program);
  p.MakeFolder(p.At(program, {"script"}));
  p.MakeFolder(p.At(program, {"script", japanese}));
  p.MakeFile(p.At(program, {"script", japanese, fills}), testing::TitledScript("fills"));
  p.MakeFile(p.At(program, {"script", japanese, over}), testing::TitledScript("over"));
  p.MakeFolder(p.At(program, {"script", b}));
  p.MakeFile(p.At(program, {"script", b, ".c"}), testing::TitledScript("dot c"));
  p.MakeFile(p.At(program, {"script", b, "a.c"}), testing::TitledScript("a.c"));
  p.MakeFolder(p.At(program, {"script", c}));
  p.MakeFile(p.At(program, {"script", c, ".c"}), testing::TitledScript("never"));
  // A script 652 bytes down, each folder on the way named like a script too.
  std::string deep = p.At(program, {"script", c});
  std::size_t deep_bytes = 7 + c.size() + 1;
  for (char letter = 'd'; deep_bytes < 652 - 6; ++letter) {
    deep = p.At(deep, {std::string(100, letter) + ".txt"});
    deep_bytes += 105;
    p.MakeFolder(deep);
  }
  p.MakeFile(p.At(deep, {"x.txt"}), testing::TitledScript("deep"));

  MsvcRandom random;
  Session session(p.fs(), random);
  const StartReport report = session.Start({.program_folder = program});
  ASSERT_EQ(report.outcome, StartOutcome::kStarted) << report.refusal.message();
  const std::string fills_path = "script\\" + japanese + "\\" + fills;
  ASSERT_EQ(fills_path.size(), room);
  std::vector<std::string> catalogued = testing::PathsOf(session.catalogue());
  std::sort(catalogued.begin(), catalogued.end());
  EXPECT_EQ(catalogued, (std::vector<std::string>{"script\\" + b + "\\.c", fills_path}));
  EXPECT_EQ(Lines(p.Read(p.At(program, {"list.txt"}))), catalogued);
  EXPECT_EQ(session.MaxCount(), 2);

  std::vector<TooLong> problems = TooLongProblems(report);
  std::sort(problems.begin(), problems.end(),
            [](const TooLong& x, const TooLong& y) { return x.path < y.path; });
  const std::string file_detail =
      "the engine would open it by a path of 260 bytes, and it opens "
      "at most 259";
  const std::string folder_detail =
      "the engine would open every script below it by a path of more than 259 bytes";
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_EQ(problems[0].path, p.At(program, {"script", b, "a.c"}));
  EXPECT_EQ(problems[0].detail, file_detail);
  EXPECT_EQ(problems[1].path, p.At(program, {"script", c}));
  EXPECT_EQ(problems[1].detail, folder_detail);
  EXPECT_EQ(problems[2].path, p.At(program, {"script", japanese, over}));
  EXPECT_EQ(problems[2].detail, file_detail);
  // Only the two that fit were opened; the folder left out was not even listed.
  if (auto* memory = dynamic_cast<MemoryPlace*>(&p)) {
    EXPECT_EQ(memory->memory().opened_for_reading(), 2);
  }
  EXPECT_EQ(report.scan.folders_seen, 4u);  // script, script\random, あ…あ and B.
}

// What a relative folder takes in the system's calls and in the engine's is its full path: a
// program started in the engine's folder on "." measures that folder.
TEST_P(EngineFolderPathsTest, ARelativeFolderIsMeasuredByItsFullPath) {
  Place& p = *place_;
  if (auto* memory = dynamic_cast<MemoryPlace*>(&p)) memory->memory().SetMaxPathBytes(259);
  // The longest folder the platform's calls take where they are 259 bytes at most, and one
  // byte more.
  const std::size_t most = 259 - 1 - LongestPathBelowProgramFolder();
  const std::string fits = p.At(p.root(), {std::string(most - p.root().size() - 1, 'f')});
  const std::string over = p.At(p.root(), {std::string(most - p.root().size(), 'o')});
  ASSERT_EQ(fits.size(), most);
  // In it, one name that the engine's path fills exactly from it, and one a byte longer.
  const std::size_t room = kEngineMaxPathBytes - EngineFolderBytesOf(p, fits) - 7;
  const std::string name_fits = std::string(room - 2, 'n') + ".c";
  const std::string name_over = std::string(room - 1, 'v') + ".c";
  for (const std::string& folder : {fits, over}) {
    p.MakeFolder(folder);
    p.MakeFolder(p.At(folder, {"script"}));
    p.MakeFile(p.At(folder, {"script", name_fits}), testing::TitledScript("fits"));
    p.MakeFile(p.At(folder, {"script", name_over}), testing::TitledScript("over"));
  }

  p.SetCurrentFolder(fits);
  for (const char* typed : {".", "./"}) {
    SCOPED_TRACE(typed);
    MsvcRandom random;
    Session session(p.fs(), random);
    const StartReport report =
        session.Start({.program_folder = typed, .kind = StartKind::kLookOnly});
    ASSERT_EQ(report.outcome, StartOutcome::kStarted) << report.refusal.message();
    EXPECT_EQ(report.full_program_folder, fits);
    EXPECT_EQ(testing::PathsOf(session.catalogue()),
              std::vector<std::string>{"script\\" + name_fits});
    const std::vector<TooLong> problems = TooLongProblems(report);
    ASSERT_EQ(problems.size(), 1u);
    // Named as the walk met it, from the folder as typed.
    EXPECT_TRUE(problems[0].path.ends_with(p.separator() + name_over)) << problems[0].path;
    EXPECT_TRUE(problems[0].path.starts_with(".")) << problems[0].path;
  }

  if (p.fs().MaxPathBytes() != 259) return;
  p.SetCurrentFolder(over);
  MsvcRandom random;
  Session session(p.fs(), random);
  const StartReport report = session.Start({.program_folder = "."});
  EXPECT_EQ(report.outcome, StartOutcome::kFolderTooLong);
  EXPECT_EQ(report.full_program_folder, over);
  EXPECT_EQ(report.folder_bytes, most + 1);
  EXPECT_EQ(report.folder_room, most);
  EXPECT_NE(report.refusal.message().find("its full path " + over + " is " +
                                          std::to_string(most + 1) + " bytes long"),
            std::string::npos)
      << report.refusal.message();
  EXPECT_FALSE(p.Exists(p.At(over, {"list.txt"})));
  EXPECT_FALSE(p.Exists(p.At(over, {"script", "random"})));
}

INSTANTIATE_TEST_SUITE_P(Backends, EngineFolderPathsTest, ::testing::ValuesIn(Backends()),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace rovanta
