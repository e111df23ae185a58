/*
 * Tests how scripts are drawn from a catalogue: an unbiased number below a bound, the folder a
 * path is grouped under, the draw from a pool under its settings, and the reordering that keeps
 * scripts of one folder apart. Catalogues here are built from paths alone, and a selection holds
 * indices into one. Exact cases hold the draw against PickRandomScripts on an equal seed, or count
 * the values taken from a scripted source. Cases about chances run many fixed seeds and accept a
 * band round the expected share, so a given build gives the same result on each run.
 */
#include "generator/draw_scripts.h"

#include <gtest/gtest.h>

#include "tests/test_files.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>

#include "engine/plural_script.h"
#include "generator/pick_random_scripts.h"
#include "generator/play_history.h"
#include "tests/catalogue_lists.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/scripted_random.h"

namespace rovanta {
namespace {

using testing::ScriptedRandom;
constexpr auto kThenZero = ScriptedRandom::Then::kZero;

// Position and catalogue index are the same in this pool, the one that leaves nothing out. Tests
// that draw from it can therefore read a selected number as either.
std::vector<int> WholePool(std::size_t size) {
  std::vector<int> pool(size);
  std::iota(pool.begin(), pool.end(), 0);
  return pool;
}

// `folders` folders of `each` scripts: script\f0\s0.txt ... in folder order.
Catalogue Folders(int folders, int each) {
  // Folder f gets the indices from f * each up to f * each + each - 1, so index / each gives the
  // folder back. The spreading test below depends on this order.
  std::vector<std::string> paths;
  for (int f = 0; f < folders; ++f) {
    for (int s = 0; s < each; ++s) {
      paths.push_back("script\\f" + std::to_string(f) + "\\s" + std::to_string(s) + ".txt");
    }
  }
  return testing::CatalogueOfPaths(paths);
}

// Seeds spread evenly over the whole 32-bit range: consecutive small seeds begin alike.
std::uint32_t SpreadSeed(int k, int of) {
  // The shift is done in 64 bits because k << 32 does not fit in 32. For k = 1 of 50 the seed is
  // 4294967296 / 50 = 85899345. With k equal to `of` the quotient is 2^32, which the cast wraps to
  // 0.
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(k) << 32) /
                                    static_cast<std::uint64_t>(of));
}

// One value lies in 0 to 32767 and the result is its remainder by n, so values from the largest
// multiple of n upwards are dropped, or small results would come more often. For 3 that multiple
// is 32766, for 10000 it is 30000. For 40000 two values give a number below 2^30, whose last whole
// multiple is 1073720000. A bound of 1 takes no value at all.
TEST(UniformBelowTest, DrawsAgainAboveTheLastWholeMultiple) {
  struct Case {
    int n;
    std::vector<int> values;
    int result;
    int calls;
  } cases[] = {
      {1, {}, 0, 0},
      {2, {32767}, 1, 1},
      {3, {32765}, 32765 % 3, 1},
      {3, {32766, 32767, 4}, 1, 3},  // 32766 and 32767 are the incomplete top.
      {32768, {32767}, 32767, 1},
      {10000, {29999}, 9999, 1},
      {10000, {30000, 7}, 7, 2},
      // Beyond one value's range two make one: 1 * 32768 + 5.
      {40000, {1, 5}, 32773, 2},
      {40000, {32767, 32767, 0, 3}, 3, 4},  // 2^30 - 1 lies in the incomplete top.
  };
  for (const Case& c : cases) {
    ScriptedRandom random(c.values, kThenZero);
    EXPECT_EQ(UniformBelow(random, c.n), c.result) << c.n;
    // A dropped number costs its values again: one more call for small bounds, two more for 40000.
    // The result alone would not show a value wasted.
    EXPECT_EQ(random.calls, c.calls) << c.n;
  }
}

