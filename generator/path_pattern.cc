#include "generator/path_pattern.h"

#include "platform/multibyte.h"

namespace rovanta {

namespace {

// The length of the character at `at`: a lead byte and its trail byte are one, a lead byte
// that ends the text stands alone.
std::size_t CharLength(std::string_view text, std::size_t at, const LeadByteTable& lead) {
  return lead.IsLead(text[at]) && at + 1 < text.size() ? 2 : 1;
}

char FoldAscii(char byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + 32) : byte;
}

bool IsSeparator(char byte) { return byte == '\\' || byte == '/'; }

// Whether the pattern character `p` (not '*') matches the path character `t`.
bool CharMatches(std::string_view p, std::string_view t) {
  if (p.size() == 1) {
    if (p[0] == '?') return true;
    if (t.size() != 1) return false;
    if (IsSeparator(p[0])) return IsSeparator(t[0]);
    return FoldAscii(p[0]) == FoldAscii(t[0]);
  }
  return p == t;
}

}  // namespace

bool MatchPathPattern(std::string_view pattern, std::string_view path) {
  const LeadByteTable& lead = LeadByteTable::CodePage932();
  // The usual greedy walk: on a mismatch, the last '*' takes one more character and the rest
  // of the pattern is tried again from there. Only the last '*' is ever gone back to, since
  // what an earlier one took can as well be taken by it, so no path is tried twice over.
  std::size_t p = 0, t = 0;
  std::size_t star = std::string_view::npos;  // The pattern just after the last '*'.
  std::size_t star_t = 0;                     // Where the path stood when it was met.
  while (t < path.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = ++p;
      star_t = t;
      continue;
    }
    if (p < pattern.size()) {
      const std::size_t pl = CharLength(pattern, p, lead);
      const std::size_t tl = CharLength(path, t, lead);
      if (CharMatches(pattern.substr(p, pl), path.substr(t, tl))) {
        p += pl;
        t += tl;
        continue;
      }
    }
    if (star == std::string_view::npos) return false;
    p = star;
    star_t += CharLength(path, star_t, lead);
    t = star_t;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::vector<int> FilterPool(const Catalogue& catalogue, const std::vector<std::string>& only,
                            const std::vector<std::string>& exclude) {
  std::vector<int> pool;
  pool.reserve(catalogue.entries.size());
  for (std::size_t i = 0; i < catalogue.entries.size(); ++i) {
    const std::string& path = catalogue[i].path;
    bool kept = only.empty();
    for (const std::string& pattern : only) {
      if (MatchPathPattern(pattern, path)) {
        kept = true;
        break;
      }
    }
    for (std::size_t k = 0; kept && k < exclude.size(); ++k) {
      kept = !MatchPathPattern(exclude[k], path);
    }
    if (kept) pool.push_back(static_cast<int>(i));
  }
  return pool;
}

}  // namespace rovanta
