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
  /// A name holds a character that code page 932, the engine's, cannot spell.
  kNotRepresentable,
  /// An entry that is not a folder stands where a folder must be.
  kNotAFolder,
  /// What was to be read as a file is none: a FIFO, socket or device (on Windows, a name that
  /// opens one too), or a folder. Told apart so that every build says the same of a FIFO,
  /// whether its listing or only its opening shows it.
  kNotRegularFile,
  kOther,
};

/// The one result convention of the platform layer and the core: a kind to branch on and a
/// message for people. A failure of an operation on a file keeps what it is made of, the
/// operation, the file and the reason, and words its message from them when asked, so that
/// the message and the path can never name two files.
class Status {
 public:
  Status() = default;
  /// A failure about no file in particular: `message` is the whole of what it says.
  Status(ErrorKind kind, std::string message) : kind_(kind), reason_(std::move(message)) {}
  /// A failure of an operation on a file: the message reads "cannot <what> <path>: <reason>".
  Status(ErrorKind kind, std::string_view what, std::string path, std::string reason)
      : kind_(kind), what_(what), path_(std::move(path)), reason_(std::move(reason)) {}

  static Status Ok() { return Status(); }

  bool ok() const { return kind_ == ErrorKind::kNone; }
  ErrorKind kind() const { return kind_; }
  /// For people: "cannot <what> <path>: <reason>", or the whole message of a failure about
  /// no file; empty when all went well.
  std::string message() const {
    if (what_.empty()) return reason_;
    return "cannot " + what_ + " " + path_ + ": " + reason_;
  }
  /// The file a failure is about; empty when it is about none.
  const std::string& path() const { return path_; }
  /// Why the operation failed, as the system says it; for a failure about no file, its
  /// whole message.
  const std::string& reason() const { return reason_; }

  /// The same failure told about `path` where it is about `instead_of` (a temporary file).
  Status ForPath(const std::string& instead_of, const std::string& path) const {
    Status moved = *this;
    if (moved.path_ == instead_of) moved.path_ = path;
    return moved;
  }

 private:
  ErrorKind kind_ = ErrorKind::kNone;
  std::string what_;
  std::string path_;
  std::string reason_;
};

}  // namespace rovanta
