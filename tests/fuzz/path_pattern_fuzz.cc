// The pattern matcher on an arbitrary pattern and path (the input split at its first NUL),
// held to the table of which fronts of the pattern match which fronts of the path, the
// characters cut by code page 932 lead bytes: '*' any run, '?' one character, '/' and '\'
// either separator, ASCII letters alike in both cases, every other character itself.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "generator/path_pattern.h"
#include "platform/multibyte.h"

namespace {

std::vector<std::string_view> Characters(std::string_view text) {
  const rovanta::LeadByteTable& lead = rovanta::LeadByteTable::CodePage932();
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = lead.IsLead(text[i]) && i + 1 < text.size() ? 2 : 1;
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool Same(std::string_view p, std::string_view t) {
  if (p == "?") return true;
  if ((p == "/" || p == "\\") && (t == "/" || t == "\\")) return true;
  return p.size() == 1 && t.size() == 1 ? Lower(p[0]) == Lower(t[0]) : p == t;
}

bool Reference(std::string_view pattern, std::string_view path) {
  const std::vector<std::string_view> p = Characters(pattern), t = Characters(path);
  // row[j]: the pattern's first i characters match the path's first j.
  std::vector<char> row(t.size() + 1, 0), next(t.size() + 1, 0);
  row[0] = 1;
  for (std::size_t i = 0; i < p.size(); ++i) {
    next.assign(t.size() + 1, 0);
    for (std::size_t j = 0; j <= t.size(); ++j) {
      if (p[i] == "*") {
        next[j] = row[j] || (j > 0 && next[j - 1]);
      } else if (j > 0) {
        next[j] = row[j - 1] && Same(p[i], t[j - 1]);
      }
    }
    row.swap(next);
  }
  return row[t.size()] != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string_view pattern = input.substr(0, nul);
  const std::string_view path = nul == input.npos ? std::string_view() : input.substr(nul + 1);
  const bool got = rovanta::MatchPathPattern(pattern, path);
  if (got != Reference(pattern, path)) {
    std::fprintf(stderr, "invariant broken: match is %d\n", got);
    std::abort();
  }
  return 0;
}
