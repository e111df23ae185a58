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

// A piece is written once it is whole, not when more comes after it: a piece's worth of text
// goes out in one call at once, one character short waits, and a remainder waits for Flush.
TEST(ConsoleTextTest, EveryWholePieceIsWrittenAtOnce) {
  const std::size_t piece = ConsoleText::kPiece;
  const struct {
    std::size_t added;
    std::size_t written;  // Before Flush, in whole pieces.
  } cases[] = {
      {piece - 1, 0},     {piece, 1},     {piece + 1, 1},
      {2 * piece - 1, 1}, {2 * piece, 2}, {3 * piece, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.added);
    RecordedConsole recorded;
    ConsoleText console(recorded.Sink());
    console.Add(1, std::string(c.added, 'x'));
    ASSERT_EQ(recorded.calls.size(), c.written);
    for (const auto& [stream, text] : recorded.calls) {
      EXPECT_EQ(stream, 1);
      EXPECT_EQ(text, std::wstring(piece, L'x'));
    }
    console.Flush();
    const std::size_t rest = c.added - c.written * piece;
    ASSERT_EQ(recorded.calls.size(), c.written + (rest > 0 ? 1 : 0));
    if (rest > 0) {
      EXPECT_EQ(recorded.calls.back().second, std::wstring(rest, L'x'));
    }
  }
  // Filled up by small additions, as a listing fills it: out when the last character comes.
  RecordedConsole recorded;
  ConsoleText console(recorded.Sink());
  console.Add(1, std::string(piece - 1, 'x'));
  EXPECT_TRUE(recorded.calls.empty());
  console.Add(1, "y");
  ASSERT_EQ(recorded.calls.size(), 1u);
  EXPECT_EQ(recorded.calls[0].second, std::wstring(piece - 1, L'x') + L"y");
}

// Warnings and progress are for now: each write to standard error goes out at once, after
// what standard output held, while standard output's text waits for a whole piece.
TEST(ConsoleTextTest, EachWriteToStandardErrorGoesOutAtOnce) {
  RecordedConsole recorded;
  ConsoleText console(recorded.Sink());
  console.Write(1, "1\tscript\\a.txt\tA\n");
  console.WriteWithName(1, "2\tscript\\", "\xC3\xA9.txt", "\tB\n");
  EXPECT_TRUE(recorded.calls.empty());
  console.Write(2, "rovanta-cli: warning: x\n");
  std::vector<std::pair<int, std::wstring>> expected = {
      {1, L"1\tscript\\a.txt\tA\r\n2\tscript\\\u00E9.txt\tB\r\n"},
      {2, L"rovanta-cli: warning: x\r\n"},
  };
  EXPECT_EQ(recorded.calls, expected);
  // A name between two pieces of text is still one write, and one call.
  console.WriteWithName(2, ".\\script\\", "\xF0\x9F\x8E\xB5.txt", ": name not representable\n");
  expected.push_back({2, L".\\script\\\U0001F3B5.txt: name not representable\r\n"});
  EXPECT_EQ(recorded.calls, expected);
  console.Write(1, "3\tscript\\c.txt\tC\n");
  EXPECT_EQ(recorded.calls, expected);
  console.Flush();
  expected.push_back({1, L"3\tscript\\c.txt\tC\r\n"});
  EXPECT_EQ(recorded.calls, expected);
}

// A name code page 932 cannot carry goes to the console wide, as it is, between the code page
// 932 text around it and in its order.
TEST(ConsoleTextTest, ANameGivenWideIsShownAsItIsInItsPlace) {
  RecordedConsole recorded;
  ConsoleText console(recorded.Sink());
  console.Add(2, "seed 7\n");
  console.Add(1, ".\\script\\\x95\x5C\\");
  console.AddWide(1, L"\u00E9\U0001F3B5.txt");
  console.Add(1, ": name not representable\n");
  console.Flush();
  const std::vector<std::pair<int, std::wstring>> expected = {
      {2, L"seed 7\r\n"},
      {1, L".\\script\\\u8868\\\u00E9\U0001F3B5.txt: name not representable\r\n"},
  };
  EXPECT_EQ(recorded.calls, expected);
}

// Into a file, names that differ only in what code page 932 lacks still differ, and the
// escape cannot be taken for a name: no Windows name holds '<' or '>'.
TEST(ConsoleTextTest, ANameForAFileSpellsWhatCodePage932LacksAsItsNumber) {
  const struct {
    std::string utf8;
    std::string cp932;
  } cases[] = {
      {"\xC3\xA9.txt", "<U+00E9>.txt"},                      // é
      {"\xC2\xB9.txt", "<U+00B9>.txt"},                      // ¹, never the '1' of a best fit
      {"\xC3\x85.txt", "<U+00C5>.txt"},                      // Å, never 'A'
      {"\xC2\xA5.txt", "<U+00A5>.txt"},                      // ¥, never a backslash
      {"\xE8\xA1\xA8\xC3\xA9.c", "\x95\x5C<U+00E9>.c"},      // 表é: what it holds stays
      {"\xE3\x80\x9C.txt", "<U+301C>.txt"},                  // The wave dash: one way only.
      {"\xF0\x9F\x8E\xB5.txt", "<U+1F3B5>.txt"},             // Beyond the Basic Multilingual Plane.
      {"\xED\xA0\x80.txt", "<U+FFFD><U+FFFD><U+FFFD>.txt"},  // A lone surrogate, no UTF-8.
      {"\xEF\xBD\xB1.c", "\xB1.c"},                          // Half-width katakana: one byte.
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NameFor932Text(c.utf8), c.cp932) << c.utf8;
  }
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
