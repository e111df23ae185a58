#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace rovanta {

/// Spells UTF-8 names (the POSIX file system's) in code page 932 (the engine's), refusing
/// the ones that code page cannot carry both ways. What each character becomes is learnt once,
/// so that converting the names of a whole scan costs little; the converter is not for
/// sharing between threads.
class Utf8NameConverter {
 public:
  Utf8NameConverter();
  ~Utf8NameConverter();
  Utf8NameConverter(const Utf8NameConverter&) = delete;
  Utf8NameConverter& operator=(const Utf8NameConverter&) = delete;

  /// The code page 932 bytes of `utf8`; false (and `*cp932` unspecified) when some character
  /// has no form there that comes back as itself.
  bool ToCodePage932(std::string_view utf8, std::string* cp932);

 private:
  struct Tables;
  /// The conversion of a whole name by iconv, for names the per-character table cannot vouch
  /// for.
  bool Whole(std::string_view utf8, std::string* cp932);

  std::unique_ptr<Tables> tables_;
};

}  // namespace rovanta
