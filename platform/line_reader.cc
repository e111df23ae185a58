#include "platform/line_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace rovanta {

namespace {

// Room for a longest line and its CR LF: a full buffer without a line feed in it holds a line
// that is longer than allowed.
constexpr std::size_t kBufferCap = LineReader::kMaxLineBytes + 2;

// The system copies a file's bytes into a buffer that starts off a cache line at a fraction
// of its speed on some processors; reads land on a boundary, whatever the heap hands out.
constexpr std::size_t kAlignment = 64;

}  // namespace

void LineReader::Reset(FileReader* file) {
  file_ = file;
  begin_ = end_ = 0;
  at_end_ = false;
  error_ = Status::Ok();
}

void LineReader::Resize(std::size_t size) {
  std::string storage(size + kAlignment - 1, '\0');
  const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(storage.data());
  const std::size_t offset = (kAlignment - at % kAlignment) % kAlignment;
  if (end_ > 0) std::memcpy(storage.data() + offset, buffer(), end_);
  storage_.swap(storage);
  offset_ = offset;
  size_ = size;
}

bool LineReader::Fill() {
  if (begin_ > 0) {
    std::memmove(buffer(), buffer() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (size_ < kFirstReadBytes) Resize(kFirstReadBytes);
  if (end_ == size_) {
    if (size_ >= kBufferCap) return false;
    Resize(std::min(size_ * 2, kBufferCap));
  }
  std::size_t got = 0;
  error_ = file_->Read(buffer() + end_, size_ - end_, &got);
  if (!error_.ok()) return false;
  if (got == 0) at_end_ = true;
  end_ += got;
  return true;
}

LineReader::Result LineReader::Next(std::string_view* line) {
  std::size_t scanned = begin_;  // Bytes already known to hold no line feed.
  for (;;) {
    const char* data = buffer();
    const void* lf = scanned < end_ ? std::memchr(data + scanned, '\n', end_ - scanned) : nullptr;
    if (lf != nullptr) {
      const std::size_t pos = static_cast<const char*>(lf) - data;
      const std::string_view found = LineBeforeLineFeed({data + begin_, pos - begin_});
      if (found.size() > kMaxLineBytes) return Result::kLineTooLong;
      *line = found;
      begin_ = pos + 1;
      return Result::kLine;
    }
    if (at_end_) {
      if (begin_ == end_) return Result::kEnd;
      if (end_ - begin_ > kMaxLineBytes) return Result::kLineTooLong;
      *line = std::string_view(data + begin_, end_ - begin_);
      begin_ = end_;
      return Result::kLine;
    }
    const std::size_t pending = end_ - begin_;
    if (!Fill()) return error_.ok() ? Result::kLineTooLong : Result::kError;
    scanned = begin_ + pending;
  }
}

bool ByteLines::Next(std::string_view* line) {
  if (at_ >= bytes_.size()) return false;
  const bool any_break = ends_ == LineEnds::kAnyBreak;
  const std::size_t end = any_break ? bytes_.find_first_of("\r\n", at_) : bytes_.find('\n', at_);
  if (end == std::string_view::npos) {
    if (cut_) return false;
    *line = bytes_.substr(at_);
    at_ = bytes_.size();
    return true;
  }
  if (any_break) {
    *line = bytes_.substr(at_, end - at_);
    at_ = end + (bytes_.substr(end).starts_with("\r\n") ? 2 : 1);
  } else {
    *line = LineBeforeLineFeed(bytes_.substr(at_, end - at_));
    at_ = end + 1;
  }
  return true;
}

}  // namespace rovanta
