#include "engine/engine_name.h"

#include <array>

#include "platform/windows_names.h"

#ifndef _WIN32
#include "platform/posix_name_conversion.h"
#endif

namespace rovanta {

namespace {

// IsForbiddenNameByte as a table, made from it once: every byte of every name goes through
// it, and a call and a search per byte cost more than all the rest of a name's check.
const std::array<bool, 256> kForbiddenNameBytes = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = IsForbiddenNameByte(static_cast<char>(c));
  return table;
}();

// Code page 932 bytes as they are: a trail byte may be 0x5C or 0x7C without being '\\' or '|'.
NameVerdict CodePage932Name(std::string_view native_name, std::string* engine_name) {
  const LeadByteTable& lead = LeadByteTable::CodePage932();
  for (std::size_t i = 0; i < native_name.size(); ++i) {
    if (lead.IsLead(native_name[i]) && i + 1 < native_name.size()) {
      ++i;
    } else if (kForbiddenNameBytes[static_cast<unsigned char>(native_name[i])]) {
      return NameVerdict::kForbiddenCharacter;
    }
  }
  const NameVerdict whole = WholeNameVerdict(native_name);
  if (whole == NameVerdict::kOk) engine_name->assign(native_name);
  return whole;
}

// The names of the Win32 listing, converted from UTF-16: a '?' there is a character code page
// 932 cannot hold, told before it could pass for one that Windows forbids, and a lead byte
// with nothing after it is no character at all.
NameVerdict MarkedCodePage932Name(std::string_view native_name, std::string* engine_name) {
  if (native_name.find('?') != std::string_view::npos) return NameVerdict::kNotRepresentable;
  const LeadByteTable& lead = LeadByteTable::CodePage932();
  for (std::size_t i = 0; i < native_name.size(); ++i) {
    if (lead.IsLead(native_name[i])) {
      if (i + 1 == native_name.size()) return NameVerdict::kNotRepresentable;
      ++i;
    } else if (kForbiddenNameBytes[static_cast<unsigned char>(native_name[i])]) {
      return NameVerdict::kForbiddenCharacter;
    }
  }
  const NameVerdict whole = WholeNameVerdict(native_name);
  if (whole == NameVerdict::kOk) engine_name->assign(native_name);
  return whole;
}

#ifndef _WIN32
// The converter of the calling thread. A name may be asked of from any thread, and a
// converter's tables are not for sharing: each thread learns its characters for itself, and
// in a scan only the walk asks.
Utf8NameConverter& ThreadConverter() {
  thread_local Utf8NameConverter converter;
  return converter;
}
#endif

NameVerdict Utf8Name(std::string_view native_name, std::string* engine_name) {
  bool forbidden = false;
  unsigned char high = 0;
  for (char c : native_name) {
    forbidden |= kForbiddenNameBytes[static_cast<unsigned char>(c)];
    high |= static_cast<unsigned char>(c);
  }
  if (forbidden) return NameVerdict::kForbiddenCharacter;
  if (high < 0x80) {
    const NameVerdict whole = WholeNameVerdict(native_name);
    if (whole == NameVerdict::kOk) engine_name->assign(native_name);
    return whole;
  }
#ifndef _WIN32
  if (!ThreadConverter().ToCodePage932(native_name, engine_name)) {
    return NameVerdict::kNotRepresentable;
  }
  return WholeNameVerdict(native_name);
#else
  // No file system of the Windows build lists UTF-8 names: none has their converter.
  return NameVerdict::kNotRepresentable;
#endif
}

}  // namespace

NameVerdict WholeNameVerdict(std::string_view name) {
  if (IsReservedDeviceName(name)) return NameVerdict::kReservedDeviceName;
  if (EndsInDotOrSpace(name)) return NameVerdict::kTrailingDotOrSpace;
  return NameVerdict::kOk;
}

NameVerdict EngineName(NameEncoding encoding, std::string_view native_name,
                       std::string* engine_name) {
  switch (encoding) {
    case NameEncoding::kUtf8:
      return Utf8Name(native_name, engine_name);
    case NameEncoding::kCodePage932Marked:
      return MarkedCodePage932Name(native_name, engine_name);
    case NameEncoding::kCodePage932:
      break;
  }
  return CodePage932Name(native_name, engine_name);
}

}  // namespace rovanta
