// The dialog's words for a settings file it did not understand in full. Windows only: they are
// made wide through the system's code page 932 conversion.

#include "shell/settings_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rovanta {
namespace {

bool Contains(const std::wstring& text, const std::wstring& part) {
  return text.find(part) != std::wstring::npos;
}

// A file in another encoding is told by which: UTF-16 is not read at all, UTF-8 is.
TEST(SettingsTextTest, TellsTheEncodingTheFileWasSavedIn) {
  const std::vector<SettingsProblem> problems = {
      {0, "", "", "code page 932 text, not UTF-16", SettingsProblemKind::kWrongEncoding,
       TextEncoding::kUtf16},
      {0, "", "", "code page 932 text, not UTF-8", SettingsProblemKind::kWrongEncoding,
       TextEncoding::kUtf8},
  };
  const std::wstring text = DescribeSettingsProblems(problems);
  EXPECT_TRUE(Contains(
      text,
      L"Rovanta.ini の次の設定は使えないため無視しました：\n"
      L"UTF-16 で保存されているため読み込めません。Shift-JIS で保存してください\n"
      L"UTF-8 で保存されています。日本語のパターンは Shift-JIS で保存しないと合いません\n"));
  EXPECT_EQ(DescribeSettingsProblems({}), L"");
}

}  // namespace
}  // namespace rovanta
