#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace rovanta {

/// The line that the bytes before a line feed make: without a carriage return right before
/// the line feed, which is part of the line end. Any other carriage return is a byte of the
/// line, so lines that end in CR alone stay one line.
inline std::string_view LineBeforeLineFeed(std::string_view bytes) {
  return bytes.ends_with('\r') ? bytes.substr(0, bytes.size() - 1) : bytes;
}

/// Reads a file line by line as a text-mode file delivers it: the bytes up to a line feed,
/// without the line feed and without a carriage return right before it. A last line without
/// a line feed is a line too.
///
/// A line may be at most `kMaxLineBytes` bytes long (line end excluded). A longer line is not
/// read into memory: the reader stops there and reports kLineTooLong, so one huge file costs
/// no more than that bound. The buffer is kept between files; reading the first lines of
/// many files allocates nothing once it has grown.
class LineReader {
 public:
  static constexpr std::size_t kMaxLineBytes = 64 * 1024;

  enum class Result { kLine, kEnd, kLineTooLong, kError };

  /// Starts on a new file; forgets anything left of the previous one.
  void Reset(FileReader* file);

  /// Reads the next line into `*line`, which stays valid until the next call.
  Result Next(std::string_view* line);

  /// The read failure, after kError.
  const Status& error() const { return error_; }

  /// After kLineTooLong, the first kMaxLineBytes + 1 bytes of that line: as many as are read
  /// of it however the reads fall. Valid until the next call.
  std::string_view LongLineStart() const {
    return std::string_view(storage_.data() + offset_ + begin_,
                            std::min(end_ - begin_, kMaxLineBytes + 1));
  }

 private:
  // Small first reads: the lines that decide a script usually sit in its first few hundred
  // bytes, and reading more of a file than that is wasted work.
  static constexpr std::size_t kFirstReadBytes = 4096;

  bool Fill();
  /// Makes the buffer `size` bytes long, keeping the bytes read so far.
  void Resize(std::size_t size);

  char* buffer() { return storage_.data() + offset_; }

  FileReader* file_ = nullptr;
  std::string storage_;     // Holds the buffer, a little more than it to align it.
  std::size_t offset_ = 0;  // Of the buffer in storage_, where a 64-byte boundary is.
  std::size_t size_ = 0;    // Of the buffer.
  std::size_t begin_ = 0;   // Start of the unread bytes in the buffer.
  std::size_t end_ = 0;     // End of the bytes read into the buffer.
  bool at_end_ = false;
  Status error_;
};

/// Which bytes end a line of bytes in memory.
enum class LineEnds : std::uint8_t {
  /// LF or CR LF, by LineReader's rule, which is the engine's: any other CR is a byte of its
  /// line, so lines that end in CR alone stay one line.
  kLineFeed,
  /// LF, CR LF or CR alone, as editors save a settings file. A CR is never a byte of a
  /// character, in code page 932 nor in UTF-8, so ending a line at one splits none.
  kAnyBreak,
};

/// The lines of bytes already in memory, each without its line end; a last line without one
/// is a line too, taken as it is. No bound on a line's length.
class ByteLines {
 public:
  /// `cut` tells that `bytes` is only the front of the file: then a last line without a line
  /// end is not whole, and is not given.
  explicit ByteLines(std::string_view bytes, bool cut = false, LineEnds ends = LineEnds::kLineFeed)
      : bytes_(bytes), cut_(cut), ends_(ends) {}
  ByteLines(std::string_view bytes, LineEnds ends) : ByteLines(bytes, false, ends) {}

  /// The next line, a view into the bytes; false when there is none.
  bool Next(std::string_view* line);

  /// Offset in the bytes of a view Next gave.
  std::size_t OffsetOf(std::string_view line) const {
    return static_cast<std::size_t>(line.data() - bytes_.data());
  }

 private:
  std::string_view bytes_;
  bool cut_;
  LineEnds ends_;
  std::size_t at_ = 0;
};

}  // namespace rovanta
