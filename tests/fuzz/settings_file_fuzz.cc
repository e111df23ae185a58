// The settings reader on arbitrary file bytes. Whatever the bytes, what it gives is settings
// that the file written back from them gives again, alike and with no problem; patterns are
// never empty, hold no ';' and no blank at either end; each problem names a line of the file
// (or 0, the file) and says what is allowed. Read as a file, in pieces of a size the input
// picks, the bytes give the same; settings the file does not touch stay as they were.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings_file.h"
#include "tests/fuzz/fuzz_model.h"
#include "tests/support/memory_file_system.h"

namespace {

using fuzz_model::Fail;

using rovanta::DrawSettings;
using rovanta::SettingsProblem;

std::string Write(const DrawSettings& s) {
  std::string out = "[Rovanta]\r\n";
  out += s.fresh ? "Fresh=on\r\n" : "Fresh=off\r\n";
  out += !s.even                                  ? "EvenBy=off\r\n"
         : s.even_by == rovanta::GroupBy::kFolder ? "EvenBy=folder\r\n"
                                                  : "EvenBy=parent\r\n";
  out += s.spread ? "Spread=on\r\n" : "Spread=off\r\n";
  for (const std::string& p : s.only) out += "Only=" + p + "\r\n";
  for (const std::string& p : s.exclude) out += "Exclude=" + p + "\r\n";
  return out;
}

void CheckPatterns(const std::vector<std::string>& patterns) {
  for (const std::string& p : patterns) {
    if (p.empty() || p.find(';') != std::string::npos || p.find('\n') != std::string::npos ||
        p.front() == ' ' || p.front() == '\t' || p.back() == ' ' || p.back() == '\t') {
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
  for (char c : bytes) lines += c == '\n';
  for (const SettingsProblem& p : problems) {
    if (p.line < 0 || p.line > lines || p.allowed.empty()) Fail("a problem", p.key);
  }

  DrawSettings again;
  std::vector<SettingsProblem> none;
  rovanta::ApplySettingsText(Write(settings), &again, &none);
  if (!none.empty() || !(again == settings)) Fail("written back, read otherwise", Write(settings));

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
