// The dialog's words for a settings file it did not understand in full. Windows only: they are
// made wide through the system's code page 932 conversion.

#include "shell/settings_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/settings_file.h"

namespace rovanta {
namespace {

// UTF-16 is all a file is refused for, and a pattern with a character Shift-JIS lacks is all
// that is kept to match nothing in a UTF-8 file: each is told as what was done, the pattern
// under words that say it was used, not ignored, and no word calls UTF-8 wrong.
TEST(SettingsTextTest, TellsAUtf16FileAndAPatternShiftJisCannotHold) {
  const std::vector<SettingsProblem> problems = {
      {0, "", "", "code page 932 or UTF-8 text, not UTF-16", SettingsProblemKind::kWrongEncoding},
      {3, "Only", "script\\\x94\x67?\\*", "a pattern whose characters code page 932 can hold",
       SettingsProblemKind::kPatternNotRepresentable},
  };
  const std::wstring text = DescribeSettingsProblems(problems);
  EXPECT_EQ(text,
            L"Rovanta.ini の次の設定は使えないため無視しました：\n"
            L"UTF-16 で保存されているため読み込めません。\nShift-JIS か UTF-8 で保存してください\n"
            L"\n"
            L"Rovanta.ini の次のパターンは、書かれたとおり使いました：\n"
            L"3 行目：Only のパターン「script\\波?\\*」には\nShift-JIS "
            L"で表せない文字があるため、\nどのスクリプトにも合いません\n");
  // Alone, it is never said to be ignored.
  const std::wstring kept = DescribeSettingsProblems({problems[1]});
  EXPECT_EQ(kept.find(L"無視"), std::wstring::npos);
  EXPECT_EQ(kept.rfind(L"Rovanta.ini の次のパターンは、書かれたとおり使いました：\n", 0), 0u);
  EXPECT_EQ(DescribeSettingsProblems({}), L"");
  // As the player wrote it in a UTF-8 file, the wave dash and all.
  SettingsProblem written = problems[1];
  written.shown_value = "script\\\xE6\xB3\xA2\xE3\x80\x9C\\*";
  EXPECT_NE(DescribeSettingsProblems({written}).find(L"「script\\波〜\\*」"), std::wstring::npos);
}

// A bad Cache= value is told as a bad value of any other key is, with the words it takes.
TEST(SettingsTextTest, TellsABadCacheValue) {
  DrawSettings settings;
  std::vector<SettingsProblem> problems;
  bool cache = true;
  ApplySettingsText("[Rovanta]\r\nCache=maybe\r\n", &settings, &problems, &cache);
  EXPECT_TRUE(cache);
  EXPECT_EQ(DescribeSettingsProblems(problems),
            L"Rovanta.ini の次の設定は使えないため無視しました：\n"
            L"2 行目：Cache の値「maybe」は使えません（使える値：on, off）\n");
}

// The English face tells each kind of line as the Japanese one does, with the same key, value,
// line number and what the key takes.
TEST(SettingsTextTest, TellsEachKindOfLineInEnglish) {
  DrawSettings settings;
  std::vector<SettingsProblem> problems;
  ApplySettingsText("[Rovanta]\r\nCache=maybe\r\nColour=red\r\nplain\r\n[Oops\r\n", &settings,
                    &problems, nullptr);
  problems.push_back(
      {7, "Only", "script\\\x94\x67?\\*", "", SettingsProblemKind::kPatternNotRepresentable});
  EXPECT_EQ(DescribeSettingsProblems(problems, {}, Face::kEnglish),
            L"These lines of Rovanta.ini were not\nunderstood and were ignored:\n"
            L"Line 2: Cache cannot be \"maybe\"\n(values: on, off)\n"
            L"Line 3: There is no key \"Colour\"\n"
            L"(keys: Fresh, EvenBy, Spread, Only, Exclude, Cache, Language)\n"
            L"Line 4: \"plain\" is not key=value\n"
            L"Line 5: \"[Oops\" is not a section name\n(such as [Rovanta])\n"
            L"\n"
            L"These patterns of Rovanta.ini were used\nas written:\n"
            L"Line 7: The Only pattern \"script\\波?\\*\"\nhas characters Shift-JIS cannot "
            L"hold,\nso it matches no script\n");
  for (const SettingsProblem& whole : std::vector<SettingsProblem>{
           {0, "", "", "", SettingsProblemKind::kWrongEncoding},
           {0, "", "", "", SettingsProblemKind::kTooLarge},
           {0, "", "", "", SettingsProblemKind::kUnreadable, "",
            Status(ErrorKind::kAccessDenied, "open", "C:\\g\\Rovanta.ini", "Access is denied.")}}) {
    const std::wstring text = DescribeSettingsProblems({whole}, {}, Face::kEnglish);
    for (wchar_t ch : text) EXPECT_LT(ch, 0x80) << static_cast<int>(whole.kind);
  }
  EXPECT_NE(DescribeSettingsProblems({{0, "", "", "", SettingsProblemKind::kUnreadable, "",
                                       Status(ErrorKind::kAccessDenied, "open", "x", "Denied.")}},
                                     {}, Face::kEnglish)
                .find(L"It cannot be read (Access is denied.)"),
            std::wstring::npos);
}

// An unreadable Rovanta.ini is told by the failure the core gives, never by cutting its words:
// the system's own reason where it speaks Japanese (code page 932 bytes) for the Japanese face,
// else the words of the failure's kind in the face's language; a path holding ": " cuts nothing.
TEST(SettingsTextTest, TellsWhyRovantaIniCannotBeReadInEachFace) {
  const struct {
    Status failure;
    Face face;
    const wchar_t* said;
  } cases[] = {
      {Status(ErrorKind::kAccessDenied, "open", "C:\\a: b\\Rovanta.ini",
              "\x83\x41\x83\x4E\x83\x5A\x83\x58"),
       Face::kJapanese, L"読み込めません（アクセス）"},
      {Status(ErrorKind::kAccessDenied, "open", "C:\\a: b\\Rovanta.ini", "Access is denied."),
       Face::kJapanese, L"読み込めません（アクセスが拒否されました。）"},
      {Status(ErrorKind::kInUse, "open", "C:\\a: b\\Rovanta.ini", "\x83\x41\x83\x4E"),
       Face::kJapanese, L"読み込めません（ほかのプログラムが使用中です。）"},
      {Status(ErrorKind::kAccessDenied, "open", "C:\\a: b\\Rovanta.ini", "\x83\x41\x83\x4E"),
       Face::kEnglish, L"It cannot be read (Access is denied.)"},
      {Status(ErrorKind::kOther, "read", "C:\\a: b\\Rovanta.ini", "Sector not found."),
       Face::kEnglish, L"It cannot be read (Reading or writing failed.)"},
  };
  for (const auto& c : cases) {
    SettingsProblem problem{0, "", "", "a readable file: " + c.failure.message(),
                            SettingsProblemKind::kUnreadable};
    problem.failure = c.failure;
    EXPECT_EQ(DescribeSettingsProblems({problem}, {}, c.face),
              Say(Words::kSettingsIgnoredHead, c.face) + c.said + L"\n")
        << c.failure.message();
  }
}

// A file gone wrong throughout, told in the room given: its first lines, and how many more
// there are, never over the lines of the room; its first line and the count whatever the room.
TEST(SettingsTextTest, TellsNoMoreLinesThanTheRoomHolds) {
  std::vector<SettingsProblem> problems;
  for (int line = 2; line < 12; ++line) {
    problems.push_back({line, "Key" + std::to_string(line), "1", "Fresh, EvenBy",
                        SettingsProblemKind::kUnknownKey});
  }
  const std::wstring all = DescribeSettingsProblems(problems);
  EXPECT_NE(all.find(L"9 行目"), std::wstring::npos);
  EXPECT_NE(all.find(L"ほか 2 件\n"), std::wstring::npos);
  const std::wstring some = DescribeSettingsProblems(problems, {7, kMessageLineColumns});
  EXPECT_LE(MessageLines(some), 7);
  EXPECT_EQ(some,
            L"Rovanta.ini の次の設定は使えないため無視しました：\n"
            L"2 行目：キー「Key2」は使えません（使えるキー：Fresh, EvenBy）\n"
            L"ほか 9 件\n");
  const std::wstring least = DescribeSettingsProblems(problems, {1, kMessageLineColumns});
  EXPECT_EQ(least,
            L"Rovanta.ini の次の設定は使えないため無視しました：\n"
            L"2 行目：キー「Key2」は使えません（使えるキー：Fresh, EvenBy）\n"
            L"ほか 9 件\n");
}

}  // namespace
}  // namespace rovanta
