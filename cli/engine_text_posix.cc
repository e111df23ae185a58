#include "cli/engine_text_posix.h"

#include <errno.h>
#include <iconv.h>

#include <cstring>

namespace rovanta {

namespace {

iconv_t Descriptor(void* cd) { return static_cast<iconv_t>(cd); }

}  // namespace

EngineTextToUtf8::EngineTextToUtf8() : cd_(iconv_open("UTF-8", "CP932")) {
  if (Descriptor(cd_) == reinterpret_cast<iconv_t>(-1)) return;
  // Most of a path is ASCII, which is copied in runs where the code page keeps it as it is.
  ascii_kept_ = true;
  for (unsigned byte = 0; byte < 0x80; ++byte) {
    const Learnt& learnt = single_bytes_[byte];
    ascii_kept_ = ascii_kept_ && SingleOf(static_cast<unsigned char>(byte)) == Single::kCharacter &&
                  learnt.size == 1 && static_cast<unsigned char>(learnt.bytes[0]) == byte;
  }
}

EngineTextToUtf8::~EngineTextToUtf8() {
  if (Descriptor(cd_) != reinterpret_cast<iconv_t>(-1)) iconv_close(Descriptor(cd_));
}

bool EngineTextToUtf8::Ask(const char* bytes, std::size_t size, Learnt* learnt, bool* incomplete) {
  char* src = const_cast<char*>(bytes);
  std::size_t src_left = size;
  char* dst = learnt->bytes;
  std::size_t dst_left = sizeof(learnt->bytes);
  iconv(Descriptor(cd_), nullptr, nullptr, nullptr, nullptr);
  const std::size_t done = iconv(Descriptor(cd_), &src, &src_left, &dst, &dst_left);
  learnt->known = true;
  *incomplete = done == static_cast<std::size_t>(-1) && errno == EINVAL;
  // Whole, or not at all: a character is what iconv takes in one piece.
  if (done == static_cast<std::size_t>(-1) || src_left != 0) {
    learnt->size = 0;
    return false;
  }
  learnt->size = static_cast<std::uint8_t>(dst - learnt->bytes);
  return true;
}

EngineTextToUtf8::Single EngineTextToUtf8::SingleOf(unsigned char byte) {
  if (single_[byte] == Single::kUnknown) {
    const char c = static_cast<char>(byte);
    bool incomplete = false;
    if (Ask(&c, 1, &single_bytes_[byte], &incomplete)) {
      single_[byte] = Single::kCharacter;
    } else {
      single_[byte] = incomplete ? Single::kLead : Single::kNone;
    }
  }
  return single_[byte];
}

const EngineTextToUtf8::Learnt& EngineTextToUtf8::PairOf(unsigned char lead, unsigned char trail) {
  std::unique_ptr<Learnt[]>& row = pairs_[lead];
  if (row == nullptr) row = std::make_unique<Learnt[]>(256);
  Learnt& learnt = row[trail];
  if (!learnt.known) {
    const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    bool incomplete = false;
    Ask(pair, 2, &learnt, &incomplete);
  }
  return learnt;
}

void EngineTextToUtf8::Append(std::string_view text, std::string* out) {
  if (Descriptor(cd_) == reinterpret_cast<iconv_t>(-1)) {
    out->append(text);
    return;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  // What is made is gathered here and appended a piece at a time: the ASCII runs between
  // the other characters of a title or a path are a few bytes each, and an append for each
  // run or character costs a listing more than all its look-ups.
  char made[1024];
  std::size_t made_size = 0;
  // A character's bytes, copied whole as Learnt holds them and counted as it says.
  auto character = [&](const Learnt& learnt) {
    if (made_size + sizeof learnt.bytes > sizeof made) {
      out->append(made, made_size);
      made_size = 0;
    }
    std::memcpy(made + made_size, learnt.bytes, sizeof learnt.bytes);
    made_size += learnt.size;
  };
  auto make = [&](const void* from, std::size_t n) {
    if (made_size + n > sizeof made) {
      out->append(made, made_size);
      made_size = 0;
      if (n > sizeof made) {
        out->append(static_cast<const char*>(from), n);
        return;
      }
    }
    std::memcpy(made + made_size, from, n);
    made_size += n;
  };
  for (std::size_t i = 0; i < size;) {
    const unsigned char byte = bytes[i];
    if (ascii_kept_ && byte < 0x80) {
      std::size_t end = i + 1;
      // Eight bytes at a time while none of them has its high bit.
      while (end + 8 <= size) {
        std::uint64_t word;
        std::memcpy(&word, bytes + end, 8);
        if ((word & 0x8080808080808080ull) != 0) break;
        end += 8;
      }
      while (end < size && bytes[end] < 0x80) ++end;
      make(bytes + i, end - i);
      i = end;
      continue;
    }
    const Single single = single_[byte] != Single::kUnknown ? single_[byte] : SingleOf(byte);
    if (single == Single::kCharacter) {
      const Learnt& one = single_bytes_[byte];
      character(one);
      ++i;
      continue;
    }
    if (single == Single::kLead && i + 1 < size) {
      const unsigned char trail = bytes[i + 1];
      const Learnt* row = pairs_[byte].get();
      const Learnt& two = row != nullptr && row[trail].known ? row[trail] : PairOf(byte, trail);
      if (two.size != 0) {
        character(two);
        i += 2;
        continue;
      }
    }
    // Only the byte that stopped iconv is given up; the next is read again.
    make("?", 1);
    ++i;
  }
  out->append(made, made_size);
}

}  // namespace rovanta
