#include "generator/path_pattern.h"

#include <gtest/gtest.h>

#include "tests/catalogue_lists.h"

#include <chrono>

namespace rovanta {
namespace {

TEST(MatchPathPatternTest, Table) {
  struct Case {
    std::string pattern, path;
    bool match;
  } cases[] = {
      {"script\\stage1\\*", "script\\stage1\\a.txt", true},
      {"script\\stage1\\*", "script\\stage1\\boss\\a.txt", true},  // '*' takes backslashes too.
      {"script\\stage1\\*", "script\\stage10\\a.txt", false},
      {"script/stage1/*", "script\\stage1\\a.txt", true},  // '/' stands for '\'.
      {"*", "", true},
      {"", "", true},
      {"", "a", false},
      {"*.c", "script\\x.c", true},
      {"*.c", "script\\x.cc", false},
      {"*a*b*c", "script\\aXbYbZc", true},
      {"*a*b*c", "script\\aXbYcZ", false},
      {"script\\?.txt", "script\\a.txt", true},
      {"script\\?.txt", "script\\ab.txt", false},
      {"script\\?.txt", "script\\.txt", false},
      // One double-byte character is one '?'.
      {"script\\?.txt", "script\\\x95\x5C.txt", true},
      {"script\\??.txt", "script\\\x95\x5C.txt", false},
      // ASCII letters without regard to case, in pattern and path alike.
      {"SCRIPT\\Stage1\\A.TXT", "script\\stage1\\a.txt", true},
      {"script\\*", "SCRIPT\\x.txt", true},
      // A trail byte is never folded: ア is 83 41 ('A'), and 83 61 is another character.
      {"script\\\x83\x41.txt", "script\\\x83\x41.txt", true},
      {"script\\\x83\x61.txt", "script\\\x83\x41.txt", false},
      {"script\\\x83"
       "a.txt",
       "script\\\x83\x41.txt", false},
      // Nor taken for a separator: 表 is 95 5C.
      {"script\\\x95/*", "script\\\x95\x5C\\a.txt", false},
      {"script\\\x95\x5C\\*", "script\\\x95\x5C\\a.txt", true},
      {"script\\*\\a.txt", "script\\\x95\x5C.txt\\a.txt", true},
      // '*' ends on a character boundary: the trail byte 5C never ends a match alone.
      {"*\\a.txt",
       "script\\\x95\x5C"
       "a.txt",
       false},
      {"*\x5C", "script\\\x95\x5C", false},
      {"*\x5C", "script\\", true},
      // A lead byte that ends the text stands alone.
      {"script\\?", "script\\\x95", true},
      {"script\\\x95", "script\\\x95", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchPathPattern(c.pattern, c.path), c.match) << c.pattern << " ~ " << c.path;
  }
}

TEST(MatchPathPatternTest, ManyStarsTakeNoLongerThanTheLengthsTogether) {
  const std::string pattern = std::string(60, '*').append("*b") + std::string(60, '*') + "c";
  const std::string path = "script\\" + std::string(20000, 'a');
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(MatchPathPattern(pattern, path));
  std::string pattern2;
  for (int k = 0; k < 30; ++k) pattern2 += "*a";
  EXPECT_FALSE(MatchPathPattern(pattern2 + "*b", path));
  EXPECT_TRUE(MatchPathPattern(pattern2 + "*", path));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::seconds(2));
}

TEST(FilterPoolTest, OnlyAnyAndExcludeNone) {
  const std::vector<std::string> paths = {"script\\a.txt", "script\\stage1\\b.txt",
                                          "script\\extra\\c.txt", "script\\extra\\d.c",
                                          "script\\stage2\\e.c"};
  struct Case {
    std::vector<std::string> only, exclude;
    std::vector<int> pool;
  } cases[] = {
      {{}, {}, {0, 1, 2, 3, 4}},
      {{}, {"script\\extra\\*"}, {0, 1, 4}},
      {{"script\\stage?\\*"}, {}, {1, 4}},
      {{"script\\stage?\\*", "*.c"}, {}, {1, 3, 4}},
      {{"*.c"}, {"*extra*"}, {4}},
      {{"*"}, {"*"}, {}},
      {{"nothing"}, {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FilterPool(testing::CatalogueOfPaths(paths), c.only, c.exclude), c.pool);
  }
}

}  // namespace
}  // namespace rovanta
