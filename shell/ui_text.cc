#include "shell/ui_text.h"

#include <algorithm>
#include <vector>

#include "platform/line_reader.h"
#include "platform/utf8.h"

namespace rovanta {

namespace {

// A long list would not fit on the screen; the companion's check command lists them all.
constexpr std::size_t kMaxProblemsShown = 10;

int Columns(wchar_t ch) {
  if (ch < 0x80 || (ch >= 0xFF61 && ch <= 0xFF9F)) return 1;
  // The two halves of a surrogate pair together make one wide character.
  return ch >= 0xD800 && ch <= 0xDFFF ? 1 : 2;
}

bool IsSeparator(wchar_t ch) { return ch == L'\\' || ch == L'/'; }

// A path as characters: where each starts in the text, and the columns it takes. The two
// halves of a surrogate pair are one character, never cut apart.
struct Glyphs {
  std::vector<std::size_t> at;  // One more than there are characters: the text's end.
  std::vector<int> columns;

  explicit Glyphs(const std::wstring& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const bool pair = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() &&
                        text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
      at.push_back(i);
      columns.push_back(pair ? 2 : Columns(text[i]));
      if (pair) ++i;
    }
    at.push_back(text.size());
  }
  std::size_t size() const { return columns.size(); }
};

// What is left of `text` with only the characters `keep` marks, each run of the others
// shown as one "…".
std::wstring Kept(const std::wstring& text, const Glyphs& glyphs, const std::vector<bool>& keep) {
  std::wstring out;
  for (std::size_t g = 0; g < glyphs.size(); ++g) {
    if (keep[g]) {
      out.append(text, glyphs.at[g], glyphs.at[g + 1] - glyphs.at[g]);
    } else if (g == 0 || keep[g - 1]) {
      out += L"…";
    }
  }
  return out;
}

int KeptColumns(const Glyphs& glyphs, const std::vector<bool>& keep) {
  int used = 0;
  for (std::size_t g = 0; g < glyphs.size(); ++g) {
    if (keep[g]) {
      used += glyphs.columns[g];
    } else if (g == 0 || keep[g - 1]) {
      used += 2;  // "…" is a wide character.
    }
  }
  return used;
}

// Characters in common at the start of `a` and `b`, and at their end.
std::size_t CommonStart(const std::wstring& a, const Glyphs& ga, const std::wstring& b,
                        const Glyphs& gb) {
  std::size_t n = 0;
  while (n < ga.size() && n < gb.size() &&
         a.compare(ga.at[n], ga.at[n + 1] - ga.at[n], b, gb.at[n], gb.at[n + 1] - gb.at[n]) == 0) {
    ++n;
  }
  return n;
}

std::size_t CommonEnd(const std::wstring& a, const Glyphs& ga, const std::wstring& b,
                      const Glyphs& gb) {
  std::size_t n = 0;
  while (n < ga.size() && n < gb.size()) {
    const std::size_t i = ga.size() - 1 - n, j = gb.size() - 1 - n;
    if (a.compare(ga.at[i], ga.at[i + 1] - ga.at[i], b, gb.at[j], gb.at[j + 1] - gb.at[j]) != 0) {
      break;
    }
    ++n;
  }
  return n;
}

// `path` in at most `columns` columns, keeping first what tells it from `others` (the
// characters from where it parts from the path most like it at the start to where it
// parts from the one most like it at the end), then the file name's extension, the first
// folder, a little around what tells it apart, the rest of the file name, and the folders
// last, from both ends of them.
std::wstring ShortenPath(const std::wstring& path, const std::vector<std::wstring>& others,
                         int columns) {
  const Glyphs glyphs(path);
  const std::size_t n = glyphs.size();
  if (n == 0) return path;
  auto glyph_is = [&](std::size_t g, auto test) {
    return glyphs.at[g + 1] - glyphs.at[g] == 1 && test(path[glyphs.at[g]]);
  };
  std::size_t name = n;  // Where the file name starts.
  while (name > 0 && !glyph_is(name - 1, IsSeparator)) --name;
  std::size_t first_separator = 0;
  while (first_separator < n && !glyph_is(first_separator, IsSeparator)) ++first_separator;
  std::size_t extension = n;
  while (extension > name && !glyph_is(extension - 1, [](wchar_t c) { return c == L'.'; })) {
    --extension;
  }
  if (extension > name) --extension;  // From the dot on.
  if (extension == name) extension = n;

  std::size_t same_start = 0, same_end = 0;
  bool any_other = false;
  for (const std::wstring& other : others) {
    if (other == path) continue;
    const Glyphs other_glyphs(other);
    same_start = std::max(same_start, CommonStart(path, glyphs, other, other_glyphs));
    same_end = std::max(same_end, CommonEnd(path, glyphs, other, other_glyphs));
    any_other = true;
  }
  std::size_t tell_from = std::min(same_start, n - std::min(same_end, n));
  std::size_t tell_to = std::max(same_start, n - std::min(same_end, n));
  tell_from = std::min(tell_from, n - 1);
  tell_to = std::min(std::max(tell_to, tell_from + 1), n);

  std::vector<bool> keep(n, false);
  // Keeps each character `next` gives in turn while they fit, up to the first that does not.
  auto keep_while_fits = [&](auto next) {
    for (std::size_t g; next(&g);) {
      if (keep[g]) continue;
      keep[g] = true;
      if (KeptColumns(glyphs, keep) > columns) {
        keep[g] = false;
        return;
      }
    }
  };
  auto range = [](std::size_t from, std::size_t to, bool backwards) {
    return [=, i = std::size_t{0}](std::size_t* g) mutable {
      if (from + i >= to) return false;
      *g = backwards ? to - 1 - i : from + i;
      ++i;
      return true;
    };
  };
  if (any_other) {
    // Where it parts from the others at both ends, and no more than a third of the line of
    // what lies between: a long run they differ in would leave room for nothing else.
    int core = 0;
    keep_while_fits([&, g = tell_from](std::size_t* next) mutable {
      if (g >= tell_to || (core > 0 && core + glyphs.columns[g] > columns / 3)) return false;
      core += glyphs.columns[g];
      *next = g++;
      return true;
    });
    keep_while_fits(range(tell_to - 1, tell_to, false));
  }
  keep_while_fits(range(extension, n, true));
  if (first_separator < n) keep_while_fits(range(0, first_separator + 1, false));
  if (any_other) {
    keep_while_fits(range(tell_from - std::min<std::size_t>(tell_from, 3), tell_from, true));
    keep_while_fits(range(tell_to, std::min(n, tell_to + 3), false));
  }
  keep_while_fits(range(name, n, true));
  keep_while_fits(range(name, n, false));
  // The folders from both ends, one character from each in turn, up to where one no longer
  // fits.
  std::size_t left = 0, right = name;
  while (left < right) {
    while (left < right && keep[left]) ++left;
    while (right > left && keep[right - 1]) --right;
    if (left >= right) break;
    keep[left] = true;
    if (KeptColumns(glyphs, keep) > columns) {
      keep[left] = false;
      break;
    }
    if (left + 1 >= right) break;
    keep[right - 1] = true;
    if (KeptColumns(glyphs, keep) > columns) {
      keep[right - 1] = false;
      break;
    }
  }
  return Kept(path, glyphs, keep);
}

// `paths` each in at most `columns` columns: those too long shortened by ShortenPath, and
// never two alike where the paths are not. Where two would still read the same (their
// paths alike at both ends, farther than the line reaches), the later one takes the first
// free one of its shortenings to its start and its end alone, the "…" one character farther
// on each time from after the first folder: more of them than there are lines, so one is
// always free.
std::vector<std::wstring> ShortenPaths(const std::vector<std::wstring>& paths, int columns) {
  std::vector<std::wstring> shown(paths.size());
  std::vector<std::wstring> taken;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (TextColumns(paths[i]) <= columns) {
      shown[i] = paths[i];
      taken.push_back(paths[i]);
    }
  }
  auto is_taken = [&](const std::wstring& line) {
    return std::find(taken.begin(), taken.end(), line) != taken.end();
  };
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (TextColumns(paths[i]) <= columns) continue;
    const auto same = std::find(paths.begin(), paths.begin() + i, paths[i]);
    if (same != paths.begin() + i) {
      shown[i] = shown[same - paths.begin()];
      continue;
    }
    std::wstring line = ShortenPath(paths[i], paths, columns);
    const Glyphs glyphs(paths[i]);
    // From just after the first folder on, so that the line still starts as the path does.
    std::size_t first_folder = 0;
    while (first_folder + 1 < glyphs.size() && !IsSeparator(paths[i][glyphs.at[first_folder]])) {
      ++first_folder;
    }
    for (std::size_t k = 1; is_taken(line) && k < glyphs.size(); ++k) {
      const std::size_t head = (first_folder + k) % glyphs.size();
      if (head == 0) continue;
      std::vector<bool> keep(glyphs.size(), false);
      for (std::size_t g = 0; g < head; ++g) keep[g] = true;
      if (KeptColumns(glyphs, keep) > columns) continue;
      for (std::size_t g = glyphs.size(); g > head + 1; --g) {
        keep[g - 1] = true;
        if (KeptColumns(glyphs, keep) > columns) {
          keep[g - 1] = false;
          break;
        }
      }
      line = Kept(paths[i], glyphs, keep);
    }
    shown[i] = line;
    taken.push_back(line);
  }
  return shown;
}

