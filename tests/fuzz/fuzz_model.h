#pragma once

// What the fuzz targets' own models of the script text share. The models keep their keyword
// bytes apart from the code under test on purpose: they check the code against something
// that does not come from it.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/multibyte.h"

namespace fuzz_model {

inline constexpr std::string_view kHeader =
    "#\x93\x8C\x95\xFB\x92\x65\x96\x8B\x95\x97";  // #東方弾幕風
inline constexpr std::string_view kChained = "\x98\x41\x91\xB1\x8D\xC4\x90\xB6";  // 連続再生

/// Ends the run, so that the fuzzer keeps the input that broke the invariant.
[[noreturn]] inline void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "invariant broken: %s (%s)\n", what, detail.c_str());
  std::abort();
}

/// Whether `needle` occurs in `line` at a position where a code page 932 character starts.
inline bool OnBoundary(std::string_view line, std::string_view needle) {
  const rovanta::LeadByteTable& lead = rovanta::LeadByteTable::CodePage932();
  for (std::size_t i = 0; i + needle.size() <= line.size(); i += lead.IsLead(line[i]) ? 2 : 1) {
    if (line.substr(i, needle.size()) == needle) return true;
  }
  return false;
}

}  // namespace fuzz_model
