#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/process.h"

namespace rovanta {

/// A process for tests: id 4242, as the in-memory file system's temporary names have it, an
/// executable wherever the test puts it, or a failure to find it; and the same of the user's
/// cache folder, which is "/home/player/.cache/rovanta" unless the test says otherwise.
class FakeProcess final : public Process {
 public:
  explicit FakeProcess(std::string executable = "/game/Rovanta.exe")
      : executable_(std::move(executable)) {}

  void SetExecutablePath(std::string path) { executable_ = std::move(path); }
  /// Makes finding the executable's path fail so.
  void FailExecutablePath(Status failure) { failure_ = std::move(failure); }
  void SetUserCacheFolder(std::string path) { cache_folder_ = std::move(path); }
  /// Makes finding the user's cache folder fail so.
  void FailUserCacheFolder(Status failure) { cache_failure_ = std::move(failure); }

  std::uint32_t Id() const override { return 4242; }
  Status ExecutablePath(std::string* path) const override {
    if (!failure_.ok()) return failure_;
    *path = executable_;
    return Status::Ok();
  }
  Status UserCacheFolder(std::string* path) const override {
    if (!cache_failure_.ok()) return cache_failure_;
    *path = cache_folder_;
    return Status::Ok();
  }

 private:
  std::string executable_;
  Status failure_;
  std::string cache_folder_ = "/home/player/.cache/rovanta";
  Status cache_failure_;
};

}  // namespace rovanta
