// The face the system's interface language gives, as Windows (or Wine, from LANG) tells it.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "shell/face.h"

namespace rovanta {
namespace {

// scripts/run-tests.sh runs this executable under a Japanese locale (code page 932) and under
// C.UTF-8 (code page 1252); Wine takes the interface language from the same LANG, so the one
// run must give the Japanese face and the other the English one.
TEST(Win32FaceTest, TheRunsLocaleGivesItsFace) {
  const char* expected = std::getenv("ROVANTA_EXPECTED_ACP");
  if (expected == nullptr) GTEST_SKIP() << "the run asked for no code page";
  const LANGID language = GetUserDefaultUILanguage();
  RecordProperty("user_default_ui_language", std::to_string(language));
  const Face face = FaceForInterfaceLanguage(language);
  if (std::atoi(expected) == 932) {
    EXPECT_EQ(face, Face::kJapanese) << std::hex << language;
  } else {
    EXPECT_EQ(face, Face::kEnglish) << std::hex << language;
  }
}

}  // namespace
}  // namespace rovanta