// kFolder stops at the first folder below script, while kParent keeps the whole path down to the
// file's own folder. A script directly in script belongs to script under both, and a path without
// a separator has the empty group.
TEST(GroupOfTest, Table) {
  struct Case {
    std::string path;
    std::string folder, parent;
  } cases[] = {
      {"script\\a.txt", "script", "script"},
      {"script\\stage1\\a.txt", "script\\stage1", "script\\stage1"},
      {"script\\stage1\\boss\\a.txt", "script\\stage1", "script\\stage1\\boss"},
      // A trail byte 0x5C separates nothing.
      {"script\\\x95\x5C\\\x83\x5C.txt", "script\\\x95\x5C", "script\\\x95\x5C"},
      {"script\\\x95\x5C.txt", "script", "script"},
      {"a.txt", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GroupOf(c.path, GroupBy::kFolder), c.folder) << c.path;
    EXPECT_EQ(GroupOf(c.path, GroupBy::kParent), c.parent) << c.path;
  }
}

TEST(DrawScriptsTest, WithoutSettingsIsThePlainDrawExactly) {
  const Catalogue paths = Folders(7, 13);
  for (std::uint32_t seed : {0u, 1u, 77u, 4000000000u}) {
    for (int count : {1, 5, 91}) {
      // Both sources start from one seed, so equal selections and equal call counts show that the
      // draw takes no value beyond those of the plain one.
      ScriptedRandom plain = ScriptedRandom::Seeded(seed), drawn = ScriptedRandom::Seeded(seed);
      std::vector<int> expected, selection;
      ASSERT_TRUE(PickRandomScripts(count, 91, plain, &expected).ok());
      ASSERT_TRUE(
          DrawScripts(paths, nullptr, WholePool(91), DrawSettings{}, count, drawn, &selection)
              .ok());
      EXPECT_EQ(selection, expected);
      EXPECT_EQ(drawn.calls, plain.calls);
      // Least played first with no history is the same draw.
      ScriptedRandom fresh = ScriptedRandom::Seeded(seed);
      DrawSettings settings;
      settings.fresh = true;
      // With every count at zero all scripts are equally little played, so there is one level to
      // draw from. `selection` still holds the draw before, which must be replaced and not added
      // to.
      const std::vector<int> none(91, 0);
      ASSERT_TRUE(
          DrawScripts(paths, &none, WholePool(91), settings, count, fresh, &selection).ok());
      EXPECT_EQ(selection, expected);
    }
  }
}

