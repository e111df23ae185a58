#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace rovanta {

/// The language the dialog speaks in.
enum class Face { kJapanese, kEnglish };

/// Every sentence the dialog's messages are made of, each a whole sentence (or a reason, a
/// label) in both languages, its slots written {0}, {1}, … so that no language has to be put
/// together from another's fragments.
enum class Words {
  kReasonNoHeader,
  kReasonPlural,
  kReasonNoVersionLine,
  kReasonCrOnlyLineEnds,
  kReasonUtf16,
  kReasonUtf8,
  kReasonLineTooLong,
  kReasonInUse,
  kReasonUnreadable,
  kReasonNotRegularFile,
  kReasonNameCodePage,
  kReasonNameForbidden,
  kReasonNameDevice,
  kReasonNameTrailing,
  kReasonName,
  kReasonFolderLoop,
  kReasonFolderUnlistable,
  kReasonPathTooLong,
  kReasonUnknown,
  kWhyReadOnly,
  kWhyInUse,
  kWhyNotAFolder,
  kWhyNotFound,
  kWhyAlreadyExists,
  kWhyAccessDenied,
  kWhyDiskFull,
  kWhyInvalidName,
  kWhyFailed,
  kDoReadOnly,
  kDoInUse,
  kDoAccessDenied,
  kDoDiskFull,
  kDoNotAFolder,
  kFolderLine,
  kFileLine,
  kWhyLine,
  kRefusalHead,
  kRefusalNotSpellable,
  kRefusalFolderTooLong,
  kRefusalFolderUnknown,
  kFixSaveShiftJis,
  kFixVersionLine,
  kFixCrLf,
  kFixCloseProgram,
  kFixRenameCodePage,
  kFixRenameForbidden,
  kFixRenameDevice,
  kFixRenameTrailing,
  kFixRename,
  kFixCheckReading,
  kFixNotAFile,
  kFixSplitLines,
  kFixRemoveLoop,
  kFixCheckFolder,
  kFixShortenPath,
  kProblemsHead,
  kWholeList,
  kKindHead,
  kPathIndent,
  kMoreProblems,
  kMoreOfKind,
  kKindCount,
  kKindCountBelow,
  kOtherKindsInOneLine,
  kOtherKindsHead,
  kFilterOnly,
  kFilterExclude,
  kFilterBoth,
  kEmptyPool,
  kNoScriptFolder,
  kOutputFolderFailed,
  kListFileFailed,
  kEmptyCatalogue,
  kCreated,
  kNoFreeName,
  kPressFailed,
  kInvalidCount,
  kStartProgress,
  kSettingUnknownKey,
  kSettingBadValue,
  kSettingNotASetting,
  kSettingBadSection,
  kSettingPatternNotRepresentable,
  kSettingsUtf16,
  kSettingsUnreadable,
  kSettingsTooLarge,
  kSettingsIgnoredHead,
  kSettingsKeptHead,
  kCannotGoOn,
  kCannotGoOnAtAll,
  kCount,
};

/// The words of `key` in `face`, as written in the table.
std::wstring_view WordsOf(Words key, Face face);

/// The words of `key` in `face` with each slot {n} replaced by `slots`' n-th text.
std::wstring Say(Words key, Face face, std::initializer_list<std::wstring_view> slots = {});

}  // namespace rovanta