Words ReasonOf(const ScanProblem& problem) {
  switch (problem.reason) {
    case ScanReason::kAccepted:
    case ScanReason::kNotCandidate:
      break;  // Never a problem: neither is reported.
    case ScanReason::kNoHeader:
      return Words::kReasonNoHeader;
    case ScanReason::kPlural:
      return Words::kReasonPlural;
    case ScanReason::kNoVersionLine:
      return Words::kReasonNoVersionLine;
    case ScanReason::kCrOnlyLineEnds:
      return Words::kReasonCrOnlyLineEnds;
    case ScanReason::kWrongEncoding:
      // The scan tells UTF-8 and UTF-16 apart, and no other encoding.
      return problem.encoding == TextEncoding::kUtf16 ? Words::kReasonUtf16 : Words::kReasonUtf8;
    case ScanReason::kLineTooLong:
      return Words::kReasonLineTooLong;
    case ScanReason::kUnreadable:
      return problem.error == ErrorKind::kInUse ? Words::kReasonInUse : Words::kReasonUnreadable;
    case ScanReason::kNotRegularFile:
      return Words::kReasonNotRegularFile;
    case ScanReason::kNameNotRepresentable:
      switch (problem.name) {
        case NameVerdict::kNotRepresentable:
          return Words::kReasonNameCodePage;
        case NameVerdict::kForbiddenCharacter:
          return Words::kReasonNameForbidden;
        case NameVerdict::kReservedDeviceName:
          return Words::kReasonNameDevice;
        case NameVerdict::kTrailingDotOrSpace:
          return Words::kReasonNameTrailing;
        case NameVerdict::kOk:
          break;
      }
      return Words::kReasonName;
    case ScanReason::kFolderLoop:
      return Words::kReasonFolderLoop;
    case ScanReason::kFolderUnlistable:
      return Words::kReasonFolderUnlistable;
    case ScanReason::kPathTooLong:
      return Words::kReasonPathTooLong;
  }
  // A reason this text does not know yet.
  return Words::kReasonUnknown;
}