TEST(DrawScriptsTest, APoolIsDrawnFromAsItsOwnCatalogue) {
  const Catalogue paths = Folders(3, 4);
  // The plain draw picks positions in a catalogue of 5, and the pool turns them into catalogue
  // indices: position 2 must come out as 6.
  const std::vector<int> pool = {1, 4, 6, 9, 11};
  MsvcRandom plain(5), drawn(5);
  std::vector<int> picked, selection;
  ASSERT_TRUE(PickRandomScripts(4, 5, plain, &picked).ok());
  ASSERT_TRUE(DrawScripts(paths, nullptr, pool, DrawSettings{}, 4, drawn, &selection).ok());
  ASSERT_EQ(selection.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(selection[k], pool[picked[k]]);
}

TEST(DrawScriptsTest, RefusesACountTheDrawCannotMeet) {
  const Catalogue paths = Folders(2, 2);
  struct Case {
    std::vector<int> pool;
    int count;
    const char* says;
  } cases[] = {{{0, 1, 2},
                0,
                "the filters leave 3 of the 4 scripts, so it must be a whole "
                "number from 1 to 3"},
               {{0, 1, 2}, 4, "from 1 to 3"},
               {{0, 1, 2}, -1, "from 1 to 3"},
               {{}, 1, "no catalogued script is left by the filters"},
               // The whole catalogue: the plain draw's words, which name no filter.
               {{0, 1, 2, 3},
                5,
                "the count 5 is out of range: it must be a whole number from "
                "1 to 4"}};
  for (const Case& c : cases) {
    for (bool fresh : {false, true}) {
      DrawSettings settings;
      settings.fresh = fresh;
      settings.even = fresh;
      ScriptedRandom random({}, kThenZero);
      // Starts filled, so that the check below proves a refusal empties the selection instead of
      // leaving it as it was.
      std::vector<int> selection = {9};
      const Status status =
          DrawScripts(paths, nullptr, c.pool, settings, c.count, random, &selection);
      EXPECT_EQ(status.kind(), ErrorKind::kInvalidArgument) << c.count;
      EXPECT_NE(status.message().find(c.says), std::string::npos) << status.message();
      EXPECT_TRUE(selection.empty());
      // The refusal must come before the first value is taken, so a refused count leaves the
      // random source where it stood.
      EXPECT_EQ(random.calls, 0);
    }
  }
}

TEST(DrawScriptsTest, AnEmptyCatalogueIsRefusedInThePlainDrawsWords) {
  ScriptedRandom random({}, kThenZero);
  std::vector<int> selection;
  // The pool is empty as well, yet the message must speak of the catalogue and not of the filters.
  const Status status =
      DrawScripts(Catalogue(), nullptr, {}, DrawSettings{}, 1, random, &selection);
  EXPECT_EQ(status.message(), "the catalogue holds no script, so there is nothing to choose from");
  EXPECT_EQ(random.calls, 0);
}

TEST(DrawScriptsTest, LeastPlayedComeFirst) {
  const Catalogue paths = Folders(2, 4);
  // Scripts 1, 3 and 6 have no plays, 0, 4 and 7 have one, 2 has two and 5 has three. A count of 5
  // thus takes the first three whole and draws two of the next three.
  const std::vector<int> plays = {1, 0, 2, 0, 1, 3, 0, 1};
  struct Case {
    int count;
    std::set<int> first, then;  // Taken whole, then drawn from.
  } cases[] = {
      {2, {}, {1, 3, 6}},
      {3, {1, 3, 6}, {}},
      {5, {1, 3, 6}, {0, 4, 7}},
      {8, {1, 3, 6, 0, 4, 7, 2}, {5}},
  };
  for (const Case& c : cases) {
    // Drawing evenly by folder may only choose among equally played scripts; it must not bring a
    // more played one forward.
    for (bool even : {false, true}) {
      for (std::uint32_t seed = 0; seed < 50; ++seed) {
        DrawSettings settings;
        settings.fresh = true;
        settings.even = even;
        MsvcRandom random(SpreadSeed(static_cast<int>(seed), 50));
        std::vector<int> selection;
        ASSERT_TRUE(
            DrawScripts(paths, &plays, WholePool(8), settings, c.count, random, &selection).ok());
        ASSERT_EQ(selection.size(), static_cast<std::size_t>(c.count));
        // Compared as a set, because the order within one level is left to chance. The size check
        // above keeps this range inside the selection.
        const std::set<int> head(selection.begin(), selection.begin() + c.first.size());
        EXPECT_EQ(head, c.first) << c.count;
        for (std::size_t k = c.first.size(); k < selection.size(); ++k) {
          EXPECT_TRUE(c.then.contains(selection[k])) << c.count << " " << selection[k];
        }
        EXPECT_EQ(std::set<int>(selection.begin(), selection.end()).size(), selection.size());
      }
    }
  }
}

// Ten runs of 10 from 97, each a new process that sees the plural scripts of the runs before.
TEST(DrawScriptsTest, LeastPlayedGoesThroughEverythingBeforeRepeating) {
  const Catalogue paths = Folders(1, 97);
  DrawSettings settings;
  settings.fresh = true;
  for (int s = 0; s < 200; ++s) {
    // A few seeds through the files themselves, the others through the counts alone.
    const bool files = s < 20;
    MemoryFileSystem fs;
    const std::string random_folder = "/game/script/random/";
    fs.AddFolder(random_folder);
    std::vector<int> plays(97, 0);
    std::vector<int> seen(97, 0);
    for (int run = 1; run <= 10; ++run) {
      if (files) plays = ReadPlayHistory(fs, EngineAccess(fs), random_folder, paths).play_counts;
      // s * 10 + run goes from 1 to 2000, and the last wraps to seed 0, so no two runs share a
      // seed.
      MsvcRandom random(SpreadSeed(s * 10 + run, 2000));
      std::vector<int> selection;
      ASSERT_TRUE(DrawScripts(paths, &plays, WholePool(97), settings, 10, random, &selection).ok());
      int repeats = 0;
      // The count is read before it is raised, so a script's first appearance adds nothing and
      // each later one adds 1.
      for (int index : selection) repeats += seen[index]++ > 0;
      // Nine runs use up 90 of the 97 scripts. The tenth takes the 7 left and must repeat exactly
      // 3.
      EXPECT_EQ(repeats, run < 10 ? 0 : 3) << "seed " << s << " run " << run;
      if (files) {
        fs.AddFile(random_folder + "10_" + std::to_string(run) + ".txt",
                   FormatPluralScript(selection, paths));
      } else {
        CountPlayed(selection, &plays);
      }
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 0), 0) << s;
  }
}

