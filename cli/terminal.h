#pragma once

#include <string>
#include <string_view>

namespace rovanta {

/// Engine text (code page 932 titles and relative paths) as the terminal shows it: UTF-8 on
/// Linux, the console's code page on Windows. A byte that is no character shows as '?'.
std::string EngineTextForTerminal(std::string_view text);

/// A native path as the terminal shows it.
std::string NativeTextForTerminal(std::string_view text);

/// Whether standard error is a terminal, so that progress may be shown there.
bool StandardErrorIsTerminal();

}  // namespace rovanta
