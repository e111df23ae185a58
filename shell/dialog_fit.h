#pragma once

#include <algorithm>
#include <string>

/// A control's place in the dialog's client area, in pixels.
struct ControlBox {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  void Shift(int dx) {
    left += dx;
    right += dx;
  }
  bool operator==(const ControlBox&) const = default;
};

/// The main dialog's row of label, number box and up-down control, the button under them,
/// and the client width around them.
struct MainLayout {
  ControlBox label, edit, spin, button;
  int client_width = 0;
  bool operator==(const MainLayout&) const = default;
};

/// The layout that gives the label `label_width` and the number box `edit_width` pixels
/// (window widths) where the template gives them less. A wider label pushes the rest of its
/// row, the button and the dialog's right edge along by as much, so the template's margins
/// stay; a wider box pushes the up-down control and the button, which ends in line with it,
/// and widens the dialog only where less than `least_margin` would be left on the right.
/// Where everything fits, nothing moves.
inline MainLayout FitMainLayout(MainLayout layout, int label_width, int edit_width,
                                int least_margin) {
  const int label_grow = std::max(0, label_width - layout.label.width());
  const int edit_grow = std::max(0, edit_width - layout.edit.width());
  layout.label.right += label_grow;
  layout.edit.Shift(label_grow);
  layout.edit.right += edit_grow;
  layout.spin.Shift(label_grow + edit_grow);
  layout.button.Shift(label_grow + edit_grow);
  const int rightmost = std::max(layout.spin.right, layout.button.right);
  layout.client_width =
      std::max(layout.client_width + label_grow, rightmost + (edit_grow > 0 ? least_margin : 0));
  return layout;
}

/// The widest text the up-down control writes for a count up to `max_count`: as many digits
/// as `max_count` has, each the font's widest, grouped by threes with `separator`, as the
/// control groups them.
inline std::wstring WidestCountText(int max_count, wchar_t widest_digit,
                                    const std::wstring& separator) {
  std::wstring text(std::to_wstring(std::max(0, max_count)).size(), widest_digit);
  for (int at = static_cast<int>(text.size()) - 3; at > 0; at -= 3) {
    text.insert(static_cast<std::size_t>(at), separator);
  }
  return text;
}
