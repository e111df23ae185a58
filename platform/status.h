#pragma once

#include <string>
#include <utility>

namespace rovanta {

/// What went wrong, in the terms the callers branch on. Every backend maps its own error
/// codes onto these, so "not found" means the same on every platform.
enum class ErrorKind {
  kNone,
  kNotFound,
  kAlreadyExists,
  kAccessDenied,
  kDiskFull,
  kInvalidArgument,
  kOther,
};

/// The one result convention of the platform layer and the core: a kind to branch on and a
/// message for people, shaped "what(path): reason".
class Status {
 public:
  Status() = default;
  Status(ErrorKind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

  static Status Ok() { return Status(); }

  bool ok() const { return kind_ == ErrorKind::kNone; }
  ErrorKind kind() const { return kind_; }
  const std::string& message() const { return message_; }

 private:
  ErrorKind kind_ = ErrorKind::kNone;
  std::string message_;
};

}  // namespace rovanta
