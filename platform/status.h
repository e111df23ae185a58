#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace rovanta {

/// What went wrong, in the terms the callers branch on. Every backend maps its own error
/// codes onto these, so "not found" means the same on every platform.
enum class ErrorKind {
  kNone,
  kNotFound,
  kAlreadyExists,
  kAccessDenied,
  /// The file is marked read-only (on POSIX: it has no write bit at all). Told apart from
  /// kAccessDenied and kInUse, so that the words for the player can say which.
  kReadOnly,
  /// The file is held open by another program that shares it with nobody: it is free again
  /// once that program closes it.
  kInUse,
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
  /// A failure of an operation on a file: the message reads "cannot <what> <path>: <reason>",
  /// and the path and the reason stay at hand for a caller that words it otherwise.
  Status(ErrorKind kind, std::string_view what, std::string path, std::string reason)
      : kind_(kind),
        message_("cannot " + std::string(what) + " " + path + ": " + reason),
        path_(std::move(path)),
        reason_(std::move(reason)) {}

  static Status Ok() { return Status(); }

  bool ok() const { return kind_ == ErrorKind::kNone; }
  ErrorKind kind() const { return kind_; }
  const std::string& message() const { return message_; }
  /// The file a failure is about; empty when it is about none.
  const std::string& path() const { return path_; }
  /// Why the operation failed, as the system says it; empty when there is no file.
  const std::string& reason() const { return reason_; }

  /// The same failure told about `path` instead of `instead_of` (a temporary file).
  Status ForPath(const std::string& instead_of, const std::string& path) const;

 private:
  ErrorKind kind_ = ErrorKind::kNone;
  std::string message_;
  std::string path_;
  std::string reason_;
};

inline Status Status::ForPath(const std::string& instead_of, const std::string& path) const {
  Status moved = *this;
  const std::size_t at = moved.message_.find(instead_of);
  if (at != std::string::npos) moved.message_.replace(at, instead_of.size(), path);
  if (moved.path_ == instead_of) moved.path_ = path;
  return moved;
}

}  // namespace rovanta
