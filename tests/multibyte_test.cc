#include "platform/multibyte.h"

#include <gtest/gtest.h>

namespace rovanta {
namespace {

const LeadByteTable& kSjis = LeadByteTable::CodePage932();

TEST(FindMultibyteTest, MatchesOnlyOnCharacterBoundaries) {
  struct Case {
    std::string_view haystack, needle;
    std::size_t expected;
  } cases[] = {
      {"abcPlural", "Plural", 3},
      {"", "x", std::string_view::npos},
      {"ab", "abc", std::string_view::npos},
      // 0x83 0x50 is one character (a katakana): its trail byte is no 'P'.
      {"\x83Plural", "Plural", std::string_view::npos},
      {"\x83\x50Plural", "Plural", 2},
      // A trail byte 0x5C is not a backslash either.
      {"\x95\x5C\\x", "\\x", 2},
      // A lead byte as the very last byte is still where a character starts.
      {"ab\x95", "\x95", 2},
      {"ab\x95", "\x95x", std::string_view::npos},
      {"\x81\x81\x81\x81", "\x81\x81", 0},
      {"a\x81\x81\x81", "\x81\x81", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindMultibyte(c.haystack, c.needle, kSjis), c.expected) << c.haystack;
  }
  // Without lead bytes the same byte string is found.
  EXPECT_EQ(FindMultibyte("\x83Plural", "Plural", LeadByteTable::SingleByte()), 1u);
}

TEST(SplitPathTest, SplitsLikeTheEnginePlatform) {
  struct Case {
    std::string_view path, drive, folder, name, extension;
  } cases[] = {
      {"C:\\Games\\Engine\\tool.exe", "C:", "\\Games\\Engine\\", "tool", ".exe"},
      {"\\\\server\\share\\tool.exe", "", "\\\\server\\share\\", "tool", ".exe"},
      {"C:\\My.Games\\tool", "C:", "\\My.Games\\", "tool", ""},
      {"C:\\\x95\x5C\\tool.exe", "C:", "\\\x95\x5C\\", "tool", ".exe"},
      {"C:\\x\\\x95\x5C.txt", "C:", "\\x\\", "\x95\x5C", ".txt"},
      {"/home/u/a.b.txt", "", "/home/u/", "a.b", ".txt"},
      {".txt", "", "", "", ".txt"},
      {"a.txt.bak", "", "", "a.txt", ".bak"},
  };
  for (const Case& c : cases) {
    const SplitPathParts parts = SplitPath(c.path, kSjis);
    EXPECT_EQ(parts.drive, c.drive) << c.path;
    EXPECT_EQ(parts.folder, c.folder) << c.path;
    EXPECT_EQ(parts.name, c.name) << c.path;
    EXPECT_EQ(parts.extension, c.extension) << c.path;
  }
}

}  // namespace
}  // namespace rovanta
