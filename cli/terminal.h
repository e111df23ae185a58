#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace rovanta {

/// Engine text (code page 932 titles and relative paths) as the terminal shows it: UTF-8 on
/// Linux, where a byte that is no character shows as '?'. On Windows it stays code page 932,
/// which WriteText gives each stream in its own form.
std::string EngineTextForTerminal(std::string_view text);

/// EngineTextForTerminal of `text`, put after what `out` holds.
void AppendEngineTextForTerminal(std::string_view text, std::string* out);

/// A native path as the terminal shows it.
std::string NativeTextForTerminal(std::string_view text);

/// The program's arguments, `argv[0]` included, in the bytes paths are in: as given on Linux;
/// on Windows taken wide and converted to code page 932, since `argv` is in the system's code
/// page and loses every Japanese character on a system set to another.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

/// Writes `text`, whose lines end in '\n', to standard output or standard error as the
/// platform's text files end lines: CR LF on Windows, LF elsewhere. On Windows a console is
/// given the text wide (see ConsoleText), standard output's in large pieces and the rest
/// when the program ends; a file or a pipe is given its bytes, in the console's code page
/// when the program has a console of another code page.
void WriteText(std::FILE* stream, std::string_view text);

/// WriteText of native text `before` and `after` with `name` between them: a name in UTF-8
/// that the native bytes could not carry (ScanProblem::shown_name). Linux writes it as it is,
/// as it writes every name. A Windows console shows it as it is, wide; a file or a pipe, whose
/// bytes are code page 932's, is given each character that code page lacks as <U+00E9>, which
/// no Windows name holds ('<' and '>' are not allowed in one), so that names which differ only
/// there still differ in a file.
void WriteTextWithName(std::FILE* stream, std::string_view before, std::string_view name,
                       std::string_view after);

/// An argument that names engine text (a path pattern) in code page 932 bytes: converted from
/// UTF-8 on Linux, as names are; as given on Windows, where CommandLineArguments has converted
/// it already. False when a character has no form in code page 932.
bool EngineTextFromArgument(std::string_view argument, std::string* cp932);

/// Whether standard error is a terminal, so that progress may be shown there.
bool StandardErrorIsTerminal();

}  // namespace rovanta
