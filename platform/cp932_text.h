#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/cp932_bytes.h"
#include "platform/multibyte.h"

namespace rovanta {

// Code page 932 text as the engine reads it: what scripts, history files and Rovanta.ini all
// need of their text, by the byte rule of platform/cp932_bytes.h.

/// The lead bytes that script text is read with: code page 932, the engine's, on every
/// platform and whatever code page the system has.
inline const LeadByteTable& ScriptTextLeadBytes() { return LeadByteTable::CodePage932(); }

/// Offset of the first byte of `text` that breaks code page 932 text (a lead byte without a
/// trail byte after it, or one of 80, A0, FD, FE, FF), or npos when it is all Shift-JIS.
std::size_t FindNonShiftJis(std::string_view text);

/// What the bytes of a file meant to hold code page 932 text were found to be: the one account
/// of a wrong encoding that scripts, history files and Rovanta.ini give, each in its own words.
enum class TextEncoding : std::uint8_t {
  kShiftJis,     ///< Code page 932 text, or nothing that tells otherwise.
  kUtf8,         ///< Saved as UTF-8.
  kUtf16,        ///< Saved as UTF-16, either byte order.
  kNotShiftJis,  ///< Bytes that no code page 932 text holds, with no other encoding's mark.
};

/// Whether the words for a file saved in another encoding go on to say that it is not
/// code page 932 text: where the words stand alone, unlike a script's reason among others.
enum class SayNotShiftJis : bool { kNo, kYes };

/// The words every report gives for a file in `encoding` where code page 932 text was meant:
/// "saved as UTF-8" or "saved as UTF-16", with kYes followed by ", not Shift-JIS"; "not
/// Shift-JIS text" for the rest.
const char* WrongEncodingWords(TextEncoding encoding, SayNotShiftJis say);

/// The encoding a byte order mark at the front of `bytes` tells: kUtf8 for EF BB BF, kUtf16
/// for FF FE or FE FF, else kShiftJis (code page 932 text has no mark).
TextEncoding SniffByteOrderMark(std::string_view bytes);

/// `text` without the spaces and tabs at either end. Neither byte is ever a trail byte, so
/// trimming never splits a character.
std::string_view TrimBlanks(std::string_view text);

/// Whether the last byte of code page 932 text `text` is a character of its own, not the trail
/// byte of one: a ']' or '\\' at the end may be either. False for empty text.
inline bool EndsInOwnCharacter(std::string_view text) {
  return !text.empty() && StartsCharacter(text, text.size() - 1, ScriptTextLeadBytes());
}

}  // namespace rovanta
