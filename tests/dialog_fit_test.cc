/*
 * Checks how the main dialog's row is laid out anew when the label or the number box needs more
 * room, and which text stands for the widest count. The layout tests pass FitMainLayout the
 * template, the label's and the box's needed widths and the least right margin, then compare edges
 * in pixels.
 */
#include "shell/dialog_fit.h"

#include <gtest/gtest.h>

namespace {

// The template's layout at 2 px a horizontal unit: label 20..98, box 102..122, up-down
// 122..138, button 92..132 units, 148 units wide.
MainLayout Template() {
  return {{40, 36, 196, 62}, {204, 38, 244, 66}, {244, 38, 260, 66}, {184, 90, 264, 122}, 296};
}

TEST(FitMainLayoutTest, WhereEverythingFitsNothingMoves) {
  // The label is 156 px and the box 40 px already, so these widths just fit. The smaller ones
  // below show that nothing shrinks either.
  EXPECT_EQ(FitMainLayout(Template(), 156, 40, 14), Template());
  EXPECT_EQ(FitMainLayout(Template(), 100, 20, 14), Template());
}

// The label needs 212 - 156 = 56 px more, so the box moves from 204 to 260 and the dialog grows by
// the same 56, keeping its right margin whole.
TEST(FitMainLayoutTest, AWiderLabelPushesItsRowTheButtonAndTheDialog) {
  const MainLayout fitted = FitMainLayout(Template(), 212, 40, 14);
  EXPECT_EQ(fitted.label.left, 40);
  EXPECT_EQ(fitted.label.right, 252);
  EXPECT_EQ(fitted.edit.left, 260);
  EXPECT_EQ(fitted.edit.width(), 40);
  EXPECT_EQ(fitted.spin.left, fitted.edit.right);
  EXPECT_EQ(fitted.button.right - fitted.edit.right, 20);
  EXPECT_EQ(fitted.client_width, 296 + 56);
}

TEST(FitMainLayoutTest, AWiderBoxWidensTheDialogOnlyWhereTheMarginRunsOut) {
  struct Case {
    int edit_width, client_width;
  } cases[] = {
      {48, 296},  // The button, the rightmost, ends at 272: 24 px of margin are left.
      {58, 296},  // It ends at 282: just the 14 px of the least margin.
      {59, 297},
      {80, 318},
  };
  // A width of 59 puts the box's right edge at 263 and the button's at 283; with 14 px of margin
  // that makes 297.
  for (const Case& c : cases) {
    const MainLayout fitted = FitMainLayout(Template(), 156, c.edit_width, 14);
    EXPECT_EQ(fitted.label, Template().label) << c.edit_width;
    EXPECT_EQ(fitted.edit.left, 204) << c.edit_width;
    EXPECT_EQ(fitted.edit.width(), c.edit_width) << c.edit_width;
    EXPECT_EQ(fitted.spin.left, fitted.edit.right) << c.edit_width;
    EXPECT_EQ(fitted.spin.width(), 16) << c.edit_width;
    EXPECT_EQ(fitted.button.right - fitted.edit.right, 20) << c.edit_width;
    EXPECT_EQ(fitted.client_width, c.client_width) << c.edit_width;
  }
}

// Only the number of digits counts, not their values: 32767 gives five times the widest digit.
// Zero still takes one digit, and an empty separator leaves the digits ungrouped.
TEST(WidestCountTextTest, GroupsTheDigitsOfTheLargestCountByThrees) {
  struct Case {
    int max_count;
    const wchar_t* separator;
    const wchar_t* text;
  } cases[] = {
      {0, L",", L"8"},          {5, L",", L"8"},
      {999, L",", L"888"},      {1000, L",", L"8,888"},
      {12000, L",", L"88,888"}, {32767, L".", L"88.888"},
      {12000, L"", L"88888"},   {100000, L"\u00a0", L"888\u00a0888"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WidestCountText(c.max_count, L'8', c.separator), c.text) << c.max_count;
  }
}

}  // namespace
