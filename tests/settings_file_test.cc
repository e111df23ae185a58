#include "app/settings_file.h"

#include <gtest/gtest.h>

#include "generator/path_pattern.h"
#include "tests/support/memory_file_system.h"

namespace rovanta {
namespace {

using Op = MemoryFileSystem::Op;

// The starting settings come in by value and go back as the result, so a caller's own object, such
// as the shared one in the table below, is never changed. Callers pass a new or cleared problems
// vector, since they check its size and first element as the outcome of this one call.
DrawSettings Apply(std::string_view text, std::vector<SettingsProblem>* problems,
                   DrawSettings settings = {}) {
  // Cache= has an output argument of its own in this function, left out here; DrawSettings carries
  // the other keys.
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
  // Byte 5C is both the backslash and the second half of the character 95 5C, so the Only= value
  // must be split and kept with whole characters in mind.
  EXPECT_TRUE(problems.empty());
  DrawSettings expected;
  expected.fresh = true;
  // EvenBy=parent sets two fields: even is switched on and even_by tells by what.
  expected.even = true;
  expected.even_by = GroupBy::kParent;
  expected.spread = true;
  expected.only = {"script\\stage1\\*", "script\\\x95\x5C\\*"};
  // Blanks round a pattern are trimmed and a blank piece between two semicolons is dropped: " *.c
  // ; ;script\extra\* " gives two patterns, not three.
  expected.exclude = {"*.c", "script\\extra\\*"};
  EXPECT_EQ(settings, expected);
}

TEST(ApplySettingsTextTest, Table) {
  DrawSettings on;
  // Starting from everything on, plus a pattern, lets a row tell "switched off" from "never
  // touched", and shows that patterns are added to those already there: x, then a;b, then c gives
  // x, a, b, c, and an empty Only= neither adds nor clears.
  on.fresh = on.spread = on.even = true;
  on.only = {"x"};
  struct Case {
    const char* what;
    // A std::string, not a char pointer, because the UTF-16 row holds zero bytes and needs its
    // length of 6 given.
    std::string text;
    DrawSettings start;
    bool fresh, even, spread;
    // EvenBy=off clears even; the rows that never name a grouping expect kFolder, the value
    // even_by has by default.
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
  // Problems are gathered because Apply wants them, but are not compared here; what they hold is
  // the matter of the tests below.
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
      {4, "Spred", "on", "Fresh, EvenBy, Spread, Only, Exclude, Cache, Language",
       SettingsProblemKind::kUnknownKey},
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

// Language= chooses either face over the interface language's, the last line given winning;
// a value it does not take is told with the two it does and leaves the choice as it was.
TEST(ApplySettingsTextTest, LanguageChoosesEitherFaceAndTellsAnUnknownOne) {
  struct Case {
    const char* text;
    LanguageChoice start, want;
    int problem_line;  // 0: none told.
  } cases[] = {
      {"[Rovanta]\r\nLanguage=en\r\n", LanguageChoice::kInterface, LanguageChoice::kEnglish, 0},
      {"[Rovanta]\r\nLanguage=ja\r\n", LanguageChoice::kInterface, LanguageChoice::kJapanese, 0},
      {"[Rovanta]\r\n language = JA \r\n", LanguageChoice::kEnglish, LanguageChoice::kJapanese, 0},
      {"[Rovanta]\r\nLanguage=ja\r\nLanguage=en\r\n", LanguageChoice::kInterface,
       LanguageChoice::kEnglish, 0},
      {"[Rovanta]\r\nLanguage=en\r\nLanguage=jp\r\n", LanguageChoice::kInterface,
       LanguageChoice::kEnglish, 3},
      {"[Rovanta]\r\nLanguage=english\r\n", LanguageChoice::kJapanese, LanguageChoice::kJapanese,
       2},
      {"[Rovanta]\r\nLanguage=\r\n", LanguageChoice::kInterface, LanguageChoice::kInterface, 2},
      {"[Other]\r\nLanguage=en\r\n", LanguageChoice::kInterface, LanguageChoice::kInterface, 0},
      // As the English example ships: UTF-8 with its mark, the mark before the section line.
      {"\xEF\xBB\xBF[Rovanta]\r\nLanguage=en\r\n", LanguageChoice::kInterface,
       LanguageChoice::kEnglish, 0},
  };
  for (const Case& c : cases) {
    DrawSettings settings;
    std::vector<SettingsProblem> problems;
    LanguageChoice language = c.start;
    ApplySettingsText(c.text, &settings, &problems, nullptr, &language);
    EXPECT_EQ(language, c.want) << c.text;
    EXPECT_EQ(settings, DrawSettings()) << c.text;
    if (c.problem_line == 0) {
      EXPECT_TRUE(problems.empty()) << c.text;
    } else {
      ASSERT_EQ(problems.size(), 1u) << c.text;
      EXPECT_EQ(problems[0].line, c.problem_line) << c.text;
      EXPECT_EQ(problems[0].key, "Language") << c.text;
      EXPECT_EQ(problems[0].allowed, "ja, en") << c.text;
      EXPECT_EQ(problems[0].kind, SettingsProblemKind::kBadValue) << c.text;
    }
  }
}

// A problem as the table below gives it.
struct Problem {
  // Counted from 1, with comments, section headers and empty lines included.
  int line;
  SettingsProblemKind kind;
  std::string key, value;
  // Lets whole vectors be compared at once, so a missing, surplus or misplaced problem fails as
  // well as a wrong one.
  bool operator==(const Problem&) const = default;
  // Used by the test library when a comparison fails; PrintToString quotes the strings and escapes
  // bytes that would not print.
  friend std::ostream& operator<<(std::ostream& out, const Problem& p) {
    return out << "line " << p.line << " kind " << static_cast<int>(p.kind) << " "
               << ::testing::PrintToString(p.key) << "=" << ::testing::PrintToString(p.value);
  }
};

// Notepad saves UTF-8, with a byte order mark or (since Windows 10) without, and ends lines in
// CR LF, LF or CR alone; older editors save code page 932. Every way gives patterns in code
// page 932, and what cannot be said there is told of its line. 面 is E9 9D A2 in UTF-8 and
// 96 CA in code page 932, 波 94 67; the wave dash 〜 (E3 80 9C) has no form there.
// A pattern asking for a character no catalogued path can hold matches no path: an Only=
// of such patterns alone leaves no script to draw (which the start tells), never every one,
// and an Exclude= of one leaves every script.
TEST(ApplySettingsTextTest, APatternCodePage932CannotHoldMatchesNoPath) {
  Catalogue catalogue;
  // The second path begins with the same 波 as the pattern. If the wave dash were merely dropped,
  // the pattern would become script\波* and could match it, so this entry is what shows that the
  // pattern matches nothing.
  catalogue.entries = {{"script\\a.txt", "A"}, {"script\\\x94\x67\\b.txt", "B"}};  // 波
  std::vector<SettingsProblem> problems;
  const DrawSettings only = Apply("[Rovanta]\nOnly=script\\\xE6\xB3\xA2\xE3\x80\x9C*\n", &problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].kind, SettingsProblemKind::kPatternNotRepresentable);
  // FilterPool gives indices into entries. The unmatchable pattern has to stay in the list: an
  // empty Only list does not restrict the pool, as the Exclude half below shows by getting both
  // entries back.
  EXPECT_EQ(FilterPool(catalogue, only.only, only.exclude), std::vector<int>{});
  // Without this the size check below would count the first call's problem too.
  problems.clear();
  const DrawSettings exclude =
      Apply("[Rovanta]\nExclude=script\\\xE6\xB3\xA2\xE3\x80\x9C*\n", &problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(FilterPool(catalogue, exclude.only, exclude.exclude), (std::vector<int>{0, 1}));
}

// Such a pattern is told as written, every character of it, for the dialog to show: its code
// page 932 form holds a '?' for the wave dash, itself a wildcard.
TEST(ApplySettingsTextTest, APatternCodePage932CannotHoldIsToldAsWritten) {
  std::vector<SettingsProblem> problems;
  Apply("[Rovanta]\nOnly= a ;  script\\\xE6\xB3\xA2\xE3\x80\x9C\\*  ; \xE3\x80\x9C\n", &problems);
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0].value, "script\\\x94\x67?\\*");
  EXPECT_EQ(problems[0].shown_value, "script\\\xE6\xB3\xA2\xE3\x80\x9C\\*");
  EXPECT_EQ(problems[1].shown_value, "\xE3\x80\x9C");
  // A file of code page 932 holds only what the code page holds: nothing to tell otherwise.
  problems.clear();
  Apply("[Rovanta]\nOnly=\x94\x67\nFresh=maybe\n", &problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].shown_value, "");
}

TEST(ApplySettingsTextTest, ReadsUtf8AndCodePage932AndEveryLineEnd) {
  using K = SettingsProblemKind;
  const struct {
    const char* what;
    std::string text;
    bool fresh;
    // An unrepresentable character is kept in the stored pattern as byte 01, while the reported
    // value shows ? in its place. The two must differ, as ? in a stored pattern could be taken for
    // a wildcard.
    std::vector<std::string> only;
    std::vector<Problem> problems;
    // Has a default so that rows without an Exclude= can end at their problems.
    std::vector<std::string> exclude = {};
  } cases[] = {
      {"UTF-8 with its mark",
       "\xEF\xBB\xBF[Rovanta]\r\nFresh=on\r\nOnly=script\\B\xE9\x9D\xA2\\*\r\n",
       true,
       {"script\\B\x96\xCA\\*"},
       {}},
      {"UTF-8 without a mark, a Japanese comment",
       "; \xE8\xA8\xAD\xE5\xAE\x9A\r\n[Rovanta]\r\nOnly=script\\B\xE9\x9D\xA2\\*\r\n",
       false,
       {"script\\B\x96\xCA\\*"},
       {}},
      // A character beyond the Basic Multilingual Plane is still UTF-8, though code page 932
      // has none.
      {"UTF-8 with an emoji in a comment",
       "; \xF0\x9F\x8E\xAE\n[Rovanta]\nOnly=\xE9\x9D\xA2\n",
       false,
       {"\x96\xCA"},
       {}},
      {"code page 932",
       "; \x90\xDD\x92\xE8\r\n[Rovanta]\r\nOnly=script\\B\x96\xCA\\*\r\n",
       false,
       {"script\\B\x96\xCA\\*"},
       {}},
      {"code page 932 ending in a backslash byte",
       "[Rovanta]\r\nOnly=\x95\x5C\r\n",
       false,
       {"\x95\x5C"},
       {}},
      {"ASCII only", "[Rovanta]\r\nFresh=on\r\nOnly=script\\a\\*\r\n", true, {"script\\a\\*"}, {}},
      {"CR LF",
       "[Rovanta]\r\nFresh=on\r\nFresh=maybe\r\n",
       true,
       {},
       {{3, K::kBadValue, "Fresh", "maybe"}}},
      {"LF", "[Rovanta]\nFresh=on\nFresh=maybe\n", true, {}, {{3, K::kBadValue, "Fresh", "maybe"}}},
      {"CR alone",
       "[Rovanta]\rFresh=on\rFresh=maybe\r",
       true,
       {},
       {{3, K::kBadValue, "Fresh", "maybe"}}},
      {"CR alone in UTF-8", "[Rovanta]\rOnly=\xE9\x9D\xA2\rFresh=on", true, {"\x96\xCA"}, {}},
      // The empty line between the CR and the CR LF counts.
      {"a CR before CR LF",
       "[Rovanta]\r\r\nFresh=on\r\r\nFresh=x",
       true,
       {},
       {{5, K::kBadValue, "Fresh", "x"}}},
      {"a CR ends the file", "[Rovanta]\nFresh=on\r", true, {}, {}},
      {"a pattern code page 932 cannot hold",
       "[Rovanta]\r\nOnly=script\\\xE6\xB3\xA2\xE3\x80\x9C\\*; script\\B\xE9\x9D\xA2\\*\r\n",
       false,
       {"script\\\x94\x67\x01\\*", "script\\B\x96\xCA\\*"},
       {{2, K::kPatternNotRepresentable, "Only", "script\\\x94\x67?\\*"}}},
      {"bytes no UTF-8 holds after the mark",
       "\xEF\xBB\xBF[Rovanta]\nExclude=a\x96;b\n",
       false,
       {},
       {{2, K::kPatternNotRepresentable, "Exclude", "a?"}},
       {"a\x01", "b"}},
      {"a value with a character code page 932 cannot hold",
       "\xEF\xBB\xBF[Rovanta]\nFresh=on\xE3\x80\x9C\n",
       false,
       {},
       {{2, K::kBadValue, "Fresh", "on?"}}},
  };
  for (const auto& c : cases) {
    std::vector<SettingsProblem> problems;
    const DrawSettings got = Apply(c.text, &problems);
    EXPECT_EQ(got.fresh, c.fresh) << c.what;
    EXPECT_EQ(got.only, c.only) << c.what;
    EXPECT_EQ(got.exclude, c.exclude) << c.what;
    // Reduced to the fields the table gives; the allowed text is checked apart, below.
    std::vector<Problem> told;
    for (const SettingsProblem& p : problems) told.push_back({p.line, p.kind, p.key, p.value});
    EXPECT_EQ(told, c.problems) << c.what;
    if (!problems.empty() && problems[0].kind == K::kPatternNotRepresentable) {
      EXPECT_NE(problems[0].allowed.find("code page 932"), std::string::npos) << c.what;
    }
  }
}

// For text without a mark, true needs at least one character beyond ASCII and no malformed
// sequence. The refused sequences lie just past the rules: C0 AF would decode to 2F, ED A0 80 to
// D800, the first surrogate, and F4 90 80 80 to 110000, one above the highest code point.
TEST(ApplySettingsTextTest, ReadsAsUtf8OnlyWhatIsUtf8) {
  const struct {
    std::string_view bytes;
    bool utf8;
  } cases[] = {
      {"\xEF\xBB\xBF", true},
      {"\xEF\xBB\xBF\x96\xCA", true},    // The mark decides, whatever follows it.
      {"Only=\xE9\x9D\xA2", true},       // 面
      {"Only=\xF0\x9F\x8E\xAE", true},   // Four bytes.
      {"Only=\x96\xCA", false},          // 面 in code page 932.
      {"Only=\xE9\x9D", false},          // Cut short.
      {"Only=\xC0\xAF", false},          // An overlong '/'.
      {"Only=\xED\xA0\x80", false},      // A surrogate.
      {"Only=\xF4\x90\x80\x80", false},  // Past U+10FFFF.
      {"Only=a", false},                 // ASCII reads alike either way.
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReadsAsUtf8(c.bytes), c.utf8) << ::testing::PrintToString(c.bytes);
}

TEST(ApplySettingsTextTest, TellsAFileSavedAsUtf16AndIgnoresIt) {
  // Both byte orders are tried. The length is given because a view made from the bare literal
  // would end at its first zero byte.
  for (std::string_view text :
       {std::string_view("\xFE\xFF\0[\0R", 6), std::string_view("\xFF\xFE[\0R\0", 6)}) {
    std::vector<SettingsProblem> problems;
    DrawSettings on;
    // Set beforehand to show that a refused file leaves the settings as they were and does not
    // reset them.
    on.fresh = true;
    EXPECT_EQ(Apply(text, &problems, on), on);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].line, 0);
    EXPECT_EQ(problems[0].kind, SettingsProblemKind::kWrongEncoding);
    EXPECT_NE(problems[0].allowed.find("not UTF-16"), std::string::npos);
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
  // The failure itself, for the dialog to word: its kind and the file, apart from the reason.
  EXPECT_EQ(problems[0].failure.kind(), ErrorKind::kAccessDenied);
  EXPECT_EQ(problems[0].failure.path(), path);
  EXPECT_FALSE(problems[0].failure.reason().empty());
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
