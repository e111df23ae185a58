#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "concurrency/ordered_judging.h"
#include "engine/catalogue.h"
#include "engine/engine_access.h"
#include "platform/cp932_text.h"
#include "platform/file_system.h"

namespace rovanta {

/// The most bytes of one history file that are read: a plural script of 32767 long paths
/// fits, and a huge file that is no such script costs no more than this.
inline constexpr std::size_t kMaxHistoryFileBytes = std::size_t{1} << 20;

/// What a file in the output folder counts for as history.
enum class HistoryVerdict {
  kCounted,         ///< A plural script read to its end of path data.
  kCutShort,        ///< A plural script that stops early: its whole lines are counted.
  kCrOnlyLineEnds,  ///< Its lines end in CR alone: one line to the engine, so nothing counts.
  kNotPlural,       ///< The first line lacks the plural header (or there is no line).
  kWrongEncoding,   ///< Saved as UTF-8 or UTF-16, or bytes no Shift-JIS holds where they decide.
  kUnreadable,      ///< The file could not be opened or read.
  /// A name the engine could not open on Windows (see NameVerdict): never opened, so that
  /// every build counts the same files.
  kNameNotRepresentable,
  /// A FIFO, socket or device: never read, on a build that lists it as such; where the
  /// listing cannot tell (Wine), the open refuses it, and the note is the same.
  kNotRegularFile,
  /// A path longer than the engine opens (EngineAccess): never opened.
  kPathTooLong,
};

/// Whether a file with this verdict adds to the play counts.
inline bool IsCounted(HistoryVerdict verdict) {
  return verdict == HistoryVerdict::kCounted || verdict == HistoryVerdict::kCutShort;
}

/// Words for a verdict, for `check`: why a file was skipped or counted in part. `encoding`
/// tells kWrongEncoding's; a note's detail says what is wrong with a name.
std::string_view HistoryVerdictText(HistoryVerdict verdict, TextEncoding encoding);

/// A history file that was skipped or counted in part, and why.
struct HistoryNote {
  std::string path;  ///< Native path of the file.
  HistoryVerdict verdict = HistoryVerdict::kNotPlural;
  /// What the bytes are, for kWrongEncoding.
  TextEncoding encoding = TextEncoding::kShiftJis;
  /// The read failure, where the bytes go wrong, or what makes the file one the engine could
  /// not open (the walk's words for it, EntryAccessDetail); may be empty.
  std::string detail;
  /// What is wrong with the name, for kNameNotRepresentable.
  NameVerdict name = NameVerdict::kOk;
  /// The file's own name in UTF-8, where the native bytes of `path` could not carry it
  /// (FolderEntry::shown_name), and where in `path` that name starts; empty otherwise.
  std::string shown_name = {};
  std::size_t name_start = 0;
};

/// What the history of the output folder says.
struct PlayHistory {
  /// Per catalogue index: how many plural scripts name the script, each counting once.
  std::vector<int> play_counts;
  /// Plural scripts counted (whole or in part).
  int files_counted = 0;
  /// Files skipped or counted in part, in listing order.
  std::vector<HistoryNote> notes;
  /// A failure to list the output folder (a missing one is no failure: no history).
  Status listing_error;
};

/// The readers a history of `files` files (named like history, in the output folder) is read
/// with, when `asked` is what the caller asks for: under kWhenWorthIt, fewer than 16 files
/// are read on the caller's thread alone. It changes only how fast the history is read.
ReaderPolicy HistoryReaders(ReaderPolicy asked, std::size_t files);

/// Counts how often each catalogued script was played, from every file named
/// "*.txt" directly in `output_folder` (subfolders are not history), by the catalogue's
/// relative paths as list.txt holds them (`script\a.txt`); a path a file names that is not
/// among them is ignored. A file is history only when the engine could open it, as `engine`
/// judges the walk's entries (kEngineOutputFolder being where the engine finds it): one it
/// could not (a device name, a character code page 932 lacks, a path too long, a FIFO or a
/// broken link) is noted and never opened, on every platform alike. Nothing here is fatal: a
/// file that cannot be read or is no plural script is noted and skipped, and the others count.
///
/// The files are opened and read on reader threads as `readers` says (HistoryReaders: a
/// history of a few files starts none, unless kAlways), and folded in listing order on the
/// caller's thread: the history is the same, byte for byte, whoever read it.
PlayHistory ReadPlayHistory(FileSystem& fs, const EngineAccess& engine,
                            const std::string& output_folder, const Catalogue& catalogue,
                            ReaderPolicy readers = ReaderPolicy::WhenWorthIt());

/// The play counts as one more history file would change them: each index of `selection`
/// once. For a press that has just written the plural script of `selection`.
void CountPlayed(const std::vector<int>& selection, std::vector<int>* play_counts);

}  // namespace rovanta
