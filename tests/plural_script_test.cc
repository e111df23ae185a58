/*
 * Checks how a plural script is recognised by its first line and how its script paths are read
 * back. Inputs come from two sides: scripts made by the shared test helpers, and hand-written
 * bytes with odd line ends, encodings and cut-off tails. The path tests go through one helper,
 * which runs the reader and copies out what it found. Verdict, paths and fault are then compared
 * separately, since a read that stops early may still give the paths found before that point.
 */
#include "engine/plural_script.h"

#include <gtest/gtest.h>

#include "tests/test_files.h"

namespace rovanta {
namespace {

using testing::HandWrittenPlural;
using testing::kChained;
using testing::kHeader;

// Holds no line end: cases add their own, and its size is the offset of the first byte after it.
const std::string kPluralLine = testing::PluralHeaderLine();

// Owns its strings, so a result stays valid after the bytes it was read from are gone.
struct Read {
  PluralScriptRead read;
  std::vector<std::string> paths;
  PluralScriptFault fault;
};

// `cut` says that the bytes stop before the file does. The last line then can't be trusted even if
// it looks complete: `#ScriptPath[script\b.t]` gives no path when cut, while an unterminated last
// line of an uncut file does.
Read ReadPaths(std::string_view bytes, bool cut) {
  Read result;
  // A stale entry, so that a reader that appends without clearing its output fails even the cases
  // that expect no paths.
  std::vector<std::string_view> views = {"left over"};
  result.read = ReadPluralScriptPaths(bytes, cut, &views, &result.fault);
  // Copied here because callers may pass a temporary string, which dies at the end of their
  // statement and would leave the views dangling.
  result.paths.assign(views.begin(), views.end());
  return result;
}

// In Shift-JIS a lead byte takes the next byte with it, even an ASCII one. So 0x83 before `Plural`
// swallows the `P`, but 0x83 0x50 is a complete pair and the `P` after it starts a character.
TEST(IsPluralHeaderLineTest, HeaderAndMarkEachOnACharacterBoundary) {
  const std::string header(kHeader);
  const struct {
    std::string line;
    bool plural;
  } cases[] = {
      {header + "[Plural]", true},
      {"  " + header + " " + std::string(kChained), true},
      {"[Plural]" + header, true},
      {header + "[plural]", false},
      {header, false},
      {"#Plural", false},
      {"\x83" + header + "[Plural]", false},  // The header's '#' is a trail byte.
      {header + "\x83Plural", false},         // So is the mark's 'P'.
      {header + "\x83\x50Plural", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPluralHeaderLine(c.line), c.plural) << c.line;
}

TEST(ReadPluralScriptPathsTest, ReadsWhatThisProgramWrites) {
  // Names chosen to mislead a byte search: the pair 0x95 0x5C ends in the backslash byte, and one
  // folder name holds a `]`, so the first bracket doesn't end that path.
  const std::vector<std::string> catalogue = {"script\\a.txt", "script\\\x95\x5C\\b.c",
                                              "script\\stage]1\\c.txt"};
  const std::vector<std::string> titles = {"A", "\x95\x5C", "]]"};
  // Indices out of catalogue order show that paths come back in the order the script plays them.
  const Read got = ReadPaths(testing::PluralScriptOf({2, 0, 1}, catalogue, titles), false);
  EXPECT_EQ(got.paths, (std::vector<std::string>{catalogue[2], catalogue[0], catalogue[1]}));
  EXPECT_EQ(got.read, PluralScriptRead::kWhole);
}

TEST(ReadPluralScriptPathsTest, Table) {
  using R = PluralScriptRead;
  using E = TextEncoding;
  // `first` is replaced by a plain title where a case has already put the plural line in front
  // itself.
  auto plural = [](const std::vector<std::string>& lines, std::string_view end = "\r\n",
                   const std::string& first = kPluralLine) {
    return HandWrittenPlural(lines, end, first);
  };
  const std::string data_a = "#ScriptPath[script\\a.txt]";
  struct Case {
    const char* what;
    // May hold NUL bytes: the UTF-16 case gives its length, 4, or the string would end before its
    // last byte.
    std::string bytes;
    bool cut;
    // CR-only line ends are reported only if no path data was reached, even when the input is cut;
    // after that, a missing end line makes it `kCutShort`.
    R read;
    // A cut-short read keeps the paths before the cut, but a wrong encoding gives none, not even
    // those ahead of the bad pair.
    std::vector<std::string> paths;
    // Stays at Shift-JIS for bad bytes in a title or after the end line, as neither place is
    // checked.
    E encoding = E::kShiftJis;
    // Offset of the bad character's first byte from the start of the input. For the bad pair in
    // the data: 2 for the first line end, 17 for `#ScriptPathData` and its CR LF, 25 + 2 for
    // `data_a`, 12 for `#ScriptPath[`, so 58 past the plural line.
    std::size_t bad_at = 0;
  } cases[] = {
      {"LF line ends",
       plural({"#ScriptPathData", data_a, "#EndScriptPathData"}, "\n"),
       false,
       R::kWhole,
       {"script\\a.txt"}},
      {"the chained mark",
       plural({"#ScriptPathData", data_a, "#EndScriptPathData"}, "\r\n",
              std::string(kHeader) + " " + std::string(kChained)),
       false,
       R::kWhole,
       {"script\\a.txt"}},
      {"a single script", testing::SingleScript(), false, R::kNotPlural, {}},
      {"empty", "", false, R::kNotPlural, {}},
      {"header in a trail byte", "\x83" + kPluralLine + "\r\n", false, R::kNotPlural, {}},
      {"UTF-8 mark",
       "\xEF\xBB\xBF" + plural({"#ScriptPathData", data_a}),
       false,
       R::kWrongEncoding,
       {},
       E::kUtf8},
      {"UTF-16 mark", std::string("\xFF\xFE#\0", 4), false, R::kWrongEncoding, {}, E::kUtf16},
      {"UTF-16 mark, big end first", "\xFE\xFF", true, R::kWrongEncoding, {}, E::kUtf16},
      {"no end line",
       plural({"#ScriptPathData", data_a, "#ScriptNextStep"}),
       false,
       R::kCutShort,
       {"script\\a.txt"}},
      {"cut inside a path",
       plural({"#ScriptPathData", data_a}) + "#ScriptPath[script\\b.t]",
       true,
       R::kCutShort,
       {"script\\a.txt"}},
      {"last line whole without line end",
       plural({"#ScriptPathData"}) + "#ScriptPath[script\\b.txt]",
       false,
       R::kCutShort,
       {"script\\b.txt"}},
      {"paths only inside the data",
       plural({data_a, "#ScriptPathData", "#ScriptPath[script\\b.txt]", "#EndScriptPathData",
               "#ScriptPath[script\\c.txt]"}),
       false,
       R::kWhole,
       {"script\\b.txt"}},
      {"blanks around keywords",
       plural({" #ScriptPathData\t", "\t#ScriptPath[script\\a.txt] ", "#EndScriptPathData "}),
       false,
       R::kWhole,
       {"script\\a.txt"}},
      {"a closing bracket that is a trail byte",
       plural({"#ScriptPathData", "#ScriptPath[script\\\x83\x5D", "#ScriptPath[]",
               "#ScriptPath[x]y", "#EndScriptPathData"}),
       false,
       R::kWhole,
       {}},
      {"a bad pair in the data",
       plural({"#ScriptPathData", data_a, "#ScriptPath[\x81\x20.txt]"}),
       false,
       R::kWrongEncoding,
       {},
       E::kNotShiftJis,
       kPluralLine.size() + 2 + 17 + data_a.size() + 2 + 12},
      {"a lone lead byte on the first line",
       kPluralLine + "\x81\r\n",
       false,
       R::kWrongEncoding,
       {},
       E::kNotShiftJis,
       kPluralLine.size()},
      {"FD ends the first line",
       kPluralLine + "\xFD",
       false,
       R::kWrongEncoding,
       {},
       E::kNotShiftJis,
       kPluralLine.size()},
      {"a bad byte in a title is no matter",
       plural({"#Text[\x80\xFF]", "#ScriptPathData", data_a, "#EndScriptPathData"}),
       false,
       R::kWhole,
       {"script\\a.txt"}},
      {"bad bytes after the end are not read",
       plural({"#ScriptPathData", data_a, "#EndScriptPathData", "\xFF"}),
       false,
       R::kWhole,
       {"script\\a.txt"}},
      // Lines that end in CR alone are one line to the engine: no path data starts.
      {"CR-only line ends",
       plural({"#ScriptPathData", data_a, "#EndScriptPathData"}, "\r"),
       false,
       R::kCrOnlyLineEnds,
       {}},
      {"CR-only, bytes no Shift-JIS holds in a title",
       plural({"#Text[\x80]", "#ScriptPathData", data_a, "#EndScriptPathData"}, "\r"),
       false,
       R::kCrOnlyLineEnds,
       {}},
      {"CR-only after a first line ending in CR LF",
       kPluralLine + "\r\n" + plural({"#ScriptPathData", data_a}, "\r", "#Title[T]"),
       false,
       R::kCrOnlyLineEnds,
       {}},
      {"CR-only, cut inside its one line",
       plural({"#ScriptPathData", data_a}, "\r"),
       true,
       R::kCrOnlyLineEnds,
       {}},
      {"CR-only after the paths read",
       plural({"#ScriptPathData", data_a}) + "#ScriptNextStep\r#ScriptPath[script\\b.txt]\r",
       false,
       R::kCutShort,
       {"script\\a.txt"}},
      {"a CR that ends the file is the LF of a CR LF gone",
       plural({"#ScriptPathData"}) + "\r",
       false,
       R::kCutShort,
       {}},
      {"a first line ending in CR alone, then CR LF",
       kPluralLine + "\r" +
           plural({"#ScriptPathData", data_a, "#EndScriptPathData"}, "\r\n", "#Title[T]"),
       false,
       R::kWhole,
       {"script\\a.txt"}},
  };
  for (const Case& c : cases) {
    const Read got = ReadPaths(c.bytes, c.cut);
    EXPECT_EQ(got.paths, c.paths) << c.what;
    EXPECT_EQ(got.read, c.read) << c.what;
    EXPECT_EQ(got.fault.encoding, c.encoding) << c.what;
    // Other cases leave `bad_at` at its default, which says nothing about the reader.
    if (c.encoding == E::kNotShiftJis) {
      EXPECT_EQ(got.fault.bad_at, c.bad_at) << c.what;
    }
  }
}

}  // namespace
}  // namespace rovanta