// The path as the player finds it from the program's own folder, where that is its start.
std::wstring ShownPath(const std::string& path, const std::string& folder, TextFromBytes text) {
  if (!folder.empty() && path.size() > folder.size() &&
      path.compare(0, folder.size(), folder) == 0) {
    return text(path.substr(folder.size()));
  }
  return text(path);
}

// The paths of the problems shown, each on one line indented under its reason, shortened
// where it is too long so that the lines still tell the files apart.
std::vector<std::wstring> ProblemLines(const std::vector<ScanProblem>& problems,
                                       const std::vector<std::size_t>& shown,
                                       const std::string& folder, TextFromBytes text, Face face) {
  const std::wstring indent(WordsOf(Words::kPathIndent, face));
  std::vector<std::wstring> paths;
  for (std::size_t i : shown) {
    const ScanProblem& problem = problems[i];
    // A name the native bytes could not carry as the system spells it, or names that differ
    // only in such characters would all read alike.
    paths.push_back(problem.shown_name.empty()
                        ? ShownPath(problem.path, folder, text)
                        : ShownPath(problem.path.substr(0, problem.name_start), folder, text) +
                              WideFromUtf8(problem.shown_name));
  }
  std::vector<std::wstring> lines = ShortenPaths(paths, kMessageLineColumns - TextColumns(indent));
  for (std::wstring& line : lines) line.insert(0, indent);
  return lines;
}

