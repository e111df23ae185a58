#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cp932_text.h"
#include "platform/file_system.h"
#include "platform/line_reader.h"

namespace rovanta {

/// Why an entry the scan met is, or is not, in the catalogue: one verdict for what the
/// script check decides of a file and for what the walk decides of an entry.
enum class ScanReason {
  kAccepted,              ///< A usable single script.
  kNotCandidate,          ///< Neither ".txt" nor ".c": never opened.
  kNoHeader,              ///< The first line lacks the engine header (or there is no line).
  kPlural,                ///< The first line marks a plural script.
  kNoVersionLine,         ///< No version line among lines 2 to 11.
  kCrOnlyLineEnds,        ///< Lines end in CR alone, so that the whole file is one line.
  kWrongEncoding,         ///< No header in code page 932, but in UTF-8 or UTF-16 (told apart).
  kLineTooLong,           ///< A line read is longer than LineReader::kMaxLineBytes.
  kUnreadable,            ///< The file could not be opened or read.
  kNotRegularFile,        ///< A FIFO, socket or device: never opened.
  kNameNotRepresentable,  ///< A name the engine could not open on Windows.
  kFolderLoop,            ///< A folder already being walked, reached again through a link.
  kFolderUnlistable,      ///< A folder whose entries could not be listed.
  /// A file, or a folder below which every script would be one, whose path is longer than
  /// the engine opens (EngineAccess): never opened, nor listed.
  kPathTooLong,
};

/// Whether a name's extension makes it a candidate: exactly ".txt" or ".c", case counting.
bool IsScriptCandidateName(std::string_view path, const LeadByteTable& name_lead);

/// The version of the rules below and of the cache file that keeps their verdicts
/// (catalogue/script_cache), and of what the facts in it mean: one more whenever any of them
/// changes, so that no start believes what a start that judged otherwise wrote.
inline constexpr std::uint32_t kScriptCacheVersion = 3;

/// Decides whether the file at `path` is a usable single script of the engine. On
/// acceptance `*title` is its title; otherwise `*title` is unchanged. The file is judged on
/// its first 11 lines at most, and nothing after the version line is read.
///
/// `reader`, when given, is reused so that judging many files allocates little; `error`
/// receives the failure behind kUnreadable, `encoding` the one behind kWrongEncoding.
/// `facts`, when given, receives the facts of the file opened, taken before anything of it
/// is read (FileReader::Facts), and `*has_facts` whether they could be had.
ScanReason CheckScriptFile(FileSystem& fs, const std::string& path, std::string* title,
                           LineReader* reader = nullptr, Status* error = nullptr,
                           TextEncoding* encoding = nullptr, FileFacts* facts = nullptr,
                           bool* has_facts = nullptr);

/// The title a title line gives: 7 bytes cut off its front, then 1 off its end.
std::string TrimTitleLine(std::string_view title_line);

}  // namespace rovanta