TEST(DrawScriptsTest, EvenByFolderGivesEachFolderTheSameChance) {
  std::vector<std::string> names;
  for (int k = 0; k < 900; ++k) names.push_back("script\\A\\" + std::to_string(k) + ".txt");
  for (int k = 0; k < 100; ++k) names.push_back("script\\B\\sub\\" + std::to_string(k) + ".txt");
  const Catalogue paths = testing::CatalogueOfPaths(names);
  const int seeds = 2000;
  for (bool even : {true, false}) {
    DrawSettings settings;
    settings.even = even;
    int from_b = 0;
    for (int s = 0; s < seeds; ++s) {
      MsvcRandom random(SpreadSeed(s, seeds));
      std::vector<int> selection;
      ASSERT_TRUE(
          DrawScripts(paths, nullptr, WholePool(1000), settings, 1, random, &selection).ok());
      // A's 900 names were added first, so indices from 900 on are B's. Evenly by folder B should
      // get half the draws, about 1000 of 2000; without it only its 100 in 1000 scripts, about
      // 200.
      from_b += selection[0] >= 900;
    }
    if (even) {
      EXPECT_GE(from_b, seeds * 45 / 100);
      EXPECT_LE(from_b, seeds * 55 / 100);
    } else {
      EXPECT_GE(from_b, seeds * 7 / 100);
      EXPECT_LE(from_b, seeds * 13 / 100);
    }
  }
}

TEST(DrawScriptsTest, EvenByParentCountsEachOwnFolder) {
  // Under stage: 1 script in stage itself, 1 in stage\x; 8 directly in script.
  std::vector<std::string> names = {"script\\stage\\a.txt", "script\\stage\\x\\b.txt"};
  for (int k = 0; k < 8; ++k) names.push_back("script\\" + std::to_string(k) + ".txt");
  const Catalogue paths = testing::CatalogueOfPaths(names);
  // By kFolder there are two groups, script and script\stage, and b.txt is one of two in the
  // latter: 1/4, about 750 of 3000. By kParent its folder is one of three and holds it alone: 1/3,
  // about 1000. A plain draw would give about 300, outside both bands.
  struct Case {
    GroupBy by;
    int low, high;  // Of 3000 draws of one, how many fall in script\stage\x.
  } cases[] = {{GroupBy::kFolder, 600, 900}, {GroupBy::kParent, 850, 1150}};
  for (const Case& c : cases) {
    DrawSettings settings;
    settings.even = true;
    settings.even_by = c.by;
    int hits = 0;
    for (int s = 0; s < 3000; ++s) {
      MsvcRandom random(SpreadSeed(s, 3000));
      std::vector<int> selection;
      ASSERT_TRUE(DrawScripts(paths, nullptr, WholePool(10), settings, 1, random, &selection).ok());
      hits += selection[0] == 1;
    }
    EXPECT_GE(hits, c.low);
    EXPECT_LE(hits, c.high);
  }
}

// Taking all 45 forces the draw to go on as folders run empty, without stalling on one or taking a
// script twice.
TEST(DrawScriptsTest, EvenDrawsTakeEveryScriptOnceWhenAllAreAsked) {
  const Catalogue paths = Folders(5, 9);
  DrawSettings settings;
  settings.even = true;
  MsvcRandom random(3);
  std::vector<int> selection;
  ASSERT_TRUE(DrawScripts(paths, nullptr, WholePool(45), settings, 45, random, &selection).ok());
  std::sort(selection.begin(), selection.end());
  EXPECT_EQ(selection, WholePool(45));
}

