#pragma once

#include <cstdint>

#include "app/settings_file.h"
#include "shell/words.h"

namespace rovanta {

/// The face for a user whose interface language is `language_id` (a Windows language
/// identifier, as GetUserDefaultUILanguage gives it): Japanese when its primary language is,
/// English otherwise. The code page plays no part: many players outside Japan run the engine
/// with code page 932 for programs that are not Unicode and their own language for the rest.
constexpr Face FaceForInterfaceLanguage(std::uint16_t language_id) {
  constexpr std::uint16_t kPrimaryLanguageMask = 0x3FF, kJapanese = 0x11;
  return (language_id & kPrimaryLanguageMask) == kJapanese ? Face::kJapanese : Face::kEnglish;
}

/// The face the dialog speaks in: the one Rovanta.ini's Language= asks for, else the one of
/// the interface language.
constexpr Face ChosenFace(LanguageChoice choice, Face of_interface) {
  switch (choice) {
    case LanguageChoice::kJapanese:
      return Face::kJapanese;
    case LanguageChoice::kEnglish:
      return Face::kEnglish;
    case LanguageChoice::kInterface:
      break;
  }
  return of_interface;
}

}  // namespace rovanta
