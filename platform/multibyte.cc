#include "platform/multibyte.h"

#include <cstring>

#include "platform/cp932_bytes.h"

namespace rovanta {

const LeadByteTable& LeadByteTable::CodePage932() {
  static const LeadByteTable table = [] {
    LeadByteTable t;
    for (unsigned v = 0; v < 256; ++v) {
      const auto byte = static_cast<unsigned char>(v);
      if (IsLeadByte932(byte)) t.SetRange(byte, byte);
    }
    return t;
  }();
  return table;
}

const LeadByteTable& LeadByteTable::SingleByte() {
  static const LeadByteTable table;
  return table;
}

std::size_t FindMultibyte(std::string_view haystack, std::string_view needle,
                          const LeadByteTable& lead) {
  if (needle.empty()) return 0;
  // The walk only where the bytes occur at all: most text holds no keyword, and a plain
  // search rules it out far faster.
  if (haystack.find(needle) == std::string_view::npos) return std::string_view::npos;
  const char* data = haystack.data();
  const std::size_t last_start = haystack.size() - needle.size();
  std::size_t i = 0;
  while (i <= last_start) {
    if (data[i] == needle[0] && std::memcmp(data + i, needle.data(), needle.size()) == 0) {
      return i;
    }
    i += lead.IsLead(data[i]) ? 2 : 1;
  }
  return std::string_view::npos;
}

bool StartsCharacter(std::string_view text, std::size_t at, const LeadByteTable& lead) {
  // Told from `at` backwards, as paths grow long and this is asked of every folder a walk
  // enters: a byte that is no lead byte ends a character, and the lead bytes after it pair
  // off, so a character starts at `at` when an even number of them come right before it.
  std::size_t i = at;
  while (i > 0 && lead.IsLead(text[i - 1])) --i;
  return (at - i) % 2 == 0;
}

bool EndsInSeparator(std::string_view path, char separator, const LeadByteTable& lead) {
  return !path.empty() && IsPathSeparator(path.back(), separator) && !lead.IsLead(path.back()) &&
         StartsCharacter(path, path.size() - 1, lead);
}

std::size_t FindLastSeparator(std::string_view path, char separator, const LeadByteTable& lead) {
  std::size_t last = std::string_view::npos;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (lead.IsLead(path[i]) && i + 1 < path.size()) {
      ++i;
    } else if (IsPathSeparator(path[i], separator)) {
      last = i;
    }
  }
  return last;
}

SplitPathParts SplitPath(std::string_view path, const LeadByteTable& lead) {
  SplitPathParts parts;
  std::size_t start = 0;
  if (path.size() >= 2 && path[1] == ':' && !lead.IsLead(path[0])) {
    parts.drive = path.substr(0, 2);
    start = 2;
  }
  // One forward pass, so that a trail byte is never mistaken for a separator or a dot.
  std::size_t name_start = start;
  std::size_t last_dot = std::string_view::npos;
  for (std::size_t i = start; i < path.size();) {
    const char c = path[i];
    if (lead.IsLead(c) && i + 1 < path.size()) {
      i += 2;
      continue;
    }
    if (c == '\\' || c == '/') {
      name_start = i + 1;
      last_dot = std::string_view::npos;
    } else if (c == '.') {
      last_dot = i;
    }
    ++i;
  }
  parts.folder = path.substr(start, name_start - start);
  const std::size_t name_end = last_dot == std::string_view::npos ? path.size() : last_dot;
  parts.name = path.substr(name_start, name_end - name_start);
  parts.extension = path.substr(name_end);
  return parts;
}

}  // namespace rovanta
