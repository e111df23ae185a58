// Times one press of the button: a Session started on a real engine folder of 32767 scripts
// (outside the timing) drawing N of them and writing the plural script, through the native
// file system. The file written is removed between iterations, outside the timing, so that
// every press finds the same free name.
//
// Usage: rovanta-bench-press --dir DIR [Google Benchmark flags]
// DIR is made when missing and receives the engine folder; DIR/script/random the files.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/session.h"
#include "bench/bench_files.h"
#include "generator/random_source.h"
#include "platform/native_file_system.h"

namespace {

std::string g_dir;
constexpr int kScripts = 32767;

std::unique_ptr<rovanta::FileSystem> g_fs;
rovanta::MsvcRandom g_random;
std::unique_ptr<rovanta::Session> g_session;

using rovanta::bench::WriteFile;

// An engine folder of `kScripts` scripts with paths and titles as long as real ones: folders
// named in Japanese (UTF-8 on disk, code page 932 in the catalogue), titles in code page 932.
bool MakeEngineFolder(const std::string& dir) {
  constexpr std::string_view kStarRain = "\xE6\x98\x9F\xE3\x81\xAE\xE9\x9B\xA8";  // 星の雨
  constexpr std::string_view kHeader = "#\x93\x8C\x95\xFB\x92\x65\x96\x8B\x95\x97";
  constexpr std::string_view kDanmaku = "\x92\x65\x96\x8B";  // 弾幕
  for (const std::string& sub : {dir, dir + "/script", dir + "/script/random"}) {
    mkdir(sub.c_str(), 0777);
  }
  for (int i = 0; i < kScripts; ++i) {
    std::string folder = dir + "/script/stage" + std::to_string(i % 97);
    mkdir(folder.c_str(), 0777);
    if (i % 3 == 0) {
      folder.append("/").append(kStarRain);
      mkdir(folder.c_str(), 0777);
    }
    const std::string path = folder + "/boss_" + std::to_string(i) + (i % 5 == 0 ? ".c" : ".txt");
    std::string contents(kHeader);
    contents.append("\r\n#Title[Spell ").append(kDanmaku).append(" No.");
    contents.append(std::to_string(i)).append("]\r\n#ScriptVersion[2]\r\n");
    if (!WriteFile(path, contents)) return false;
  }
  return true;
}

void BM_Press(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  if (g_session->catalogue().size() != state.range(1)) {
    state.SkipWithError("the engine folder does not hold the catalogue asked for");
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    g_random.Seed(20240601);
    const rovanta::PressResult press = g_session->Press(count);
    state.PauseTiming();
    if (press.outcome != rovanta::PressOutcome::kWritten) {
      state.SkipWithError(press.status.message().c_str());
      break;
    }
    struct stat st;
    if (stat(press.written_path.c_str(), &st) == 0) bytes = static_cast<std::size_t>(st.st_size);
    unlink(press.written_path.c_str());
    state.ResumeTiming();
  }
  state.counters["file_bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_Press)
    ->ArgNames({"N", "C"})
    ->Args({32767, 32767})
    ->Args({1024, 32767})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc) {
      g_dir = argv[++i];
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (g_dir.empty()) {
    std::fprintf(stderr, "usage: rovanta-bench-press --dir DIR [benchmark flags]\n");
    return 2;
  }
  if (!MakeEngineFolder(g_dir)) {
    std::fprintf(stderr, "rovanta-bench-press: cannot make the engine folder in %s\n",
                 g_dir.c_str());
    return 1;
  }
  g_fs = rovanta::MakeNativeFileSystem();
  g_session = std::make_unique<rovanta::Session>(*g_fs, g_random);
  const rovanta::StartReport report = g_session->Start({.program_folder = g_dir});
  if (report.outcome != rovanta::StartOutcome::kStarted || !report.output_folder_error.ok() ||
      !report.list_file_error.ok()) {
    std::fprintf(stderr, "rovanta-bench-press: the start in %s failed\n", g_dir.c_str());
    return 1;
  }
  int rest_argc = static_cast<int>(rest.size());
  benchmark::Initialize(&rest_argc, rest.data());
  if (benchmark::ReportUnrecognizedArguments(rest_argc, rest.data())) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
