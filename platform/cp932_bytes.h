#pragma once

namespace rovanta {

// The one rule of which bytes pair up in code page 932, below everything that reads such text:
// the lead-byte table of platform/multibyte.h is built from it, and platform/cp932_text.h
// reads scripts with that table.
//
// Lead bytes are 81-9F and E0-FC, the ones Windows itself pairs in code page 932; a trail
// byte is 40-7E or 80-FC. FD, FE and FF are no lead bytes: like 80 and A0 they are single
// bytes that start no character, so they never swallow the byte after them, and text that
// holds one is no Shift-JIS.

/// Whether `byte` starts a double-byte character in code page 932.
inline bool IsLeadByte932(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

/// Whether `byte` may follow a lead byte in code page 932.
inline bool IsTrailByte932(unsigned char byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

}  // namespace rovanta
