#include "catalogue/script_check.h"

#include <gtest/gtest.h>

#include "catalogue/script_search.h"
#include "tests/support/memory_file_system.h"
#include "tests/test_files.h"

namespace rovanta {
namespace {

using testing::kChained;
using testing::kHeader;
using testing::kStarRain;
using testing::SingleScript;

struct Checked {
  ScanReason verdict;
  // Holds one title at most; it is a vector so that a rejected file, which has none, differs from
  // an accepted one with an empty title.
  std::vector<std::string> titles;
  // Read from a file system made for this one check, so it stays 0 when the name alone rules the
  // file out.
  int opened;
  TextEncoding encoding = TextEncoding::kShiftJis;
};

// The default name ends in .txt, which gets past the test of the name, so the contents alone
// decide.
Checked Check(const std::string& contents, const std::string& name = "/s/a.txt") {
  MemoryFileSystem fs;
  fs.AddFile(name, contents);
  Checked result;
  std::string title;
  result.verdict = CheckScriptFile(fs, name, &title, nullptr, nullptr, &result.encoding);
  if (result.verdict == ScanReason::kAccepted) result.titles.push_back(title);
  result.opened = fs.opened_for_reading();
  return result;
}

std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) text.append(line).append("\r\n");
  return text;
}

// The ending is compared byte for byte and must close the name: .TXT, .C and .txt.bak are out,
// while a name that is nothing but .txt is in.
TEST(CheckScriptFileTest, OnlyTxtAndCAreOpened) {
  for (const char* name : {"/s/a.txt", "/s/a.c", "/s/.txt"}) {
    const Checked c = Check(SingleScript(), name);
    EXPECT_EQ(c.verdict, ScanReason::kAccepted) << name;
    EXPECT_EQ(c.opened, 1) << name;
  }
  for (const char* name :
       {"/s/a.TXT", "/s/a.Txt", "/s/a.C", "/s/a.text", "/s/a.cpp", "/s/a.txt.bak", "/s/a"}) {
    const Checked c = Check(SingleScript(), name);
    EXPECT_EQ(c.verdict, ScanReason::kNotCandidate) << name;
    // The name is judged before the file is touched, so even a file with good contents is not
    // opened.
    EXPECT_EQ(c.opened, 0) << name;
    EXPECT_TRUE(c.titles.empty());
  }
}

TEST(CheckScriptFileTest, JudgesTheFirstLine) {
  const std::string header(kHeader);
  const std::string rest = "#Title[x]\r\n#ScriptVersion[2]\r\n";
  // Rows without an encoding expect the Shift-JIS default. The UTF-16 contents hold zero bytes, so
  // their strings are built with a length, 18 and 17 bytes; without it each would stop right after
  // its '#'.
  struct Case {
    std::string contents;
    ScanReason verdict;
    TextEncoding encoding = TextEncoding::kShiftJis;
  } cases[] = {
      {"", ScanReason::kNoHeader},
      {header, ScanReason::kNoVersionLine},  // One line, whatever it holds.
      {header + "[Plural]\r\n" + rest, ScanReason::kPlural},
      {header + "[plural]\r\n" + rest, ScanReason::kAccepted},
      {"  " + header + " " + std::string(kChained) + "\r\n" + rest, ScanReason::kPlural},
      {"  xx " + header + "[Single]\r\n" + rest, ScanReason::kAccepted},
      {"#Title[x]\r\n" + header + "\r\n#ScriptVersion[2]\r\n", ScanReason::kNoHeader},
      // The first line is never the version line.
      {header + "#ScriptVersion[2]\r\nx\r\n", ScanReason::kNoVersionLine},
      // A header whose first byte is the trail byte of a character does not count.
      {"\x83" + header + "\r\n" + rest, ScanReason::kNoHeader},
      // The same header as an editor saving UTF-8 or UTF-16 writes it.
      {"\xEF\xBB\xBF#\xE6\x9D\xB1\xE6\x96\xB9\xE5\xBC\xBE\xE5\xB9\x95\xE9\xA2\xA8\r\n" + rest,
       ScanReason::kWrongEncoding, TextEncoding::kUtf8},
      {"#\xE6\x9D\xB1\xE6\x96\xB9\xE5\xBC\xBE\xE5\xB9\x95\xE9\xA2\xA8\r\n" + rest,
       ScanReason::kWrongEncoding, TextEncoding::kUtf8},
      {std::string("\xFF\xFE#\0\x71\x67\xB9\x65\x3E\x5F\x55\x5E\xA8\x98\r\0\n\0", 18) + rest,
       ScanReason::kWrongEncoding, TextEncoding::kUtf16},
      // A UTF-8 mark before UTF-16 text: the UTF-16 header tells.
      {std::string("\xEF\xBB\xBF#\0\x71\x67\xB9\x65\x3E\x5F\x55\x5E\xA8\x98\r\n", 17) + rest,
       ScanReason::kWrongEncoding, TextEncoding::kUtf16},
      {"\xFE\xFFx\r\n" + rest, ScanReason::kWrongEncoding, TextEncoding::kUtf16},
  };
  for (const Case& c : cases) {
    const Checked checked = Check(c.contents);
    EXPECT_EQ(checked.verdict, c.verdict) << c.contents;
    EXPECT_EQ(checked.encoding, c.encoding) << c.contents;
    EXPECT_EQ(checked.titles.size(), c.verdict == ScanReason::kAccepted ? 1u : 0u);
  }
}

