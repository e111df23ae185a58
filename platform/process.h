#pragma once

#include <cstdint>
#include <string>

#include "platform/status.h"

namespace rovanta {

/// What the program needs to know of the running process itself, as against its files: its
/// id, which seeds a run and tags its temporary files, and where its executable is, which
/// the program that sits in the engine folder finds that folder by.
class Process {
 public:
  virtual ~Process() = default;

  /// The id of the running process.
  virtual std::uint32_t Id() const = 0;

  /// The full native path of the running executable. A path that code page 932 cannot spell,
  /// which the engine could not open either, gives ErrorKind::kNotRepresentable.
  virtual Status ExecutablePath(std::string* path) const = 0;

  /// The native path of the folder this program keeps what it learns between runs in, for
  /// the user running it: on Windows `Rovanta` in the local application data folder
  /// (%LOCALAPPDATA%), on POSIX `rovanta` in $XDG_CACHE_HOME when that is a full path, else
  /// in ~/.cache. The folder, and the one it is in, may not exist yet. Fails when the system
  /// tells no such place (no HOME), and with kNotRepresentable where the native bytes cannot
  /// spell it. By default there is none.
  virtual Status UserCacheFolder(std::string* path) const;
};

/// The process this program runs as (each platform's backend tells it).
const Process& ThisProcess();

}  // namespace rovanta