bool HasHighByte(const std::string& bytes) {
  return std::any_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; });
}

// Why a file operation failed. The system's own reason is taken where it is in the system's
// language and the face is Japanese (a Japanese system says it in Japanese); this program's
// own reasons and a system's English ones give way to words of the kind, and so does every
// reason of the system for the English face, whose system may speak a third language.
std::wstring ReasonWords(const Status& status, TextFromBytes text, Face face) {
  switch (status.kind()) {
    case ErrorKind::kReadOnly:
      return Say(Words::kWhyReadOnly, face);
    case ErrorKind::kInUse:
      return Say(Words::kWhyInUse, face);
    case ErrorKind::kNotAFolder:
      return Say(Words::kWhyNotAFolder, face);
    default:
      break;
  }
  if (face == Face::kJapanese && HasHighByte(status.reason())) return text(status.reason());
  switch (status.kind()) {
    case ErrorKind::kNotFound:
      return Say(Words::kWhyNotFound, face);
    case ErrorKind::kAlreadyExists:
      return Say(Words::kWhyAlreadyExists, face);
    case ErrorKind::kAccessDenied:
      return Say(Words::kWhyAccessDenied, face);
    case ErrorKind::kDiskFull:
      return Say(Words::kWhyDiskFull, face);
    case ErrorKind::kInvalidArgument:
      return Say(Words::kWhyInvalidName, face);
    default:
      return Say(Words::kWhyFailed, face);
  }
}

// What the player can do about a failure of this kind; empty when there is nothing.
std::wstring Remedy(ErrorKind kind, Face face) {
  switch (kind) {
    case ErrorKind::kReadOnly:
      return Say(Words::kDoReadOnly, face);
    case ErrorKind::kInUse:
      return Say(Words::kDoInUse, face);
    case ErrorKind::kAccessDenied:
      // The system does not say why: these are the causes a player can look for.
      return Say(Words::kDoAccessDenied, face);
    case ErrorKind::kDiskFull:
      return Say(Words::kDoDiskFull, face);
    case ErrorKind::kNotAFolder:
      // The start makes the folder once the name is free.
      return Say(Words::kDoNotAFolder, face);
    default:
      return L"";
  }
}

// A failure on a file as the player reads it: which file (`label`, a line with the path's
// slot), why, and what to do.
std::wstring Explain(const Status& status, Words label, TextFromBytes text, Face face) {
  std::wstring out;
  if (!status.path().empty()) out += Say(label, face, {text(status.path())});
  out += Say(Words::kWhyLine, face, {ReasonWords(status, text, face)});
  return out + Remedy(status.kind(), face);
}

