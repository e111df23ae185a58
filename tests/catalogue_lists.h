#pragma once

#include <string>
#include <vector>

#include "engine/catalogue.h"

namespace rovanta::testing {

/// The catalogue's paths, in its order.
inline std::vector<std::string> PathsOf(const Catalogue& catalogue) {
  std::vector<std::string> paths;
  for (const CatalogueEntry& entry : catalogue.entries) paths.push_back(entry.path);
  return paths;
}

/// The catalogue's titles, in its order.
inline std::vector<std::string> TitlesOf(const Catalogue& catalogue) {
  std::vector<std::string> titles;
  for (const CatalogueEntry& entry : catalogue.entries) titles.push_back(entry.title);
  return titles;
}

/// A catalogue of the given paths and titles, entry i of both one script.
inline Catalogue CatalogueOf(const std::vector<std::string>& paths,
                             const std::vector<std::string>& titles) {
  Catalogue catalogue;
  for (std::size_t i = 0; i < paths.size(); ++i) catalogue.entries.push_back({paths[i], titles[i]});
  return catalogue;
}

/// A catalogue of the given paths, every title empty: for what looks at paths alone.
inline Catalogue CatalogueOfPaths(const std::vector<std::string>& paths) {
  Catalogue catalogue;
  for (const std::string& path : paths) catalogue.entries.push_back({path, ""});
  return catalogue;
}

}  // namespace rovanta::testing
