#include "engine/engine_name.h"

#include <array>

#include "platform/utf8.h"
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
// A lead byte with nothing after it is no character at all to the Win32 listing
// (`lone_lead_refused`); the fake's names take it as one.
NameVerdict CodePage932Name(std::string_view native_name, bool lone_lead_refused,
                            std::string* engine_name) {
  const LeadByteTable& lead = LeadByteTable::CodePage932();
  for (std::size_t i = 0; i < native_name.size(); ++i) {
    if (lead.IsLead(native_name[i]) && i + 1 < native_name.size()) {
      ++i;
    } else if (lead.IsLead(native_name[i]) && lone_lead_refused) {
      return NameVerdict::kNotRepresentable;
    } else if (kForbiddenNameBytes[static_cast<unsigned char>(native_name[i])]) {
      return NameVerdict::kForbiddenCharacter;
    }
  }
  const NameVerdict whole = WholeNameVerdict(native_name);
  if (whole == NameVerdict::kOk) engine_name->assign(native_name);
  return whole;
}

// The names of the Win32 listing, converted from UTF-16, where each character the code page
// lacks became a '?' (`marked`): told before it could pass for a character that Windows
// forbids.
NameVerdict Win32Name(std::string_view native_name, bool marked, std::string* engine_name) {
  if (marked && native_name.find('?') != std::string_view::npos) {
    return NameVerdict::kNotRepresentable;
  }
  return CodePage932Name(native_name, /*lone_lead_refused=*/true, engine_name);
}

// Whether a name as the system spells it (UTF-8) holds a character Windows forbids in names,
// or the one Wine puts for it in a Unix name it lists: U+F000 plus the character.
bool ShowsForbiddenCharacter(std::string_view shown_name) {
  for (std::size_t i = 0; i < shown_name.size();) {
    std::uint32_t c = 0;
    const std::size_t length = NextUtf8Character(shown_name.substr(i), &c);
    if (length == 0) return false;
    if (c >= 0xF000 && c < 0xF080) c -= 0xF000;
    if (c < 0x80 && kForbiddenNameBytes[c]) return true;
    i += length;
  }
  return false;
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
      return Win32Name(native_name, /*marked=*/true, engine_name);
    case NameEncoding::kCodePage932:
      break;
  }
  return CodePage932Name(native_name, /*lone_lead_refused=*/false, engine_name);
}

NameVerdict EngineEntryName(NameEncoding encoding, const FolderEntry& entry,
                            std::string* engine_name) {
  if (encoding != NameEncoding::kCodePage932Marked) {
    return EngineName(encoding, entry.name, engine_name);
  }
  if (entry.shown_name.empty()) return Win32Name(entry.name, /*marked=*/false, engine_name);
  return ShowsForbiddenCharacter(entry.shown_name) ? NameVerdict::kForbiddenCharacter
                                                   : NameVerdict::kNotRepresentable;
}

}  // namespace rovanta
