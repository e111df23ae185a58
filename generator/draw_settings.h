#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rovanta {

/// What a group of scripts is, for an even draw and for spreading.
enum class GroupBy : std::uint8_t {
  kFolder,  ///< The first folder under `script\`; scripts directly in it are a group too.
  kParent,  ///< The script's own folder.
};

/// How the scripts of a press are drawn. Both the settings file and the command line fill
/// one; the defaults are the plain draw.
struct DrawSettings {
  /// The least played scripts first, by the plural scripts in the output folder.
  bool fresh = false;
  /// Each pick chooses a group first, every group with a script left alike.
  bool even = false;
  GroupBy even_by = GroupBy::kFolder;
  /// Reorders the selection so that as few neighbours as possible share a folder.
  bool spread = false;
  /// Patterns in code page 932 bytes: the pool is the catalogue entries matching any of
  /// `only` (all of them when it is empty) and none of `exclude`.
  std::vector<std::string> only;
  std::vector<std::string> exclude;

  bool operator==(const DrawSettings&) const = default;
};

/// What the command line says of the draw settings, over what the settings file says: each
/// field given replaces the file's, each left empty keeps it.
struct DrawSettingsPatch {
  std::optional<bool> fresh{};
  std::optional<bool> even{};
  std::optional<GroupBy> even_by{};
  std::optional<bool> spread{};
  std::optional<std::vector<std::string>> only{};
  std::optional<std::vector<std::string>> exclude{};

  void ApplyTo(DrawSettings* settings) const {
    if (fresh) settings->fresh = *fresh;
    if (even) settings->even = *even;
    if (even_by) settings->even_by = *even_by;
    if (spread) settings->spread = *spread;
    if (only) settings->only = *only;
    if (exclude) settings->exclude = *exclude;
  }
};

}  // namespace rovanta
