#pragma once

#include <cstdint>
#include <string_view>

namespace rovanta {

/// WindowsNameOrder exactly, at a fraction of its cost for the names of a usual engine
/// folder; the POSIX listing sorts by it.
bool ListingOrder(std::string_view a, std::string_view b);

/// The first eight bytes of a name, a-z folded, as one number that orders as they do under
/// FoldedBytesBefore; a shorter name is padded with zeros, which no name holds.
std::uint64_t FoldedPrefix(std::string_view name);

/// Bytes compared with a-z folded, ties broken by the raw bytes: ListingOrder for names of
/// ASCII and of characters without case, which a listing must check it was.
bool FoldedBytesBefore(std::string_view a, std::string_view b);

/// Whether two names whose FoldedPrefix values are `a` < `b` first differ, a-z folded, in two
/// ASCII bytes: then ListingOrder puts them in that order too, without a look at the names.
bool AsciiDecides(std::uint64_t a, std::uint64_t b);

}  // namespace rovanta
