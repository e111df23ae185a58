// The settings reader on arbitrary file bytes. Whatever the bytes, what it gives is settings
// that the file written back from them gives again, alike and with no problem, whether it is
// written in code page 932 or in UTF-8 (its patterns spelt in UTF-8 by iconv, and read back as
// the program's own converter spells each of them in code page 932, the same characters);
// patterns are never empty, hold no ';', no line end and no blank at either end; each problem
// names a line of the file (or 0, the file) and says what is allowed. Read as a file, in
// pieces of a size the input picks, the bytes give the same; settings the file does not touch
// stay as they were.
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings_file.h"
#include "platform/utf8_text.h"
#include "tests/fuzz/fuzz_model.h"
#include "tests/support/memory_file_system.h"

namespace {

using fuzz_model::Fail;

using rovanta::DrawSettings;
using rovanta::SettingsProblem;

// The file of `s` in code page 932: its comment is none of UTF-8, so the file reads as code
// page 932 whatever the patterns hold.
std::string Write(const DrawSettings& s) {
  std::string out = "; \x90\xDD\x92\xE8\r\n[Rovanta]\r\n";
  out += s.fresh ? "Fresh=on\r\n" : "Fresh=off\r\n";
  out += !s.even                                  ? "EvenBy=off\r\n"
         : s.even_by == rovanta::GroupBy::kFolder ? "EvenBy=folder\r\n"
                                                  : "EvenBy=parent\r\n";
  out += s.spread ? "Spread=on\r\n" : "Spread=off\r\n";
  for (const std::string& p : s.only) out += "Only=" + p + "\r\n";
  for (const std::string& p : s.exclude) out += "Exclude=" + p + "\r\n";
  return out;
}

// The text `in` by iconv's `cd`; false when iconv refuses any of it.
bool Convert(iconv_t cd, const std::string& in, std::string* out) {
  out->assign(in.size() * 4 + 4, '\0');
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char* dst = out->data();
  std::size_t dst_left = out->size();
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1)) return false;
  out->resize(out->size() - dst_left);
  return true;
}

// The patterns in UTF-8, each as iconv reads its code page 932; false when one has no reading.
// The program never writes UTF-8, so this way has no converter of its own.
bool ToUtf8(const std::vector<std::string>& patterns, std::vector<std::string>* utf8) {
  static const iconv_t cd = iconv_open("UTF-8", "CP932");
  utf8->clear();
  for (const std::string& p : patterns) {
    if (!Convert(cd, p, &utf8->emplace_back())) return false;
  }
  return true;
}

// The UTF-8 patterns in code page 932 as the settings reader spells them; false when the
// reader's converter refuses one.
bool ToCodePage932(const std::vector<std::string>& utf8, std::vector<std::string>* patterns) {
  static rovanta::Utf8TextConverter converter;
  patterns->clear();
  for (const std::string& p : utf8) {
    if (!converter.AppendCodePage932(p, &patterns->emplace_back())) return false;
  }
  return true;
}

void CheckPatterns(const std::vector<std::string>& patterns) {
  for (const std::string& p : patterns) {
    if (p.empty() || p.find(';') != std::string::npos ||
        p.find_first_of("\r\n") != std::string::npos || p.front() == ' ' || p.front() == '\t' ||
        p.back() == ' ' || p.back() == '\t') {
      Fail("a pattern", p);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  DrawSettings settings;
  std::vector<SettingsProblem> problems;
  rovanta::ApplySettingsText(bytes, &settings, &problems);
  CheckPatterns(settings.only);
  CheckPatterns(settings.exclude);
  int lines = 1;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    lines +=
        bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'));
  }
  for (const SettingsProblem& p : problems) {
    if (p.line < 0 || p.line > lines || p.allowed.empty()) Fail("a problem", p.key);
  }

  DrawSettings again;
  std::vector<SettingsProblem> none;
  rovanta::ApplySettingsText(Write(settings), &again, &none);
  if (!none.empty() || !(again == settings)) Fail("written back, read otherwise", Write(settings));

  // Written back in UTF-8, as Notepad saves it, with and without a byte order mark.
  std::vector<std::string> only, exclude;
  if (ToUtf8(settings.only, &only) && ToUtf8(settings.exclude, &exclude)) {
    DrawSettings as_utf8 = settings;
    as_utf8.only = only;
    as_utf8.exclude = exclude;
    const std::string utf8 = Write(as_utf8).substr(Write(DrawSettings{}).find('['));
    // Each pattern as the converter gives it on its own: the file's lines, its comments and
    // its byte order mark change none of them.
    DrawSettings spelt = settings;
    if (!ToCodePage932(only, &spelt.only) || !ToCodePage932(exclude, &spelt.exclude)) {
      Fail("a pattern in UTF-8 has no code page 932 spelling", utf8);
    }
    for (const std::string& file : {"\xEF\xBB\xBF" + utf8, utf8}) {
      DrawSettings read;
      std::vector<SettingsProblem> told;
      rovanta::ApplySettingsText(file, &read, &told);
      if (!told.empty() || !(read == spelt)) Fail("written back in UTF-8, read otherwise", file);
      // And in UTF-8 again, the characters read are the characters written.
      DrawSettings read_utf8 = read;
      if (!ToUtf8(read.only, &read_utf8.only) || !ToUtf8(read.exclude, &read_utf8.exclude) ||
          !(read_utf8 == as_utf8)) {
        Fail("written back in UTF-8, read as other characters", file);
      }
    }
  }

  // Through a file read in pieces, onto settings that are all on.
  rovanta::MemoryFileSystem fs;
  fs.AddFile("/game/Rovanta.ini", bytes);
  fs.SetReadLimit(1 + (size > 0 ? data[0] % 11 : 0));
  DrawSettings on;
  on.fresh = on.even = on.spread = true;
  on.even_by = rovanta::GroupBy::kParent;
  DrawSettings loaded = on;
  std::vector<SettingsProblem> loaded_problems;
  bool present = false;
  rovanta::LoadSettingsFile(fs, "/game/Rovanta.ini", &loaded, &loaded_problems, &present);
  if (!present || loaded_problems.size() != problems.size()) Fail("loaded otherwise", "");
  DrawSettings applied = on;
  std::vector<SettingsProblem> ignored;
  rovanta::ApplySettingsText(bytes, &applied, &ignored);
  if (!(loaded == applied)) Fail("a file read in pieces gives other settings", "");
  // The keys the file sets, it sets alike from any start.
  if (applied.only != settings.only || applied.exclude != settings.exclude) {
    Fail("patterns depend on the start", "");
  }
  if (bytes.find_first_of("=") == std::string::npos && !(applied == on)) {
    Fail("no key given, yet settings changed", "");
  }
  return 0;
}
