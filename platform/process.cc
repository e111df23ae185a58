/*
 * Backends that override no cache folder query fail with kNotFound.
 */
#include "platform/process.h"

namespace rovanta {

// The caller's string stays untouched.
Status Process::UserCacheFolder(std::string*) const {
  return Status(ErrorKind::kNotFound, "this system has no folder for what a program keeps");
}

}  // namespace rovanta
