#pragma once

#include <string>
#include <vector>

namespace rovanta::testing {

/// Folders of names in UTF-8, each in the order Windows and Wine list them, where a byte
/// order, an order that folds ASCII alone, or one that reads the first bytes only would list
/// them otherwise. Every name is one code page 932 holds, and no two differ in case alone
/// (one Windows folder cannot hold both), so that the Win32 build can be held to the same rows.
inline const std::vector<std::vector<std::string>>& WindowsListingOrders() {
  static const std::vector<std::vector<std::string>> orders = {
      {"10.txt", "9.txt", "a.txt", "B.txt", "sub", "Z.txt", "_x.txt",
       "\xE3\x81\x82.txt"},                      // あ.txt
      {"\xEF\xBD\x81.txt", "\xEF\xBC\xA2.txt"},  // Full-width ａ before Ｂ.
      {"\xCE\xB1.txt", "\xCE\x92.txt"},          // Greek α before Β.
      {"\xD1\x91", "\xD0\xB1", "\xD0\x92"},      // Cyrillic ё, б, В.
      {"\xE2\x85\xB1", "\xE2\x85\xA2"},          // Roman ⅱ before Ⅲ.
      // Past the first eight bytes, alike in them.
      {"stage_one_\xCE\xB1.txt", "stage_one_\xCE\x92.txt", "stage_one_\xEF\xBD\x81.txt",
       "stage_one_\xEF\xBC\xA2.txt"},
  };
  return orders;
}

}  // namespace rovanta::testing
