#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine_folder.h"
#include "generator/draw_settings.h"
#include "platform/cp932_text.h"
#include "platform/file_system.h"

namespace rovanta {

/// The name of the settings file, beside the program.
inline constexpr std::string_view kSettingsFileName = "Rovanta.ini";

/// Where the settings file is: beside the program, in the engine folder, for both programs.
inline std::string SettingsFilePath(const ProgramPaths& paths) {
  return paths.program_folder + std::string(kSettingsFileName);
}

/// The largest settings file that is read; a longer one is no settings file of ours.
inline constexpr std::size_t kMaxSettingsFileBytes = 64 * 1024;

/// What was wrong with the settings file, or with one of its lines.
enum class SettingsProblemKind : std::uint8_t {
  kUnknownKey,               ///< A key the section has none of.
  kBadValue,                 ///< A value the key does not take.
  kNotASetting,              ///< A line of the section that is no key=value.
  kBadSection,               ///< A section line that does not end in ']'.
  kPatternNotRepresentable,  ///< A pattern with a character code page 932 lacks: it matches no
                             ///< path.
  kWrongEncoding,            ///< The whole file: saved as UTF-16, so it is ignored.
  kUnreadable,               ///< The whole file: `failure` says why (and `allowed` in words for
                             ///< the companion); it is ignored.
  kTooLarge,                 ///< The whole file: it is ignored.
};

/// A line of the settings file that was not understood, and so changed nothing.
struct SettingsProblem {
  int line = 0;     ///< From 1; 0 for the file as a whole.
  std::string key;  ///< As written, in code page 932 bytes, blanks around it trimmed.
  /// As written, blanks around it trimmed; for kPatternNotRepresentable the one pattern left
  /// out. A character of a UTF-8 file that code page 932 lacks is a '?' here.
  std::string value;
  std::string allowed;  ///< What the key, or the value of this key, may be.
  SettingsProblemKind kind = SettingsProblemKind::kBadValue;
  /// For kPatternNotRepresentable in a UTF-8 file: the pattern as written there, in UTF-8,
  /// every character it has; empty otherwise.
  std::string shown_value = {};
  /// For kUnreadable: the failure to read the file, its kind and the system's own reason
  /// apart, for a front end to tell in its own words.
  Status failure = {};
};

/// The language Rovanta.ini asks the dialog to speak in: `Language=ja` or `Language=en`; where
/// the file gives none, the user's interface language decides.
enum class LanguageChoice : std::uint8_t { kInterface, kJapanese, kEnglish };

/// Whether the bytes of a settings file are read as UTF-8: they start with its byte order
/// mark, or they are well-formed UTF-8 holding a byte that is no ASCII. Anything else is code
/// page 932 text, whose Japanese is next to never well-formed UTF-8 (every lead byte of C2-EF
/// would need just the right trail bytes of 80-BF after it).
bool ReadsAsUtf8(std::string_view bytes);

/// Applies the settings file's bytes to `settings`: in the section `[Rovanta]`, `Fresh=on|off`,
/// `EvenBy=off|folder|parent`, `Spread=on|off`, `Only=` and `Exclude=` with patterns apart by
/// ';'. The text is UTF-8 or code page 932, as ReadsAsUtf8 tells (a byte order mark is passed
/// over), and the patterns come out in code page 932 either way; a pattern with a character
/// that code page cannot hold matches no path, and is told (so an Only of such patterns
/// alone leaves nothing to draw, as it asks); the other patterns of its line are kept. Lines end in
/// LF, CR LF or CR alone. Section names, keys and the words on, off, folder and parent are read
/// without regard to ASCII case; blanks around keys, values and patterns are dropped, and empty
/// patterns too. Lines starting with ';' or
/// '#' are comments; other sections are left alone. A key given again replaces what it gave,
/// except that `Only` and `Exclude` lines add their patterns up. Only the keys the file gives
/// change `settings`; each line not understood is told in `problems` and ignored. A file saved
/// as UTF-16 is told and changes nothing. `Cache=on|off` goes to `*cache` when given (it is
/// no draw setting: whether the start keeps what it learned of the scripts for the next), and
/// `Language=ja|en` to `*language`.
void ApplySettingsText(std::string_view bytes, DrawSettings* settings,
                       std::vector<SettingsProblem>* problems, bool* cache = nullptr,
                       LanguageChoice* language = nullptr);

/// Reads the settings file at `path` and applies it as ApplySettingsText does. `*present`
/// tells whether there is one; a missing file is no problem, one that cannot be read or is
/// longer than kMaxSettingsFileBytes is, and then changes nothing.
void LoadSettingsFile(FileSystem& fs, const std::string& path, DrawSettings* settings,
                      std::vector<SettingsProblem>* problems, bool* present, bool* cache = nullptr,
                      LanguageChoice* language = nullptr);

}  // namespace rovanta