TEST(DrawScriptsTest, SpreadKeepsFoldersApartAndTheSetAsDrawn) {
  const Catalogue paths = Folders(8, 5);
  for (bool even : {false, true}) {
    for (int s = 0; s < 500; ++s) {
      DrawSettings settings;
      settings.even = even;
      ScriptedRandom plain_random = ScriptedRandom::Seeded(SpreadSeed(s, 500)),
                     spread_random = ScriptedRandom::Seeded(SpreadSeed(s, 500));
      std::vector<int> plain, spread;
      ASSERT_TRUE(
          DrawScripts(paths, nullptr, WholePool(40), settings, 20, plain_random, &plain).ok());
      settings.spread = true;
      ASSERT_TRUE(
          DrawScripts(paths, nullptr, WholePool(40), settings, 20, spread_random, &spread).ok());
      // No folder has more than 5 of the 20 drawn, so an order without such neighbours exists for
      // every seed.
      EXPECT_EQ(NeighboursSharingGroup(paths, spread, GroupBy::kParent), 0) << s;
      // Spreading only reorders what was drawn and must take no random value of its own, or the
      // same seed would give another set.
      EXPECT_EQ(spread_random.calls, plain_random.calls);
      std::sort(plain.begin(), plain.end());
      std::sort(spread.begin(), spread.end());
      EXPECT_EQ(spread, plain) << s;
    }
  }
}

// Against every multiset of up to 4 folders of 0 to 4 scripts each, in several draw orders:
// the fewest neighbours in one folder there can be, the same scripts, and each folder's
// scripts in their drawn order.
TEST(SpreadByFolderTest, LeavesTheFewestNeighboursThatCanBe) {
  const Catalogue paths = Folders(4, 4);
  for (int shape = 0; shape < 5 * 5 * 5 * 5; ++shape) {
    std::vector<int> selection;
    int most = 0;
    // The digits of `shape` in base 5 are the numbers of scripts per folder. Shape 7 is 2 + 1 * 5:
    // two scripts of folder 0 and one of folder 1.
    for (int f = 0, rest = shape; f < 4; ++f, rest /= 5) {
      for (int s = 0; s < rest % 5; ++s) selection.push_back(f * 4 + s);
      most = std::max(most, rest % 5);
    }
    const int n = static_cast<int>(selection.size());
    // The n - most other scripts leave n - most + 1 places to keep the largest folder's scripts
    // apart, and each script beyond those makes one pair. Four of one folder and one other give 2
    // * 4 - 5 - 1 = 2. The floor of 0 also covers the empty selection.
    const int fewest = std::max(0, 2 * most - n - 1);
    MsvcRandom random(static_cast<std::uint32_t>(shape));
    for (int order = 0; order < 4; ++order) {
      // Shuffles on from the order before, swapping each position with one at or below it.
      // Selections of none or one skip the loop.
      for (int k = n - 1; k > 0; --k)
        std::swap(selection[k], selection[UniformBelow(random, k + 1)]);
      std::vector<int> spread = selection;
      SpreadByFolder(paths, &spread);
      EXPECT_EQ(NeighboursSharingGroup(paths, spread, GroupBy::kParent), fewest) << shape;
      std::vector<int> a = selection, b = spread;
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
      ASSERT_EQ(a, b);
      // Four scripts per folder make i / 4 the folder.
      for (int f = 0; f < 4; ++f) {
        std::vector<int> before, after;
        for (int i : selection)
          if (i / 4 == f) before.push_back(i);
        for (int i : spread)
          if (i / 4 == f) after.push_back(i);
        EXPECT_EQ(before, after);
      }
    }
  }
}

// In the second case script 1 shares a folder with 0, so 2 goes ahead of it; 1 then comes before
// 3, as it was drawn earlier.
TEST(SpreadByFolderTest, KeepsTheDrawnOrderWhereItMay) {
  const Catalogue paths = testing::CatalogueOfPaths(
      {"script\\a\\1.txt", "script\\a\\2.txt", "script\\b\\1.txt", "script\\c\\1.txt"});
  struct Case {
    std::vector<int> drawn, spread;
  } cases[] = {
      {{0, 2, 1, 3}, {0, 2, 1, 3}},  // Already apart.
      {{0, 1, 2, 3}, {0, 2, 1, 3}},
      {{2, 3, 0, 1}, {2, 0, 3, 1}},  // a must lead off what is left, then alternate.
      {{0, 1}, {0, 1}},              // Nothing to spread.
  };
  for (const Case& c : cases) {
    std::vector<int> selection = c.drawn;
    SpreadByFolder(paths, &selection);
    EXPECT_EQ(selection, c.spread);
  }
}

}  // namespace
}  // namespace rovanta