// What `check` prints for a script saved in another encoding.
TEST(ScanReasonTextTest, TellsTheEncodingAScriptWasSavedIn) {
  EXPECT_STREQ(ScanReasonText(ScanReason::kWrongEncoding, TextEncoding::kUtf8), "saved as UTF-8");
  EXPECT_STREQ(ScanReasonText(ScanReason::kWrongEncoding, TextEncoding::kUtf16), "saved as UTF-16");
}

TEST(CheckScriptFileTest, LooksForTheVersionLineInLinesTwoToEleven) {
  auto with_version_at = [](int line_number) {
    std::string text = std::string(kHeader) + "\n";
    for (int i = 2; i < line_number; ++i) text += "// filler\n";
    return text + "#ScriptVersion[2]\n";
  };
  EXPECT_EQ(Check(with_version_at(2)).verdict, ScanReason::kAccepted);
  EXPECT_EQ(Check(with_version_at(11)).verdict, ScanReason::kAccepted);
  EXPECT_EQ(Check(with_version_at(12)).verdict, ScanReason::kNoVersionLine);
  EXPECT_EQ(Check(Lines({kHeader, "#ScriptVersion[3]"})).verdict, ScanReason::kNoVersionLine);
  // LF alone and CR LF make the same lines.
  EXPECT_EQ(Check(std::string(kHeader) + "\n#Title[ab]\n#ScriptVersion[2]").titles,
            std::vector<std::string>{"ab"});
}

