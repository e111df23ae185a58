// What the companion gives a console: code page 932 text made wide, in a few large calls.
#include "cli/console_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace rovanta {
namespace {

TEST(ConsoleTextTest, GivesEveryCharacterWideAndEachStrayByteAsAQuestionMark) {
  const struct {
    std::string cp932;
    std::wstring shown;
  } cases[] = {
      {"\x93\xFA\x96\x7B\x8C\xEA\n", L"\u65E5\u672C\u8A9E\r\n"},                      // 日本語
      {"script\\\x95\x5C\\a.txt\t\x90\xAF\n", L"script\\\u8868\\a.txt\t\u661F\r\n"},  // 表, 星
      {"\xB1\xB2\n", L"\uFF71\uFF72\r\n"},  // Half-width katakana, one byte each.
      {"a\n\nb", L"a\r\n\r\nb"},
      {"", L""},
      // A title cut inside a character: the lone lead byte is a '?', and what follows it is
      // read again, a line end too.
      {"title\x82", L"title?"},
      {"\x82\n", L"?\r\n"},
      {"\x82\x09x\n", L"?\tx\r\n"},
      {"\x93\xFA\x82", L"\u65E5?"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConsoleTextFrom932(c.cp932), c.shown) << c.cp932;
  }
}

// The calls the console is given, stream by stream.
class RecordedConsole {
 public:
  ConsoleText::Sink Sink() {
    return [this](int stream, std::wstring_view text) {
      calls.emplace_back(stream, std::wstring(text));
      return accept;
    };
  }
  std::vector<std::pair<int, std::wstring>> calls;
  bool accept = true;
};

TEST(ConsoleTextTest, ALongListingTakesAFewLargeCallsAndNoneALine) {
  RecordedConsole recorded;
  std::wstring expected;
  {
    ConsoleText console(recorded.Sink());
    for (int i = 0; i < 5000; ++i) {
      const std::string line = std::to_string(i) + "\tscript\\\x95\x5C\\a.txt\t\x90\xAF\n";
      console.Add(1, line);
      expected += std::to_wstring(i) + L"\tscript\\\u8868\\a.txt\t\u661F\r\n";
    }
    // Text is written while the listing goes on, not held whole.
    EXPECT_GE(recorded.calls.size(), expected.size() / ConsoleText::kPiece - 1);
  }
  // The rest when it ends.
  std::wstring shown;
  for (const auto& [stream, text] : recorded.calls) {
    EXPECT_EQ(stream, 1);
    EXPECT_LE(text.size(), ConsoleText::kPiece);
    shown += text;
  }
  EXPECT_EQ(shown, expected);
  EXPECT_LE(recorded.calls.size(), expected.size() / ConsoleText::kPiece + 1);
}

TEST(ConsoleTextTest, BothStreamsComeOutInTheOrderTheyWereWritten) {
  RecordedConsole recorded;
  ConsoleText console(recorded.Sink());
  console.Add(1, "1\tscript\\a.txt\tA\n");
  console.Add(1, "2\tscript\\b.txt\tB\n");
  EXPECT_TRUE(recorded.calls.empty());
  console.Add(2, "rovanta-cli: warning: x\n");
  console.Add(2, "seed 7\n");
  console.Add(1, "3\tscript\\c.txt\tC\n");
  console.Flush();
  const std::vector<std::pair<int, std::wstring>> expected = {
      {1, L"1\tscript\\a.txt\tA\r\n2\tscript\\b.txt\tB\r\n"},
      {2, L"rovanta-cli: warning: x\r\nseed 7\r\n"},
      {1, L"3\tscript\\c.txt\tC\r\n"},
  };
  EXPECT_EQ(recorded.calls, expected);
}

// A console that went away takes nothing more of what was held, and is not asked again for
// it: the program ends rather than waits.
TEST(ConsoleTextTest, TextTheConsoleRefusesIsDroppedNotTriedAgain) {
  RecordedConsole recorded;
  ConsoleText console(recorded.Sink());
  recorded.accept = false;
  console.Add(1, std::string(3 * ConsoleText::kPiece, 'x'));
  EXPECT_EQ(recorded.calls.size(), 1u);
  console.Flush();
  EXPECT_EQ(recorded.calls.size(), 1u);
  recorded.accept = true;
  console.Add(1, "after\n");
  console.Flush();
  ASSERT_EQ(recorded.calls.size(), 2u);
  EXPECT_EQ(recorded.calls[1].second, L"after\r\n");
}

}  // namespace
}  // namespace rovanta
