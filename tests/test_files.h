#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/catalogue.h"
#include "engine/plural_script.h"

namespace rovanta::testing {

// Code page 932 bytes of the texts the fixtures are made of.
inline constexpr std::string_view kHeader =
    "#\x93\x8C\x95\xFB\x92\x65\x96\x8B\x95\x97";  // #東方弾幕風
inline constexpr std::string_view kChained = "\x98\x41\x91\xB1\x8D\xC4\x90\xB6";  // 連続再生
inline constexpr std::string_view kStarRain = "\x90\xAF\x82\xCC\x89\x4A";         // 星の雨

/// A usable single script with the given title line.
inline std::string SingleScript(std::string_view title_line = "#Title[T]") {
  return std::string(kHeader) + "\r\n" + std::string(title_line) + "\r\n#ScriptVersion[2]\r\n";
}

/// A usable single script whose title is `title`.
inline std::string TitledScript(std::string_view title) {
  return SingleScript("#Title[" + std::string(title) + "]");
}

/// The plural script for `selection` over a catalogue given as its paths and titles apart.
inline std::string PluralScriptOf(const std::vector<int>& selection,
                                  const std::vector<std::string>& paths,
                                  const std::vector<std::string>& titles) {
  Catalogue catalogue;
  for (std::size_t i = 0; i < paths.size(); ++i) catalogue.entries.push_back({paths[i], titles[i]});
  return FormatPluralScript(selection, catalogue);
}

/// The first line of a plural script.
inline std::string PluralHeaderLine() { return std::string(kHeader) + "[Plural]"; }

/// A plural script as another tool might write it: `first`, then `lines`, each ended by `end`.
inline std::string HandWrittenPlural(const std::vector<std::string>& lines,
                                     std::string_view end = "\r\n",
                                     const std::string& first = PluralHeaderLine()) {
  std::string out(first);
  out.append(end);
  for (const std::string& line : lines) out.append(line).append(end);
  return out;
}

}  // namespace rovanta::testing
