// Times what the draws that know what was played add: a start on an engine folder of 8,000
// scripts whose output folder holds 10,000 plural scripts of 10, with the history read (fresh)
// and without, rounds alternating on a warm cache; and one press with every draw setting on
// asking for the whole catalogue, writing the file. Prints one "name value" line per figure,
// times in nanoseconds (medians).
//
// Usage: rovanta-bench-draw DIR [ROUNDS]
// DIR is made when missing and receives the engine folder (kept when it is already there).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/session.h"
#include "bench/bench_files.h"
#include "engine/engine_folder.h"
#include "generator/random_source.h"
#include "platform/native_file_system.h"

namespace {

constexpr int kScripts = 8000;
constexpr int kFolders = 80;
constexpr int kHistoryFiles = 10000;
constexpr int kPerHistoryFile = 10;
constexpr std::string_view kHeader = "#\x93\x8C\x95\xFB\x92\x65\x96\x8B\x95\x97";

using rovanta::bench::WriteFile;

std::string ScriptName(int i) { return "boss_" + std::to_string(i) + ".txt"; }
std::string FolderName(int i) { return "stage" + std::to_string(i % kFolders); }

bool MakeEngineFolder(const std::string& dir) {
  const std::string done = dir + "/.made";
  if (access(done.c_str(), F_OK) == 0) return true;
  for (const std::string& sub : {dir, dir + "/script", dir + "/script/random"}) {
    mkdir(sub.c_str(), 0777);
  }
  for (int i = 0; i < kScripts; ++i) {
    const std::string folder = dir + "/script/" + FolderName(i);
    mkdir(folder.c_str(), 0777);
    std::string contents(kHeader);
    contents.append("\r\n#Title[Spell No.").append(std::to_string(i));
    contents.append("]\r\n#ScriptVersion[2]\r\n");
    if (!WriteFile(folder + "/" + ScriptName(i), contents)) return false;
  }
  // Plural scripts as a press writes them, each naming 10 scripts spread over the catalogue.
  rovanta::MsvcRandom random(7);
  for (int f = 0; f < kHistoryFiles; ++f) {
    std::string contents(kHeader);
    contents.append("[Plural]\r\n#Title[random - 10]\r\n#Text[]\r\n#Image[]\r\n#BGM[]\r\n");
    contents.append("#BackGround[Default]\r\n#ScriptVersion[2]\r\n#ScriptPathData\r\n");
    for (int k = 0; k < kPerHistoryFile; ++k) {
      const int i = (random.Next() * 32768 + random.Next()) % kScripts;
      if (k > 0) contents.append("#ScriptNextStep\r\n");
      contents.append("#ScriptPath[script\\").append(FolderName(i)).append("\\");
      contents.append(ScriptName(i)).append("]\r\n");
    }
    contents.append("#EndScriptPathData\r\n");
    if (!WriteFile(dir + "/script/random/" + rovanta::PluralScriptName(10, f), contents)) {
      return false;
    }
  }
  return WriteFile(done, "");
}

using Clock = std::chrono::steady_clock;

long long Nanoseconds(Clock::duration d) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
}

long long Median(std::vector<long long> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// One start, timed; false when it did not go as it must.
bool TimedStart(rovanta::FileSystem& fs, const std::string& dir, bool fresh, long long* ns) {
  rovanta::MsvcRandom random(1);
  rovanta::Session session(fs, random);
  rovanta::StartRequest request{.program_folder = dir};
  request.overrides.fresh = fresh;
  const Clock::time_point start = Clock::now();
  const rovanta::StartOutcome outcome = session.Start(request).outcome;
  *ns = Nanoseconds(Clock::now() - start);
  if (outcome != rovanta::StartOutcome::kStarted || session.catalogue().size() != kScripts) {
    return false;
  }
  return !fresh || session.history().files_counted == kHistoryFiles;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: rovanta-bench-draw DIR [ROUNDS]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const int rounds = argc == 3 ? std::max(1, std::atoi(argv[2])) : 15;
  if (!MakeEngineFolder(dir)) {
    std::fprintf(stderr, "rovanta-bench-draw: cannot make the engine folder in %s\n", dir.c_str());
    return 1;
  }
  std::unique_ptr<rovanta::FileSystem> fs = rovanta::MakeNativeFileSystem();

  std::vector<long long> plain, fresh;
  for (int round = -1; round < rounds; ++round) {  // Round -1 warms the cache.
    long long a = 0, b = 0;
    if (!TimedStart(*fs, dir, false, &a) || !TimedStart(*fs, dir, true, &b)) {
      std::fprintf(stderr, "rovanta-bench-draw: a start in %s went wrong\n", dir.c_str());
      return 1;
    }
    if (round >= 0) {
      plain.push_back(a);
      fresh.push_back(b);
    }
  }

  // Presses of the whole catalogue with every draw setting on, the history read.
  rovanta::MsvcRandom random(20240601);
  rovanta::Session session(*fs, random);
  rovanta::StartRequest request{.program_folder = dir};
  request.overrides.fresh = request.overrides.even = request.overrides.spread = true;
  request.overrides.even_by = rovanta::GroupBy::kFolder;
  if (session.Start(request).outcome != rovanta::StartOutcome::kStarted) {
    std::fprintf(stderr, "rovanta-bench-draw: the start in %s failed\n", dir.c_str());
    return 1;
  }
  std::vector<long long> press;
  for (int round = 0; round < rounds; ++round) {
    const Clock::time_point start = Clock::now();
    const rovanta::PressResult result = session.Press(session.MaxCount());
    press.push_back(Nanoseconds(Clock::now() - start));
    if (result.outcome != rovanta::PressOutcome::kWritten) {
      std::fprintf(stderr, "rovanta-bench-draw: %s\n", result.status.message().c_str());
      return 1;
    }
    unlink(result.written_path.c_str());
  }
  std::printf("scripts %d\nhistory_files %d\nstart_plain_ns %lld\nstart_fresh_ns %lld\n", kScripts,
              kHistoryFiles, Median(plain), Median(fresh));
  std::printf("press_all_settings_n %d\npress_all_settings_ns %lld\n", session.MaxCount(),
              Median(press));
  return 0;
}
