#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace rovanta {

/// Code page 932 text made UTF-8 as iconv makes it, a byte that is no character (a lone lead
/// byte, one the code page lacks) becoming '?' and what follows it read again. iconv costs
/// more per call than a whole line's bytes, and a listing shows every path and title: so what
/// iconv makes of each character is asked once, the first time it is met, and the rest is
/// copied from that. Not for sharing between threads.
class EngineTextToUtf8 {
 public:
  EngineTextToUtf8();
  ~EngineTextToUtf8();
  EngineTextToUtf8(const EngineTextToUtf8&) = delete;
  EngineTextToUtf8& operator=(const EngineTextToUtf8&) = delete;

  /// Appends `text`, converted, to `out`; the bytes as they are when the system has no
  /// conversion from code page 932.
  void Append(std::string_view text, std::string* out);

 private:
  // What iconv made of one character: `size` bytes, or none when it refused it.
  struct Learnt {
    bool known = false;
    std::uint8_t size = 0;
    char bytes[6] = {};
  };
  // A single byte on its own: a character, the lead byte of a pair, or no character.
  enum class Single : std::uint8_t { kUnknown, kCharacter, kLead, kNone };

  Single SingleOf(unsigned char byte);
  const Learnt& PairOf(unsigned char lead, unsigned char trail);
  // Converts `size` bytes as one character; false when iconv refuses them whole.
  bool Ask(const char* bytes, std::size_t size, Learnt* learnt, bool* incomplete);

  void* cd_;
  bool ascii_kept_ = false;  // Each ASCII byte is the same byte in UTF-8.
  std::array<Single, 256> single_{};
  std::array<Learnt, 256> single_bytes_{};
  std::array<std::unique_ptr<Learnt[]>, 256> pairs_;  // By lead byte, made as leads are met.
};

}  // namespace rovanta
