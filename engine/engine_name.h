#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace rovanta {

/// Outcome of turning a native entry name into the bytes the engine reads.
enum class NameVerdict : std::uint8_t {
  kOk,
  kForbiddenCharacter,  ///< A control byte or one of \ / : * ? " < > |.
  kNotRepresentable,    ///< Not valid in the native encoding, or not kept by code page 932.
  kReservedDeviceName,  ///< CON, PRN, AUX, NUL, COM1-9, LPT1-9, CONIN$, CONOUT$: see windows_names.
  kTrailingDotOrSpace,  ///< Windows would open the name without its last dots and spaces.
};

/// The rules on whole names that hold whatever the encoding, applied after the characters'
/// own: kReservedDeviceName, kTrailingDotOrSpace or kOk. The engine could not open such a
/// name on Windows, so no build catalogues it.
NameVerdict WholeNameVerdict(std::string_view name);

/// Checks a native entry name, in `encoding`, and gives the bytes the engine reads for it
/// (code page 932). A name the engine could not open on Windows is refused whatever the
/// platform. Any thread: what is learnt to answer quicker (the characters of UTF-8 names)
/// is the asking thread's own, and allocates nothing once grown.
NameVerdict EngineName(NameEncoding encoding, std::string_view native_name,
                       std::string* engine_name);

/// EngineName for a listed entry. In kCodePage932Marked its FolderEntry::shown_name tells
/// whether a '?' is one the listing put in for a character it could not carry: without it,
/// the name is exact, and a '?' in it is one Windows forbids. A name the listing could not
/// carry is refused for a character Windows forbids in names when it holds one, as Wine shows
/// those of a Unix name (the character itself, or U+F000 plus it), and for a character code
/// page 932 cannot hold otherwise.
NameVerdict EngineEntryName(NameEncoding encoding, const FolderEntry& entry,
                            std::string* engine_name);

}  // namespace rovanta