// A start that could not be made at all: why, and what to do.
std::wstring DescribeRefusal(const StartReport& report, TextFromBytes text, Face face) {
  std::wstring out = Say(Words::kRefusalHead, face);
  switch (report.outcome) {
    case StartOutcome::kNotSpellable:
      return out + Say(Words::kRefusalNotSpellable, face);
    case StartOutcome::kFolderTooLong:
      return out + Say(Words::kRefusalFolderTooLong, face,
                       {text(report.full_program_folder), std::to_wstring(report.folder_bytes),
                        std::to_wstring(report.folder_room)});
    default:
      return out +
             Say(Words::kRefusalFolderUnknown, face, {ReasonWords(report.refusal, text, face)});
  }
}

// What the player can do about a kind of problem the scan met, in the order the message tells
// them: each kind has one, told once however many files it holds.
enum class Fix {
  kNone,  // A reason the dialog does not know: the companion's check tells more.
  kSaveShiftJis,
  kVersionLine,
  kCrLf,
  kCloseProgram,
  kRenameCodePage,
  kRenameForbidden,
  kRenameDevice,
  kRenameTrailing,
  kRename,
  kCheckReading,
  kNotAFile,
  kSplitLines,
  kRemoveLoop,
  kCheckFolder,
  kShortenPath,
  kCount,
};

Fix FixFor(const ScanProblem& problem) {
  switch (problem.reason) {
    case ScanReason::kAccepted:
    case ScanReason::kNotCandidate:
    case ScanReason::kNoHeader:
    case ScanReason::kPlural:
      break;  // No script of the engine, and never told by the dialog.
    case ScanReason::kWrongEncoding:
      return Fix::kSaveShiftJis;
    case ScanReason::kNoVersionLine:
      return Fix::kVersionLine;
    case ScanReason::kCrOnlyLineEnds:
      return Fix::kCrLf;
    case ScanReason::kUnreadable:
      return problem.error == ErrorKind::kInUse ? Fix::kCloseProgram : Fix::kCheckReading;
    case ScanReason::kNotRegularFile:
      return Fix::kNotAFile;
    case ScanReason::kLineTooLong:
      return Fix::kSplitLines;
    case ScanReason::kNameNotRepresentable:
      switch (problem.name) {
        case NameVerdict::kNotRepresentable:
          return Fix::kRenameCodePage;
        case NameVerdict::kForbiddenCharacter:
          return Fix::kRenameForbidden;
        case NameVerdict::kReservedDeviceName:
          return Fix::kRenameDevice;
        case NameVerdict::kTrailingDotOrSpace:
          return Fix::kRenameTrailing;
        case NameVerdict::kOk:
          break;
      }
      return Fix::kRename;
    case ScanReason::kFolderLoop:
      return Fix::kRemoveLoop;
    case ScanReason::kFolderUnlistable:
      return Fix::kCheckFolder;
    case ScanReason::kPathTooLong:
      return Fix::kShortenPath;
  }
  return Fix::kNone;
}

std::wstring FixWords(Fix fix, Face face) {
  switch (fix) {
    case Fix::kSaveShiftJis:
      return Say(Words::kFixSaveShiftJis, face);
    case Fix::kVersionLine:
      return Say(Words::kFixVersionLine, face);
    case Fix::kCrLf:
      return Say(Words::kFixCrLf, face);
    case Fix::kCloseProgram:
      return Say(Words::kFixCloseProgram, face);
    case Fix::kRenameCodePage:
      return Say(Words::kFixRenameCodePage, face);
    case Fix::kRenameForbidden:
      return Say(Words::kFixRenameForbidden, face);
    case Fix::kRenameDevice:
      return Say(Words::kFixRenameDevice, face);
    case Fix::kRenameTrailing:
      return Say(Words::kFixRenameTrailing, face);
    case Fix::kRename:
      return Say(Words::kFixRename, face);
    case Fix::kCheckReading:
      return Say(Words::kFixCheckReading, face);
    case Fix::kNotAFile:
      return Say(Words::kFixNotAFile, face);
    case Fix::kSplitLines:
      return Say(Words::kFixSplitLines, face, {std::to_wstring(LineReader::kMaxLineBytes)});
    case Fix::kRemoveLoop:
      return Say(Words::kFixRemoveLoop, face);
    case Fix::kCheckFolder:
      return Say(Words::kFixCheckFolder, face);
    case Fix::kShortenPath:
      return Say(Words::kFixShortenPath, face);
    case Fix::kNone:
    case Fix::kCount:
      break;
  }
  return L"";
}