// The expected titles follow from a cut by position, not by brackets: the line loses its first
// seven bytes and its last one. "#Title[abc" gives "ab", and with a space in front the seventh
// byte is the 'e', so the bracket stays and "[abc" is left.
TEST(CheckScriptFileTest, TakesTheTitleFromTheLastTitleLineRead) {
  const std::string star_rain(kStarRain);
  struct Case {
    std::string title_line;
    std::string title;
  } cases[] = {
      {"#Title[Star Bloom]", "Star Bloom"},
      {"#Title[" + star_rain + "]", star_rain},
      {"#Title[abc] //note", "abc] //not"},
      {"#Title[abc", "ab"},
      {"#Title[" + star_rain, star_rain.substr(0, 5)},  // Ends in the lone lead byte 0x89.
      {"#Title[x]#ScriptVersion[2]", "x]#ScriptVersion[2"},
      {"#Title[]", ""},
      {"#Title[", ""},
      {"#Title", ""},
      {" #Title[abc]", "[abc"},
  };
  for (const Case& c : cases) {
    const Checked checked = Check(Lines({kHeader, c.title_line, "#ScriptVersion[2]"}));
    ASSERT_EQ(checked.verdict, ScanReason::kAccepted) << c.title_line;
    EXPECT_EQ(checked.titles, std::vector<std::string>{c.title}) << c.title_line;
  }
  EXPECT_EQ(Check(Lines({kHeader, "#Title[one]", "#Title[two]", "#ScriptVersion[2]"})).titles,
            std::vector<std::string>{"two"});
  // Reading stops at the version line, so a title below it is not seen and the script is accepted
  // with an empty one.
  EXPECT_EQ(Check(Lines({kHeader, "#ScriptVersion[2]", "#Title[late]"})).titles,
            std::vector<std::string>{""});
  // The version line itself may be the title line.
  EXPECT_EQ(Check(Lines({kHeader, "#Title[x]#ScriptVersion[2]"})).titles,
            std::vector<std::string>{"x]#ScriptVersion[2"});
}

TEST(CheckScriptFileTest, GivesATitleOnlyOnAcceptance) {
  MemoryFileSystem fs;
  fs.AddFile("/a.txt", testing::TitledScript("A"));
  fs.AddFile("/b.txt", "not a script");
  fs.AddFile("/c.txt", SingleScript("#Version"));
  // Text that a rejection must leave alone and an acceptance must replace, even with nothing.
  std::string title = "earlier";
  EXPECT_EQ(CheckScriptFile(fs, "/b.txt", &title), ScanReason::kNoHeader);
  EXPECT_EQ(title, "earlier");
  EXPECT_EQ(CheckScriptFile(fs, "/a.txt", &title), ScanReason::kAccepted);
  EXPECT_EQ(title, "A");
  // No title line: accepted with an empty title, not the one given before.
  EXPECT_EQ(CheckScriptFile(fs, "/c.txt", &title), ScanReason::kAccepted);
  EXPECT_EQ(title, "");
}

TEST(CheckScriptFileTest, BadFilesAreReportedNotFatal) {
  const std::string long_line(LineReader::kMaxLineBytes + 1, 'x');
  EXPECT_EQ(Check(long_line + "\n").verdict, ScanReason::kLineTooLong);
  EXPECT_EQ(Check(Lines({kHeader, long_line, "#ScriptVersion[2]"})).verdict,
            ScanReason::kLineTooLong);
  // Nothing after the version line is read, however long it is.
  EXPECT_EQ(Check(Lines({kHeader, "#ScriptVersion[2]", long_line})).verdict, ScanReason::kAccepted);

  for (MemoryFileSystem::Op op :
       {MemoryFileSystem::Op::kOpenForReading, MemoryFileSystem::Op::kRead}) {
    MemoryFileSystem fs;
    fs.AddFile("/a.txt", SingleScript());
    fs.FailOn(op, "/a.txt", ErrorKind::kAccessDenied);
    std::string title = "unchanged";
    Status error;
    EXPECT_EQ(CheckScriptFile(fs, "/a.txt", &title, nullptr, &error), ScanReason::kUnreadable);
    EXPECT_EQ(title, "unchanged");
    EXPECT_EQ(error.kind(), ErrorKind::kAccessDenied);
    EXPECT_NE(error.message().find("/a.txt"), std::string::npos);
  }
}

