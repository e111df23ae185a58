// The multibyte search, the path split and the name order on arbitrary bytes. The first byte
// picks the lead bytes (code page 932 or none) and how long the needle is; the needle and the
// haystack follow. The haystack doubles as a path and as a second name.
//   FindMultibyte: a position it gives starts a character and the needle is there; where it
//     gives none, no character start holds the needle; and it gives the first one.
//   SplitPath: the parts are the path, in order, end to end; the drive is "X:" or nothing;
//     the folder ends in a separator; no separator starts a character after it, and the
//     extension is the last dot's. IsScriptCandidateName agrees with the extension it gives.
//   EndsInSeparator and FindLastSeparator: the separator they find starts a character, and
//     none comes after it; the path ends in one exactly when the last is at its end.
//   ListingOrder (the order POSIX folders are listed in) is WindowsNameOrder exactly.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/script_check.h"
#include "platform/multibyte.h"
#include "platform/posix_file_system.h"
#include "platform/windows_listing_order.h"
#include "platform/windows_names.h"

namespace {

using rovanta::LeadByteTable;

void Fail(const char* what, std::string_view a, std::string_view b = {}) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  for (std::string_view s : {a, b}) {
    for (unsigned char c : s) std::fprintf(stderr, "%02X ", c);
    std::fprintf(stderr, "|\n");
  }
  std::abort();
}

// Where characters start, as a forward reading sees them: a lead byte takes the byte after it
// (when there is one).
std::vector<bool> Starts(std::string_view s, const LeadByteTable& lead, std::size_t from = 0) {
  std::vector<bool> starts(s.size() + 1, false);
  for (std::size_t i = from; i < s.size(); i += lead.IsLead(s[i]) && i + 1 < s.size() ? 2 : 1) {
    starts[i] = true;
  }
  starts[s.size()] = true;
  return starts;
}

void CheckFind(std::string_view haystack, std::string_view needle, const LeadByteTable& lead) {
  const std::size_t found = rovanta::FindMultibyte(haystack, needle, lead);
  if (needle.empty()) {
    if (found != 0) Fail("empty needle not found at 0", haystack);
    return;
  }
  // FindMultibyte steps over a lead byte even when it is the last: a needle can start there.
  std::vector<bool> starts(haystack.size() + 1, false);
  for (std::size_t i = 0; i < haystack.size(); i += lead.IsLead(haystack[i]) ? 2 : 1) {
    starts[i] = true;
  }
  std::size_t first = std::string_view::npos;
  for (std::size_t i = 0; i + needle.size() <= haystack.size(); ++i) {
    if (starts[i] && haystack.substr(i, needle.size()) == needle) {
      first = i;
      break;
    }
  }
  if (found != first) Fail("FindMultibyte", haystack, needle);
  if (rovanta::ContainsMultibyte(haystack, needle, lead) != (first != std::string_view::npos)) {
    Fail("ContainsMultibyte", haystack, needle);
  }
}

void CheckSplit(std::string_view path, const LeadByteTable& lead) {
  const rovanta::SplitPathParts parts = rovanta::SplitPath(path, lead);
  const char* at = path.data();
  for (std::string_view part : {parts.drive, parts.folder, parts.name, parts.extension}) {
    if (part.data() != at && !part.empty()) Fail("parts not end to end", path);
    at += part.size();
  }
  if (std::string(parts.drive) + std::string(parts.folder) + std::string(parts.name) +
          std::string(parts.extension) !=
      path) {
    Fail("parts do not make the path", path);
  }
  if (!parts.drive.empty() &&
      (parts.drive.size() != 2 || parts.drive[1] != ':' || lead.IsLead(parts.drive[0]))) {
    Fail("drive", path);
  }
  if (!parts.folder.empty() && parts.folder.back() != '/' && parts.folder.back() != '\\') {
    Fail("folder without its separator", path);
  }
  const std::size_t base = parts.drive.size();
  const std::vector<bool> starts = Starts(path, lead, base);
  if (!parts.folder.empty() && !starts[base + parts.folder.size() - 1]) {
    Fail("folder ends inside a character", path);
  }
  const std::size_t name_at = base + parts.folder.size();
  const std::size_t ext_at = name_at + parts.name.size();
  for (std::size_t i = name_at; i < path.size(); ++i) {
    if (!starts[i]) continue;
    if (path[i] == '/' || path[i] == '\\') Fail("separator after the folder", path);
    if (path[i] == '.' && i < ext_at) {
      // A dot in the name is fine, as long as one comes after it.
      if (parts.extension.empty()) Fail("a dot but no extension", path);
    }
    if (path[i] == '.' && i > ext_at) Fail("a dot after the extension's", path);
  }
  if (!parts.extension.empty() && (parts.extension[0] != '.' || !starts[ext_at])) {
    Fail("extension", path);
  }
  const bool candidate = parts.extension == ".txt" || parts.extension == ".c";
  if (rovanta::IsScriptCandidateName(path, lead) != candidate) Fail("candidate name", path);
}

void CheckSeparators(std::string_view path, const LeadByteTable& lead) {
  for (char separator : {'\\', '/'}) {
    const std::vector<bool> starts = Starts(path, lead);
    std::size_t last = std::string_view::npos;
    for (std::size_t i = 0; i < path.size(); ++i) {
      if (starts[i] && (path[i] == separator || path[i] == '/')) last = i;
    }
    if (rovanta::FindLastSeparator(path, separator, lead) != last) Fail("FindLastSeparator", path);
    const bool ends = !path.empty() && last == path.size() - 1;
    if (rovanta::EndsInSeparator(path, separator, lead) != ends) Fail("EndsInSeparator", path);
  }
}

void CheckOrder(std::string_view a, std::string_view b) {
  const bool ab = rovanta::WindowsNameOrder(a, b);
  if (rovanta::ListingOrder(a, b) != ab) Fail("ListingOrder", a, b);
  if (rovanta::ListingOrder(b, a) != rovanta::WindowsNameOrder(b, a)) Fail("ListingOrder", b, a);
  if (ab && rovanta::WindowsNameOrder(b, a)) Fail("WindowsNameOrder both ways", a, b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const LeadByteTable& lead =
      data[0] & 1 ? LeadByteTable::CodePage932() : LeadByteTable::SingleByte();
  const std::size_t needle_size = std::min<std::size_t>((data[0] >> 1) % 16, size - 1);
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string_view needle = rest.substr(0, needle_size);
  const std::string_view haystack = rest.substr(needle_size);

  CheckFind(haystack, needle, lead);
  CheckSplit(rest, lead);
  CheckSplit(haystack, lead);
  CheckSeparators(rest, lead);
  CheckOrder(needle, haystack);
  return 0;
}