// The problems of one kind, as the message groups them: under the words of their reason, in
// the order the walk met them.
struct Kind {
  std::wstring reason;
  Fix fix = Fix::kNone;
  std::vector<std::size_t> members;
};

std::vector<Kind> KindsOf(const std::vector<ScanProblem>& problems, Face face) {
  std::vector<Kind> kinds;
  for (std::size_t i = 0; i < problems.size(); ++i) {
    std::wstring reason = Say(ReasonOf(problems[i]), face);
    auto kind =
        std::find_if(kinds.begin(), kinds.end(), [&](const Kind& k) { return k.reason == reason; });
    if (kind == kinds.end()) {
      kinds.push_back({std::move(reason), FixFor(problems[i]), {}});
      kind = kinds.end() - 1;
    }
    kind->members.push_back(i);
  }
  return kinds;
}

// What to do, once for each kind the player can put right among those `told` marks.
std::wstring FixesOf(const std::vector<Kind>& kinds, const std::vector<bool>& told, Face face) {
  std::vector<bool> needed(static_cast<std::size_t>(Fix::kCount), false);
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    if (told[k]) needed[static_cast<std::size_t>(kinds[k].fix)] = true;
  }
  std::wstring out;
  for (std::size_t fix = 1; fix < needed.size(); ++fix) {
    if (needed[fix]) out += FixWords(static_cast<Fix>(fix), face);
  }
  return out;
}

// The first problems the walk met, each under its reason, the reasons in the order they
// first came, and what to do about every kind, the hidden ones included.
std::wstring ListedInFull(const std::vector<ScanProblem>& problems, const std::vector<Kind>& kinds,
                          const std::string& folder, TextFromBytes text, Face face) {
  std::wstring out = Say(Words::kProblemsHead, face);
  std::vector<std::size_t> first(std::min(problems.size(), kMaxProblemsShown));
  for (std::size_t i = 0; i < first.size(); ++i) first[i] = i;
  const std::vector<std::wstring> lines = ProblemLines(problems, first, folder, text, face);
  for (const Kind& kind : kinds) {
    if (kind.members.front() >= first.size()) continue;
    out += Say(Words::kKindHead, face, {kind.reason});
    for (std::size_t i : kind.members) {
      if (i < first.size()) out += lines[i] + L"\n";
    }
  }
  if (problems.size() > kMaxProblemsShown) {
    out += Say(Words::kMoreProblems, face, {std::to_wstring(problems.size() - kMaxProblemsShown)});
  }
  return out + FixesOf(kinds, std::vector<bool>(kinds.size(), true), face) +
         Say(Words::kWholeList, face);
}