// An editor that ends lines with CR alone makes the whole file one line to the engine; the
// player should hear that, not that the version line is missing.
TEST(CheckScriptFileTest, TellsCrOnlyLineEnds) {
  const std::string header(kHeader);
  // Each round below adds about an eighth of the limit and four bytes more, so at most eight
  // rounds take the text past the limit.
  const std::string filler(LineReader::kMaxLineBytes / 8, 'x');
  // Without a line feed this is one line over the limit, yet it must be told as CR-only, not as
  // too long.
  std::string big = header + "\r#Title[big]\r";
  while (big.size() <= LineReader::kMaxLineBytes + 2) big += "// " + filler + "\r";
  big += "#ScriptVersion[2]\r";
  // The CR-only verdict needs a CR and no line feed: the header with a CR after it gets it, while
  // the bare header just lacks its version line. An overlong line without a CR stays too long.
  struct Case {
    std::string contents;
    ScanReason verdict;
  } cases[] = {
      {header + "\r#Title[x]\r#ScriptVersion[2]\r", ScanReason::kCrOnlyLineEnds},
      {header + "\r#Title[x]\r#ScriptVersion[2]", ScanReason::kCrOnlyLineEnds},
      {header + "\r", ScanReason::kCrOnlyLineEnds},
      {big, ScanReason::kCrOnlyLineEnds},
      // What the first line says still comes first.
      {header + "[Plural]\r#Title[x]\r#ScriptVersion[2]\r", ScanReason::kPlural},
      {"no header\rat all\r", ScanReason::kNoHeader},
      // A stray CR in a file with line feeds is no CR-only file.
      {header + "\rx\r\n#Title[x]\r\n", ScanReason::kNoVersionLine},
      {header + "\r\n#Title[x]\r\n", ScanReason::kNoVersionLine},
      {header, ScanReason::kNoVersionLine},
      {std::string(LineReader::kMaxLineBytes + 1, 'x'), ScanReason::kLineTooLong},
  };
  for (const Case& c : cases) {
    const Checked checked = Check(c.contents);
    // Cut to 80 bytes, since a failing row may hold more than kMaxLineBytes of filler.
    EXPECT_EQ(checked.verdict, c.verdict) << c.contents.substr(0, 80);
    EXPECT_TRUE(checked.titles.empty());
  }
}

// A first line too long to be read whole, that holds the header: it is a CR-only file only
// when a CR falls where a line of the longest length allowed would end, or before; past
// that, the line the CR ends is too long in any reading, and so is one that no CR ends.
TEST(CheckScriptFileTest, AFirstLineTooLongIsCrOnlyOnlyWhenACrEndsItInTime) {
  const std::string header(kHeader);
  // The header, then `x` up to `length` bytes in all: a first line of that length.
  auto first = [&](std::size_t length) {
    return header + std::string(length - header.size(), 'x');
  };
  const std::size_t most = LineReader::kMaxLineBytes;
  const std::string rest_lf = "\n#Title[x]\n#ScriptVersion[2]\n";
  const std::string rest_cr = "\r#Title[x]\r#ScriptVersion[2]\r";
  struct Case {
    std::string contents;
    ScanReason verdict;
  } cases[] = {
      {first(most + 1) + rest_lf, ScanReason::kLineTooLong},
      {first(most + 1) + "\r\n#Title[x]\r\n#ScriptVersion[2]\r\n", ScanReason::kLineTooLong},
      {first(3 * most) + rest_lf, ScanReason::kLineTooLong},
      {first(most + 1) + rest_cr, ScanReason::kLineTooLong},
      {first(3 * most) + rest_cr, ScanReason::kLineTooLong},
      {first(most + 1), ScanReason::kLineTooLong},
      {first(3 * most), ScanReason::kLineTooLong},
      // The CR right after a first line of the longest length: a CR-only file.
      {first(most) + rest_cr, ScanReason::kCrOnlyLineEnds},
      {first(most) + "\r", ScanReason::kCrOnlyLineEnds},
      // A first line of the longest length, ended by a line feed, is read whole.
      {first(most) + rest_lf, ScanReason::kAccepted},
  };
  for (const Case& c : cases) {
    const Checked checked = Check(c.contents);
    EXPECT_EQ(checked.verdict, c.verdict)
        << c.contents.size() << " bytes, CR at " << static_cast<long long>(c.contents.find('\r'));
  }
}

}  // namespace
}  // namespace rovanta
