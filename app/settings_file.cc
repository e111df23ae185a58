#include "app/settings_file.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "platform/line_reader.h"
#include "platform/read_file_front.h"
#include "platform/utf8.h"
#include "platform/utf8_text.h"

namespace rovanta {

namespace {

constexpr std::string_view kSection = "Rovanta";
constexpr std::string_view kKeys = "Fresh, EvenBy, Spread, Only, Exclude, Cache, Language";
constexpr std::string_view kOnOff = "on, off";
constexpr std::string_view kEvenBy = "off, folder, parent";
constexpr std::string_view kLanguages = "ja, en";
constexpr std::string_view kRepresentable =
    "a pattern whose characters code page 932 can hold (no script's path can match this one)";

bool EqualsAsciiCaseBlind(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// No catalogued path holds a control byte: a pattern with one in it matches nothing.
constexpr char kNoPathHolds = '\x01';

// The patterns of `value`, apart by ';'. One that holds a character code page 932 lacks
// (`unholdable` gives it with each such character made kNoPathHolds) is kept so, matching no
// path, as no path could hold what it asks for; it also goes to `left_out`, to be told.
void AddPatterns(std::string_view value,
                 const std::function<bool(std::string_view, std::string*)>& unholdable,
                 std::vector<std::string>* patterns, std::vector<std::string_view>* left_out) {
  std::string marked;
  while (true) {
    const std::size_t semicolon = value.find(';');
    const std::string_view pattern = TrimBlanks(value.substr(0, semicolon));
    if (!pattern.empty()) {
      if (unholdable(pattern, &marked)) {
        left_out->push_back(pattern);
        patterns->push_back(marked);
      } else {
        patterns->emplace_back(pattern);
      }
    }
    if (semicolon == std::string_view::npos) return;
    value.remove_prefix(semicolon + 1);
  }
}

// Applies one `key=value` of the section; false when it is not understood.
bool ApplySetting(std::string_view key, std::string_view value,
                  const std::function<bool(std::string_view, std::string*)>& refused,
                  DrawSettings* settings, bool* cache, LanguageChoice* language,
                  std::string_view* allowed, std::vector<std::string_view>* left_out) {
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
  if (EqualsAsciiCaseBlind(key, "Cache")) {
    bool ignored = true;
    return on_off(cache != nullptr ? cache : &ignored);
  }
  if (EqualsAsciiCaseBlind(key, "Language")) {
    *allowed = kLanguages;
    LanguageChoice chosen;
    if (EqualsAsciiCaseBlind(value, "ja")) {
      chosen = LanguageChoice::kJapanese;
    } else if (EqualsAsciiCaseBlind(value, "en")) {
      chosen = LanguageChoice::kEnglish;
    } else {
      return false;
    }
    if (language != nullptr) *language = chosen;
    return true;
  }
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
    AddPatterns(value, refused, &settings->only, left_out);
    return true;
  }
  if (EqualsAsciiCaseBlind(key, "Exclude")) {
    AddPatterns(value, refused, &settings->exclude, left_out);
    return true;
  }
  *allowed = kKeys;
  return false;
}

// A line of a UTF-8 file as code page 932 text, each character the code page lacks (or byte
// that is no UTF-8, after a byte order mark) made a '?', whose offset goes to `refused`.
// `utf8_at` gives, for each byte of the text made and one past its end, where in `utf8` the
// character it is part of starts, so that a part of it can be told as it was written.
void LineToCodePage932(std::string_view utf8, Utf8TextConverter& converter, std::string* cp932,
                       std::vector<std::size_t>* refused, std::vector<std::size_t>* utf8_at) {
  cp932->clear();
  refused->clear();
  utf8_at->clear();
  for (std::size_t i = 0; i < utf8.size();) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      utf8_at->push_back(i);
      cp932->push_back(utf8[i++]);
      continue;
    }
    const std::size_t length = std::max<std::size_t>(Utf8SequenceLength(utf8.substr(i)), 1);
    if (!converter.AppendCodePage932(utf8.substr(i, length), cp932)) {
      refused->push_back(cp932->size());
      cp932->push_back('?');
    }
    utf8_at->resize(cp932->size(), i);
    i += length;
  }
  utf8_at->push_back(utf8.size());
}

}  // namespace