// The kinds `in_full` marks each under its reason with its first `per_kind` paths and what to
// do about it; every other kind by its reason and count, or, `collapsed`, all of them in one
// line.
std::wstring Summarised(const std::vector<ScanProblem>& problems, const std::vector<Kind>& kinds,
                        const std::vector<bool>& in_full, std::size_t per_kind, bool collapsed,
                        const std::string& folder, TextFromBytes text, Face face) {
  std::vector<std::size_t> shown;
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    if (!in_full[k]) continue;
    const std::vector<std::size_t>& members = kinds[k].members;
    shown.insert(shown.end(), members.begin(),
                 members.begin() + static_cast<std::ptrdiff_t>(std::min(per_kind, members.size())));
  }
  const std::vector<std::wstring> lines = ProblemLines(problems, shown, folder, text, face);
  std::wstring out = Say(Words::kProblemsHead, face);
  std::size_t line = 0;
  std::size_t rest_kinds = 0, rest_problems = 0;
  std::wstring rest;
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    const Kind& kind = kinds[k];
    if (!in_full[k]) {
      ++rest_kinds;
      rest_problems += kind.members.size();
      const std::wstring count = std::to_wstring(kind.members.size());
      const std::wstring one_line = Say(Words::kKindCount, face, {kind.reason, count});
      // A long reason and its count would not fit one line: the count goes under it.
      rest += TextColumns(one_line) - 1 <= kMessageLineColumns
                  ? one_line
                  : Say(Words::kKindCountBelow, face, {kind.reason, count});
      continue;
    }
    out += Say(Words::kKindHead, face, {kind.reason});
    const std::size_t listed = std::min(per_kind, kind.members.size());
    for (std::size_t i = 0; i < listed; ++i) out += lines[line++] + L"\n";
    if (kind.members.size() > listed) {
      out += Say(Words::kMoreOfKind, face, {std::to_wstring(kind.members.size() - listed)});
    }
  }
  if (rest_kinds > 0) {
    out += collapsed ? Say(Words::kOtherKindsInOneLine, face,
                           {std::to_wstring(rest_kinds), std::to_wstring(rest_problems)})
                     : Say(Words::kOtherKindsHead, face) + rest;
  }
  return out + FixesOf(kinds, in_full, face) + Say(Words::kWholeList, face);
}

std::wstring DescribeProblems(const std::vector<ScanProblem>& problems, const std::string& folder,
                              TextFromBytes text, MessageRoom room, Face face) {
  const std::vector<Kind> kinds = KindsOf(problems, face);
  std::wstring full = ListedInFull(problems, kinds, folder, text, face);
  if (MessageLines(full, room.columns) <= room.lines) return full;
  // Too long for the screen: the kinds told in full are the most important that fit, in the
  // order of what to do about them (the scripts saved wrongly first, a reason of no known fix
  // last), each with its first three paths, or failing that its first; the others by kind and
  // count, or failing that all in one line.
  auto rank = [&](std::size_t k) {
    return kinds[k].fix == Fix::kNone ? Fix::kCount : kinds[k].fix;
  };
  std::vector<std::size_t> order(kinds.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return rank(a) < rank(b); });
  for (std::size_t per_kind : {std::size_t{3}, std::size_t{1}}) {
    for (bool collapsed : {false, true}) {
      std::vector<bool> in_full(kinds.size(), false);
      bool any = false;
      // A kind left by its count leaves the less important ones so too.
      for (std::size_t k : order) {
        in_full[k] = true;
        if (MessageLines(
                Summarised(problems, kinds, in_full, per_kind, collapsed, folder, text, face),
                room.columns) > room.lines) {
          in_full[k] = false;
          break;
        }
        any = true;
      }
      if (any) return Summarised(problems, kinds, in_full, per_kind, collapsed, folder, text, face);
    }
  }
  return Summarised(problems, kinds, std::vector<bool>(kinds.size(), false), 1, true, folder, text,
                    face);
}

// Rovanta.ini's filters left no script to draw: which of them, and how few they left.
std::wstring DescribeEmptyPool(const StartReport& report, Face face) {
  const bool only = !report.settings.only.empty(), exclude = !report.settings.exclude.empty();
  const std::wstring names = Say(only && exclude ? Words::kFilterBoth
                                 : only          ? Words::kFilterOnly
                                                 : Words::kFilterExclude,
                                 face);
  return Say(Words::kEmptyPool, face,
             {names, std::to_wstring(report.catalogue_size), std::to_wstring(report.pool.size())});
}

}  // namespace

