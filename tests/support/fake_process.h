#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/process.h"

namespace rovanta {

/// A process for tests: id 4242, as the in-memory file system's temporary names have it, an
/// executable wherever the test puts it, or a failure to find it.
class FakeProcess final : public Process {
 public:
  explicit FakeProcess(std::string executable = "/game/Rovanta.exe")
      : executable_(std::move(executable)) {}

  void SetExecutablePath(std::string path) { executable_ = std::move(path); }
  /// Makes finding the executable's path fail so.
  void FailExecutablePath(Status failure) { failure_ = std::move(failure); }

  std::uint32_t Id() const override { return 4242; }
  Status ExecutablePath(std::string* path) const override {
    if (!failure_.ok()) return failure_;
    *path = executable_;
    return Status::Ok();
  }

 private:
  std::string executable_;
  Status failure_;
};

}  // namespace rovanta
