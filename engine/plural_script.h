#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/catalogue.h"
#include "platform/cp932_text.h"

namespace rovanta {

/// The engine's header, as code page 932 bytes ("#東方弾幕風"): the first line of every script
/// it plays holds it, a plural script's with "[Plural]" after it.
inline constexpr std::string_view kEngineHeader = "#\x93\x8C\x95\xFB\x92\x65\x96\x8B\x95\x97";

/// The bytes of a plural script that plays the scripts at `selection` (catalogue indices) in
/// that order: fixed texts in code page 932, titles and paths byte for byte, every line
/// ending in CR LF. `selection` must not be empty.
std::string FormatPluralScript(const std::vector<int>& selection, const Catalogue& catalogue);

/// Whether a first line marks a plural script: the engine header and "Plural" or "連続再生",
/// each starting on a character boundary. The walk leaves such a script out of the catalogue,
/// and the history counts what it plays.
bool IsPluralHeaderLine(std::string_view first_line);

/// How far the bytes of a file read as a plural script.
enum class PluralScriptRead : std::uint8_t {
  kWhole,     ///< Read to the end of its path data.
  kCutShort,  ///< Its path data does not end: the whole lines it holds are read.
  /// Its lines end in CR alone where they decide, so that no path data starts for the engine,
  /// which reads such a file as one line: nothing is read of it.
  kCrOnlyLineEnds,
  kNotPlural,      ///< The first line lacks the plural header (or there is no line).
  kWrongEncoding,  ///< Not code page 932 text: a byte order mark, or bytes no Shift-JIS holds.
};

/// What ReadPluralScriptPaths tells of a file that is no code page 932 text.
struct PluralScriptFault {
  TextEncoding encoding = TextEncoding::kShiftJis;
  /// For kNotShiftJis: the offset of the first offending byte.
  std::size_t bad_at = 0;
};

/// Reads the bytes of one file as a plural script. The first line decides, by
/// IsPluralHeaderLine. Then `paths` receives, in file order, what the `#ScriptPath[...]` lines
/// between `#ScriptPathData` and `#EndScriptPathData` name (views into `bytes`); nothing after
/// the end line is looked at, nor the lines before the data (a title may hold any bytes its
/// script did). Lines end in LF or CR LF; blanks around a keyword are a hand editor's.
///
/// `cut` tells that `bytes` is only the front of the file: then a last line without a line end
/// is not whole and is left out. A file whose path data does not end, no path read, and in
/// which a line read holds a CR before its end (or that is one line, with a CR, as far as read)
/// is kCrOnlyLineEnds. The first line and the lines of the path data must be
/// Shift-JIS text; else, as for a byte order mark, the read is kWrongEncoding, `paths` is
/// empty and `fault`, when given, tells why.
PluralScriptRead ReadPluralScriptPaths(std::string_view bytes, bool cut,
                                       std::vector<std::string_view>* paths,
                                       PluralScriptFault* fault = nullptr);

}  // namespace rovanta