std::wstring DescribeReason(const Status& failure, TextFromBytes text, Face face) {
  return ReasonWords(failure, text, face);
}

int TextColumns(const std::wstring& text) {
  int columns = 0;
  for (wchar_t ch : text) columns += Columns(ch);
  return columns;
}

int MessageLines(const std::wstring& text, int columns) {
  int lines = 0;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(L'\n', start);
    const int width = TextColumns(
        text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
    lines += std::max(1, (width + columns - 1) / columns);
    if (end == std::wstring::npos) return lines;
    start = end + 1;
  }
}

std::wstring DescribeCreated(Face face) { return Say(Words::kCreated, face); }

std::wstring DescribeStartProblems(const StartReport& report, TextFromBytes text, MessageRoom room,
                                   Face face) {
  std::vector<std::wstring> parts;
  switch (report.outcome) {
    case StartOutcome::kStarted:
      break;
    case StartOutcome::kProgramFolderUnknown:
    case StartOutcome::kNotSpellable:
    case StartOutcome::kFolderTooLong:
      parts.push_back(DescribeRefusal(report, text, face));
      break;
    case StartOutcome::kNoScriptFolder:
      parts.push_back(Say(Words::kNoScriptFolder, face, {text(report.program_folder)}));
      break;
  }
  const Status& output = report.output_folder_error;
  // Without a script folder the output folder below it cannot be made: that is told above.
  if (!output.ok() &&
      !(report.outcome == StartOutcome::kNoScriptFolder && output.kind() == ErrorKind::kNotFound)) {
    parts.push_back(Say(Words::kOutputFolderFailed, face) +
                    Explain(output, Words::kFolderLine, text, face));
  }
  if (!report.list_file_error.ok()) {
    parts.push_back(Say(Words::kListFileFailed, face) +
                    Explain(report.list_file_error, Words::kFileLine, text, face));
  }
  if (report.outcome == StartOutcome::kStarted && report.catalogue_size == 0) {
    parts.push_back(
        Say(Words::kEmptyCatalogue, face, {std::to_wstring(report.scan.candidates_seen)}));
  }
  // Without filters the pool is the whole catalogue, and an empty one is told above.
  const DrawSettings& settings = report.settings;
  if (report.outcome == StartOutcome::kStarted && report.catalogue_size > 0 &&
      report.pool.empty() && !(settings.only.empty() && settings.exclude.empty())) {
    parts.push_back(DescribeEmptyPool(report, face));
  }
  std::wstring out;
  for (const std::wstring& part : parts) out += (out.empty() ? L"" : L"\n") + part;
  if (!report.scan.problems.empty()) {
    // The parts above are few lines each; the problems, however many, take what is left.
    if (!out.empty()) out += L"\n";
    MessageRoom left = room;
    if (!out.empty()) left.lines -= MessageLines(out, room.columns) - 1;
    out += DescribeProblems(report.scan.problems, report.program_folder, text, left, face);
  }
  return out;
}

std::wstring DescribePressFailure(const PressResult& press, int count, TextFromBytes text,
                                  Face face) {
  const Status& status = press.status;
  if (press.outcome == PressOutcome::kNoFreeName) {
    return Say(Words::kNoFreeName, face, {std::to_wstring(count), text(status.path())});
  }
  const bool folder = status.kind() == ErrorKind::kNotAFolder;
  std::wstring out = Say(Words::kPressFailed, face) +
                     Explain(status, folder ? Words::kFolderLine : Words::kFileLine, text, face);
  out.pop_back();  // The box adds no line after the last.
  return out;
}

std::wstring DescribeInvalidCount(int max_count, Face face) {
  return Say(Words::kInvalidCount, face, {std::to_wstring(max_count)});
}

std::wstring DescribeStartProgress(std::size_t files, std::size_t scripts, Face face) {
  return Say(Words::kStartProgress, face, {std::to_wstring(files), std::to_wstring(scripts)});
}

}  // namespace rovanta