bool ReadsAsUtf8(std::string_view bytes) {
  if (SniffByteOrderMark(bytes) == TextEncoding::kUtf8) return true;
  bool beyond_ascii = false;
  for (std::size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = Utf8SequenceLength(bytes.substr(i));
    if (length == 0) return false;
    beyond_ascii = true;
    i += length;
  }
  return beyond_ascii;
}

void ApplySettingsText(std::string_view bytes, DrawSettings* settings,
                       std::vector<SettingsProblem>* problems, bool* cache,
                       LanguageChoice* language) {
  if (SniffByteOrderMark(bytes) == TextEncoding::kUtf16) {
    problems->push_back({0, "", "", "code page 932 or UTF-8 text, not UTF-16",
                         SettingsProblemKind::kWrongEncoding});
    return;
  }
  const bool utf8 = ReadsAsUtf8(bytes);
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  std::unique_ptr<Utf8TextConverter> converter;
  if (utf8) converter = std::make_unique<Utf8TextConverter>();
  // Each line of a UTF-8 file is made code page 932 text first, so that all below reads the
  // one encoding. Blanks, '#', ';', '=' and '[' are below 0x40, the lowest trail byte:
  // splitting and trimming at them never cuts a double-byte character. ']' is not, so a
  // section line's closing bracket is looked at as a character.
  std::string converted;
  std::vector<std::size_t> refused_at;
  std::vector<std::size_t> utf8_at;
  std::string_view written;  // The line as the file holds it, for a UTF-8 one.
  // What a part of the converted line was, as written, for telling it.
  const auto as_written = [&](std::string_view part) {
    if (!utf8) return std::string();
    const std::size_t from = static_cast<std::size_t>(part.data() - converted.data());
    const std::size_t begin = utf8_at[from];
    return std::string(written.substr(begin, utf8_at[from + part.size()] - begin));
  };
  const auto refused = [&](std::string_view part, std::string* marked) {
    bool any = false;
    marked->assign(part);
    for (std::size_t at : refused_at) {
      if (part.data() <= converted.data() + at &&
          converted.data() + at < part.data() + part.size()) {
        (*marked)[static_cast<std::size_t>(converted.data() + at - part.data())] = kNoPathHolds;
        any = true;
      }
    }
    return any;
  };
  bool in_section = false;
  int number = 0;
  // Rovanta.ini's lines may end in CR LF, LF or CR alone, as editors save them.
  ByteLines lines(bytes, LineEnds::kAnyBreak);
  std::string_view line;
  std::vector<std::string_view> left_out;
  while (lines.Next(&line)) {
    ++number;
    if (utf8) {
      written = line;
      LineToCodePage932(line, *converter, &converted, &refused_at, &utf8_at);
      line = converted;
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
    left_out.clear();
    if (!ApplySetting(key, value, refused, settings, cache, language, &allowed, &left_out)) {
      problems->push_back(
          {number, std::string(key), std::string(value), std::string(allowed),
           allowed == kKeys ? SettingsProblemKind::kUnknownKey : SettingsProblemKind::kBadValue});
    }
    for (std::string_view pattern : left_out) {
      problems->push_back({number, std::string(key), std::string(pattern),
                           std::string(kRepresentable),
                           SettingsProblemKind::kPatternNotRepresentable, as_written(pattern)});
    }
  }
}

void LoadSettingsFile(FileSystem& fs, const std::string& path, DrawSettings* settings,
                      std::vector<SettingsProblem>* problems, bool* present, bool* cache,
                      LanguageChoice* language) {
  std::string bytes;
  bool cut = false;
  const Status status = ReadFileFront(fs, path, kMaxSettingsFileBytes + 1, &bytes, &cut);
  *present = status.kind() != ErrorKind::kNotFound;
  if (!status.ok()) {
    if (*present) {
      problems->push_back({0, "", "", "a readable file: " + status.message(),
                           SettingsProblemKind::kUnreadable, "", status});
    }
    return;
  }
  if (cut) {
    problems->push_back({0, "", "",
                         "a file of at most " + std::to_string(kMaxSettingsFileBytes) + " bytes",
                         SettingsProblemKind::kTooLarge});
    return;
  }
  ApplySettingsText(bytes, settings, problems, cache, language);
}

}  // namespace rovanta
