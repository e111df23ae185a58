#include "platform/line_reader.h"

#include <algorithm>
#include <cstring>

namespace rovanta {

namespace {

// Room for a longest line and its CR LF: a full buffer without a line feed in it holds a line
// that is longer than allowed.
constexpr std::size_t kBufferCap = LineReader::kMaxLineBytes + 2;

}  // namespace

void LineReader::Reset(FileReader* file) {
  file_ = file;
  begin_ = end_ = 0;
  at_end_ = false;
  error_ = Status::Ok();
}

bool LineReader::Fill() {
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (buffer_.size() < kFirstReadBytes) buffer_.resize(kFirstReadBytes);
  if (end_ == buffer_.size()) {
    if (buffer_.size() >= kBufferCap) return false;
    buffer_.resize(std::min(buffer_.size() * 2, kBufferCap));
  }
  std::size_t got = 0;
  error_ = file_->Read(buffer_.data() + end_, buffer_.size() - end_, &got);
  if (!error_.ok()) return false;
  if (got == 0) at_end_ = true;
  end_ += got;
  return true;
}

LineReader::Result LineReader::Next(std::string_view* line) {
  std::size_t scanned = begin_;  // Bytes already known to hold no line feed.
  for (;;) {
    const char* data = buffer_.data();
    const void* lf = scanned < end_ ? std::memchr(data + scanned, '\n', end_ - scanned) : nullptr;
    if (lf != nullptr) {
      const std::size_t pos = static_cast<const char*>(lf) - data;
      std::size_t stop = pos;
      if (stop > begin_ && data[stop - 1] == '\r') --stop;
      if (stop - begin_ > kMaxLineBytes) return Result::kLineTooLong;
      *line = std::string_view(data + begin_, stop - begin_);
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

}  // namespace rovanta
