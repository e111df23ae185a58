#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace rovanta {

/// Spells text saved as UTF-8 (a Rovanta.ini from Notepad) in code page 932, the engine's,
/// alike on every build: a character by its form there that reads back as the same character,
/// as names are spelled, and never by a look-alike (the wave dash has none). What a character
/// becomes may be learnt and kept, so a converter is not for sharing between threads.
class Utf8TextConverter {
 public:
  Utf8TextConverter();
  ~Utf8TextConverter();
  Utf8TextConverter(const Utf8TextConverter&) = delete;
  Utf8TextConverter& operator=(const Utf8TextConverter&) = delete;

  /// Appends the code page 932 bytes of the UTF-8 text `utf8` to `*cp932`; false, with
  /// nothing appended, when `utf8` is no well-formed UTF-8 or a character of it has no form in
  /// code page 932 that reads back as itself.
  bool AppendCodePage932(std::string_view utf8, std::string* cp932);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace rovanta
