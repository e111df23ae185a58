#pragma once

#include <string>
#include <vector>

#include "app/settings_file.h"
#include "shell/ui_text.h"

namespace rovanta {

/// What the dialog tells at start, in the language of `face`, about a settings file that it did not
/// understand in full: each line ignored with its key, its value and what it may be, and apart from
/// them, as used, each pattern kept that matches nothing because Shift-JIS cannot hold it; empty
/// when there is nothing to tell. It takes at most the lines of `room`, and never less than its
/// head, its first line and how many more there are.
std::wstring DescribeSettingsProblems(const std::vector<SettingsProblem>& problems,
                                      MessageRoom room = {}, Face face = Face::kJapanese);

}  // namespace rovanta
