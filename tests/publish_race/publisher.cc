// One side of the publish race: writes files r00000.txt, r00001.txt, ... into FOLDER through
// the native file system's exclusive write, as the companion writes its plural scripts, while
// another program tries to create the same names. Prints "ours NAME" for each name it wrote
// and "taken NAME" for each it found taken; any other failure ends it with status 1.
//
// Usage: publisher FOLDER COUNT SECONDS
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/native_file_system.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: publisher FOLDER COUNT SECONDS\n");
    return 2;
  }
  const std::string folder = argv[1];
  const long count = std::atol(argv[2]);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(std::atol(argv[3]));
  const std::unique_ptr<rovanta::FileSystem> fs = rovanta::MakeNativeFileSystem();
  char name[32];
  for (long i = 0; i < count && std::chrono::steady_clock::now() < until; ++i) {
    std::snprintf(name, sizeof name, "r%05ld.txt", i);
    const rovanta::Status status = fs->WriteNewFile(folder + fs->Separator() + name, "ours\r\n");
    if (status.kind() == rovanta::ErrorKind::kAlreadyExists) {
      std::printf("taken %s\n", name);
    } else if (status.ok()) {
      std::printf("ours %s\n", name);
    } else {
      std::fprintf(stderr, "publisher: %s\n", status.message().c_str());
      return 1;
    }
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
