#include "app/settings_file.h"

#include <gtest/gtest.h>

#include "tests/support/memory_file_system.h"

namespace rovanta {
namespace {

using Op = MemoryFileSystem::Op;

DrawSettings Apply(std::string_view text, std::vector<SettingsProblem>* problems,
                   DrawSettings settings = {}) {
  ApplySettingsText(text, &settings, problems);
  return settings;
}

TEST(ApplySettingsTextTest, ReadsEveryKey) {
  std::vector<SettingsProblem> problems;
  const DrawSettings settings = Apply(
      "; a comment\r\n"
      "[Rovanta]\r\n"
      "Fresh=on\r\n"
      "EvenBy=parent\r\n"
      "Spread=on\r\n"
      "Only=script\\stage1\\*;script\\\x95\x5C\\*\r\n"
      "Exclude= *.c ; ;script\\extra\\* \r\n",
      &problems);
  EXPECT_TRUE(problems.empty());
  DrawSettings expected;
  expected.fresh = true;
  expected.even = true;
  expected.even_by = GroupBy::kParent;
  expected.spread = true;
  expected.only = {"script\\stage1\\*", "script\\\x95\x5C\\*"};
  expected.exclude = {"*.c", "script\\extra\\*"};
  EXPECT_EQ(settings, expected);
}

TEST(ApplySettingsTextTest, Table) {
  DrawSettings on;
  on.fresh = on.spread = on.even = true;
  on.only = {"x"};
  struct Case {
    const char* what;
    std::string text;
    DrawSettings start;
    bool fresh, even, spread;
    GroupBy even_by;
    std::vector<std::string> only;
  } cases[] = {
      {"case-blind, LF ends, blanks",
       "[rovanta]\n  fresh = ON \nEVENBY=Folder\n\tSPREAD=On",
       {},
       true,
       true,
       true,
       GroupBy::kFolder,
       {}},
      {"switched off",
       "[Rovanta]\r\nFresh=off\r\nEvenBy=OFF\r\nSpread=off\r\n",
       on,
       false,
       false,
       false,
       GroupBy::kFolder,
       {"x"}},
      {"other sections are left alone",
       "[Other]\r\nFresh=on\r\nBogus=1\r\n[Rovanta]\r\nSpread=on",
       {},
       false,
       false,
       true,
       GroupBy::kFolder,
       {}},
      {"keys before any section", "Fresh=on\r\n", {}, false, false, false, GroupBy::kFolder, {}},
      // A CR that ends the file ends its last line; any other CR is part of the line, so that
      // lines ending in CR alone are one line.
      {"a CR ends the file",
       "[Rovanta]\nSpread=on\r",
       {},
       false,
       false,
       true,
       GroupBy::kFolder,
       {}},
      {"a CR before CR LF",
       "[Rovanta]\nSpread=on\r\r\n",
       {},
       false,
       false,
       false,
       GroupBy::kFolder,
       {}},
      {"CR-only line ends",
       "[Rovanta]\rSpread=on\r",
       {},
       false,
       false,
       false,
       GroupBy::kFolder,
       {}},
      {"the last word counts",
       "[Rovanta]\nFresh=on\nFresh=off\nEvenBy=parent\n",
       {},
       false,
       true,
       false,
       GroupBy::kParent,
       {}},
      {"patterns add up",
       "[Rovanta]\nOnly=a;b\nOnly=c\nOnly=\n",
       on,
       true,
       true,
       true,
       GroupBy::kFolder,
       {"x", "a", "b", "c"}},
      {"a UTF-8 mark is passed over",
       "\xEF\xBB\xBF[Rovanta]\nFresh=on",
       {},
       true,
       false,
       false,
       GroupBy::kFolder,
       {}},
      {"UTF-16 is not read",
       std::string("\xFF\xFE[\0R\0", 6),
       {},
       false,
       false,
       false,
       GroupBy::kFolder,
       {}},
      {"comments",
       "[Rovanta]\n;Fresh=on\n# Spread=on\n",
       {},
       false,
       false,
       false,
       GroupBy::kFolder,
       {}},
  };
  for (const Case& c : cases) {
    std::vector<SettingsProblem> problems;
    const DrawSettings got = Apply(c.text, &problems, c.start);
    EXPECT_EQ(got.fresh, c.fresh) << c.what;
    EXPECT_EQ(got.even, c.even) << c.what;
    EXPECT_EQ(got.spread, c.spread) << c.what;
    EXPECT_EQ(got.even_by, c.even_by) << c.what;
    EXPECT_EQ(got.only, c.only) << c.what;
  }
}

TEST(ApplySettingsTextTest, TellsWhatItDoesNotUnderstandAndIgnoresIt) {
  std::vector<SettingsProblem> problems;
  const DrawSettings settings = Apply(
      "[Rovanta]\r\n"
      "Fresh=yes\r\n"
      "EvenBy=drive\r\n"
      "Spred=on\r\n"
      "Spread\r\n"
      "[Rovanta\r\n"
      "Only=a\r\n"
      "\x95\x5C=\x95\x5C\r\n"
      "[\x83\x5D\r\n",
      &problems);
  DrawSettings expected;
  expected.only = {"a"};
  EXPECT_EQ(settings, expected);
  struct Expected {
    int line;
    std::string key, value;
    std::string_view allowed_part;
    SettingsProblemKind kind;
  } want[] = {
      {2, "Fresh", "yes", "on, off", SettingsProblemKind::kBadValue},
      {3, "EvenBy", "drive", "off, folder, parent", SettingsProblemKind::kBadValue},
      {4, "Spred", "on", "Fresh, EvenBy, Spread, Only, Exclude", SettingsProblemKind::kUnknownKey},
      {5, "Spread", "", "Key=Value", SettingsProblemKind::kNotASetting},
      {6, "[Rovanta", "", "[Rovanta]", SettingsProblemKind::kBadSection},
      {8, "\x95\x5C", "\x95\x5C", "Fresh, EvenBy", SettingsProblemKind::kUnknownKey},
      // The closing bracket is the trail byte of ゾ (83 5D): no section line.
      {9, "[\x83\x5D", "", "[Rovanta]", SettingsProblemKind::kBadSection},
  };
  ASSERT_EQ(problems.size(), std::size(want));
  for (std::size_t k = 0; k < problems.size(); ++k) {
    EXPECT_EQ(problems[k].line, want[k].line);
    EXPECT_EQ(problems[k].key, want[k].key) << k;
    EXPECT_EQ(problems[k].value, want[k].value) << k;
    EXPECT_NE(problems[k].allowed.find(want[k].allowed_part), std::string::npos) << k;
    EXPECT_EQ(problems[k].kind, want[k].kind) << k;
  }
}

TEST(ApplySettingsTextTest, TellsAFileInAnotherEncoding) {
  const struct {
    std::string_view text;
    TextEncoding encoding;
  } cases[] = {{"\xEF\xBB\xBF[Rovanta]\n", TextEncoding::kUtf8},
               {std::string_view("\xFE\xFF\0[", 4), TextEncoding::kUtf16},
               {std::string_view("\xFF\xFE[\0", 4), TextEncoding::kUtf16}};
  for (const auto& [text, encoding] : cases) {
    std::vector<SettingsProblem> problems;
    Apply(text, &problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].line, 0);
    EXPECT_EQ(problems[0].kind, SettingsProblemKind::kWrongEncoding);
    EXPECT_EQ(problems[0].encoding, encoding);
    EXPECT_NE(problems[0].allowed.find("code page 932"), std::string::npos);
  }
}

TEST(LoadSettingsFileTest, AbsentUnreadableTooLongOrRead) {
  MemoryFileSystem fs;
  const std::string path = "/game/Rovanta.ini";
  DrawSettings settings;
  std::vector<SettingsProblem> problems;
  bool present = true;
  LoadSettingsFile(fs, path, &settings, &problems, &present);
  EXPECT_FALSE(present);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(settings, DrawSettings{});

  fs.AddFile(path, "[Rovanta]\r\nFresh=on\r\n" + std::string(kMaxSettingsFileBytes, ';'));
  LoadSettingsFile(fs, path, &settings, &problems, &present);
  EXPECT_TRUE(present);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].kind, SettingsProblemKind::kTooLarge);
  EXPECT_EQ(settings, DrawSettings{});

  fs.AddFile(path, "[Rovanta]\r\nFresh=on\r\n");
  fs.FailOn(Op::kRead, path, ErrorKind::kAccessDenied);
  problems.clear();
  LoadSettingsFile(fs, path, &settings, &problems, &present);
  EXPECT_TRUE(present);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].allowed.find("Rovanta.ini"), std::string::npos);
  EXPECT_EQ(problems[0].kind, SettingsProblemKind::kUnreadable);
  EXPECT_EQ(settings, DrawSettings{});

  MemoryFileSystem readable;
  readable.AddFile(path, "[Rovanta]\r\nFresh=on\r\n");
  problems.clear();
  LoadSettingsFile(readable, path, &settings, &problems, &present);
  EXPECT_TRUE(present);
  EXPECT_TRUE(problems.empty());
  EXPECT_TRUE(settings.fresh);
}

}  // namespace
}  // namespace rovanta
