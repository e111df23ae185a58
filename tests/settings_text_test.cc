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
