#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace rovanta {

/// One catalogued script: its path relative to the program folder, as the engine reads it
/// (code page 932, backslashes, starting with "script\"), and its title.
struct CatalogueEntry {
  std::string path;
  std::string title;
  bool operator==(const CatalogueEntry&) const = default;
};

/// The scripts a start found, in the order the scan met them. Entry i is one script, its
/// path and its title together; the catalogue does not change once built.
struct Catalogue {
  std::vector<CatalogueEntry> entries;

  int size() const { return static_cast<int>(entries.size()); }
  bool empty() const { return entries.empty(); }
  const CatalogueEntry& operator[](std::size_t i) const { return entries[i]; }
};

}  // namespace rovanta
