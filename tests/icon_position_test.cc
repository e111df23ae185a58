/*
 * Pins CenteredIconOffset to a table of client and icon sizes, icons larger than the client
 * included.
 */
#include "shell/icon_position.h"

#include <gtest/gtest.h>

namespace {

TEST(CenteredIconOffsetTest, CentresRoundingUpAndTruncatesTowardZero) {
  // Offsets equal (client - icon + 1) / 2 in int division: 37, 32 gives 6 / 2 = 3; 0, 32 gives -31
  // / 2 = -15.
  struct Case {
    int client, icon, offset;
  } cases[] = {{36, 32, 2},  {37, 32, 3},  {32, 32, 0},    {30, 32, 0},
               {29, 32, -1}, {0, 32, -15}, {1000, 48, 476}};
  for (const Case& c : cases) {
    EXPECT_EQ(CenteredIconOffset(c.client, c.icon), c.offset) << c.client << " " << c.icon;
  }
}

}  // namespace
