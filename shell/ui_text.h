#pragma once

#include <cstddef>
#include <string>

#include "app/press.h"
#include "app/session.h"
#include "shell/words.h"

namespace rovanta {

/// How the file system's bytes (paths, the system's own reasons) become text for the player:
/// on Windows through the ANSI code page.
using TextFromBytes = std::wstring (*)(const std::string& bytes);

/// The widest line, in columns (a half-width character one, any other two), that a message
/// box shows on one line on an 800 x 600 screen, whatever Japanese font stands in for the
/// one the system asks for (a wide fallback draws 21 ideographs in 264 pixels). Every line of
/// the dialog's own words keeps within it; only a full path may run longer.
inline constexpr int kMessageLineColumns = 40;

/// The columns `text` takes on the screen.
int TextColumns(const std::wstring& text);

/// No bound on a message's lines: all that there is to tell.
inline constexpr int kAnyLines = 1 << 30;

/// The lines `text` takes in a message box at most, where a line wider than `columns` is
/// wrapped: one for each line break, as many as a wide line may be wrapped into, and the
/// empty line after a last line break too.
int MessageLines(const std::wstring& text, int columns = kMessageLineColumns);

/// The room of a message box: how many lines (MessageLines) it may take, and how many
/// columns a line may be wide before the box wraps it (never fewer than kMessageLineColumns).
struct MessageRoom {
  int lines = kAnyLines;
  int columns = kMessageLineColumns;
};

/// The completion message of a press.
std::wstring DescribeCreated(Face face = Face::kJapanese);

/// What the dialog tells at start besides Rovanta.ini's lines (DescribeSettingsProblems), in
/// the language of `face`: a start that could not be made, a folder that is no engine's, failures
/// to write, an empty catalogue, and the scripts left out that the player can put right. Empty when
/// there is nothing to tell. Where the scripts left out would take it over the lines of `room`, the
/// most important kinds of them are told in full and the others by their count, and the message
/// points to the companion's check for the whole list; the other parts are always told whole.
std::wstring DescribeStartProblems(const StartReport& report, TextFromBytes text,
                                   MessageRoom room = {}, Face face = Face::kJapanese);

/// What the dialog tells when a press for `count` scripts could not write its file.
std::wstring DescribePressFailure(const PressResult& press, int count, TextFromBytes text,
                                  Face face = Face::kJapanese);

/// Why a file operation failed, in the words of `face`: the system's own reason where it speaks
/// the face's language, else the words of the failure's kind.
std::wstring DescribeReason(const Status& failure, TextFromBytes text, Face face = Face::kJapanese);

/// What the dialog tells when the number box holds no valid count.
std::wstring DescribeInvalidCount(int max_count, Face face = Face::kJapanese);

/// What the window over a long start tells while the scripts are looked for: the files looked
/// at and the usable scripts found so far, on lines of their own.
std::wstring DescribeStartProgress(std::size_t files, std::size_t scripts,
                                   Face face = Face::kJapanese);

}  // namespace rovanta
