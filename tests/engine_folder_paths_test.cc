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

INSTANTIATE_TEST_SUITE_P(Backends, EngineFolderPathsTest, ::testing::ValuesIn(Backends()),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace rovanta
