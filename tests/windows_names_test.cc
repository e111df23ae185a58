#include "platform/windows_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace rovanta {
namespace {

TEST(WindowsNameOrderTest, SortsAsWindowsAndWineList) {
  // Each list is in the order Windows and Wine give; shuffled, it must sort back.
  const std::vector<std::vector<std::string>> orders = {
      {"10.txt", "9.txt", "A.txt", "a.txt", "b.txt", "sub", "Z.txt", "_x.txt",
       "\xE3\x81\x82.txt"},                  // あ.txt
      {"a", "a.txt", "ab", "B", "b"},        // A prefix first; ties by case.
      {"\xCE\xB1.txt", "\xCE\x92.txt"},      // α before Β: Greek folds.
      {"\xD1\x91", "\xD0\xB1", "\xD0\x92"},  // ё, б, В: Cyrillic folds.
      {"\xE2\x85\xB1", "\xE2\x85\xA2"},      // ⅱ before Ⅲ.
      {"\xEF\xBD\x81", "\xEF\xBC\xA2"},      // Full-width ａ before Ｂ.
      {"\xF0\xA0\x80\x8B", "\xEF\xBD\xB1"},  // Beyond the BMP: by surrogates.
  };
  for (const auto& expected : orders) {
    std::vector<std::string> names(expected.rbegin(), expected.rend());
    std::sort(names.begin(), names.end(), WindowsNameOrder);
    EXPECT_EQ(names, expected);
    for (const std::string& name : expected) EXPECT_FALSE(WindowsNameOrder(name, name));
  }
}

// Windows opens COM1 to COM9 and LPT1 to LPT9 as devices wherever they stand, and COM0 and
// LPT0 as the files they name (whatever some lists of reserved names say). The superscript
// digits that Windows takes for digits there have no code page 932 bytes: the bytes 0xB9,
// 0xB2 and 0xB3 of a name are half-width katakana, no digit.
TEST(ReservedDeviceNameTest, OnlyPortsOneToNineAreDevices) {
  for (const char* name : {"COM0", "LPT0", "COM0.txt", "lpt0.c", "com0 .txt", "COM00.txt",
                           "COM\xB9.txt", "LPT\xB2", "COM\xB3", "COM:.txt", "COM/.txt"}) {
    EXPECT_FALSE(IsReservedDeviceName(name)) << "[" << name << "]";
  }
  for (char digit = '1'; digit <= '9'; ++digit) {
    for (const std::string port : {"COM", "LPT", "com", "Lpt"}) {
      for (const std::string tail : {"", ".txt", " .c", "."}) {
        const std::string name = port + digit + tail;
        EXPECT_TRUE(IsReservedDeviceName(name)) << "[" << name << "]";
      }
    }
  }
}

}  // namespace
}  // namespace rovanta
