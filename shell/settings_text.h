#pragma once

#include <string>
#include <vector>

#include "app/settings_file.h"

namespace rovanta {

/// What the dialog tells at start about a settings file that it did not understand in full:
/// each line ignored with its key, its value and what it may be; empty when there is nothing
/// to tell.
std::wstring DescribeSettingsProblems(const std::vector<SettingsProblem>& problems);

}  // namespace rovanta
