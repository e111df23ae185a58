#include "app/settings_file.h"

#include "platform/line_reader.h"
#include "platform/read_file_front.h"

namespace rovanta {

namespace {

constexpr std::string_view kSection = "Rovanta";
constexpr std::string_view kKeys = "Fresh, EvenBy, Spread, Only, Exclude";
constexpr std::string_view kOnOff = "on, off";
constexpr std::string_view kEvenBy = "off, folder, parent";

bool EqualsAsciiCaseBlind(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

void AddPatterns(std::string_view value, std::vector<std::string>* patterns) {
  while (true) {
    const std::size_t semicolon = value.find(';');
    const std::string_view pattern = TrimBlanks(value.substr(0, semicolon));
    if (!pattern.empty()) patterns->emplace_back(pattern);
    if (semicolon == std::string_view::npos) return;
    value.remove_prefix(semicolon + 1);
  }
}

// Applies one `key=value` of the section; false when it is not understood.
bool ApplySetting(std::string_view key, std::string_view value, DrawSettings* settings,
                  std::string_view* allowed) {
  auto on_off = [&](bool* setting) {
    *allowed = kOnOff;
    if (EqualsAsciiCaseBlind(value, "on")) {
      *setting = true;
    } else if (EqualsAsciiCaseBlind(value, "off")) {
      *setting = false;
    } else {
      return false;
    }
    return true;
  };
  if (EqualsAsciiCaseBlind(key, "Fresh")) return on_off(&settings->fresh);
  if (EqualsAsciiCaseBlind(key, "Spread")) return on_off(&settings->spread);
  if (EqualsAsciiCaseBlind(key, "EvenBy")) {
    *allowed = kEvenBy;
    if (EqualsAsciiCaseBlind(value, "off")) {
      settings->even = false;
    } else if (EqualsAsciiCaseBlind(value, "folder")) {
      settings->even = true;
      settings->even_by = GroupBy::kFolder;
    } else if (EqualsAsciiCaseBlind(value, "parent")) {
      settings->even = true;
      settings->even_by = GroupBy::kParent;
    } else {
      return false;
    }
    return true;
  }
  if (EqualsAsciiCaseBlind(key, "Only")) {
    AddPatterns(value, &settings->only);
    return true;
  }
  if (EqualsAsciiCaseBlind(key, "Exclude")) {
    AddPatterns(value, &settings->exclude);
    return true;
  }
  *allowed = kKeys;
  return false;
}

}  // namespace

void ApplySettingsText(std::string_view bytes, DrawSettings* settings,
                       std::vector<SettingsProblem>* problems) {
  const TextEncoding mark = SniffByteOrderMark(bytes);
  if (mark == TextEncoding::kUtf16) {
    problems->push_back(
        {0, "", "", "code page 932 text, not UTF-16", SettingsProblemKind::kWrongEncoding, mark});
    return;
  }
  // Keys and words are ASCII, so they read the same; patterns with Japanese would not.
  if (mark == TextEncoding::kUtf8) {
    problems->push_back(
        {0, "", "", "code page 932 text, not UTF-8", SettingsProblemKind::kWrongEncoding, mark});
    bytes.remove_prefix(3);
  }
  // Blanks, '#', ';', '=' and '[' are below 0x40, the lowest trail byte: splitting and
  // trimming at them never cuts a double-byte character. ']' is not, so a section line's
  // closing bracket is looked at as a character.
  bool in_section = false;
  int number = 0;
  ByteLines lines(bytes);
  std::string_view line;
  while (lines.Next(&line)) {
    ++number;
    // A CR at the very end of the file ends its last line too: the LF of a CR LF gone missing.
    if (line.ends_with('\r') && lines.OffsetOf(line) + line.size() == bytes.size()) {
      line.remove_suffix(1);
    }
    line = TrimBlanks(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      if (line.size() >= 2 && line.back() == ']' && EndsInOwnCharacter(line)) {
        in_section = EqualsAsciiCaseBlind(TrimBlanks(line.substr(1, line.size() - 2)), kSection);
      } else if (in_section) {
        problems->push_back(
            {number, std::string(line), "", "[Rovanta]", SettingsProblemKind::kBadSection});
      }
      continue;
    }
    if (!in_section) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      problems->push_back({number, std::string(line), "",
                           "Key=Value with a key of " + std::string(kKeys),
                           SettingsProblemKind::kNotASetting});
      continue;
    }
    const std::string_view key = TrimBlanks(line.substr(0, equals));
    const std::string_view value = TrimBlanks(line.substr(equals + 1));
    std::string_view allowed;
    if (!ApplySetting(key, value, settings, &allowed)) {
      problems->push_back(
          {number, std::string(key), std::string(value), std::string(allowed),
           allowed == kKeys ? SettingsProblemKind::kUnknownKey : SettingsProblemKind::kBadValue});
    }
  }
}

void LoadSettingsFile(FileSystem& fs, const std::string& path, DrawSettings* settings,
                      std::vector<SettingsProblem>* problems, bool* present) {
  std::string bytes;
  bool cut = false;
  const Status status = ReadFileFront(fs, path, kMaxSettingsFileBytes + 1, &bytes, &cut);
  *present = status.kind() != ErrorKind::kNotFound;
  if (!status.ok()) {
    if (*present) {
      problems->push_back(
          {0, "", "", "a readable file: " + status.message(), SettingsProblemKind::kUnreadable});
    }
    return;
  }
  if (cut) {
    problems->push_back({0, "", "",
                         "a file of at most " + std::to_string(kMaxSettingsFileBytes) + " bytes",
                         SettingsProblemKind::kTooLarge});
    return;
  }
  ApplySettingsText(bytes, settings, problems);
}

}  // namespace rovanta
