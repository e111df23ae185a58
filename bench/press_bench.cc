// Times one press of the button: CreatePluralScript drawing N of C scripts and writing the
// plural script to a real folder, through the native file system. The file written is removed
// between iterations, outside the timing, so that every press finds the same free name.
//
// Usage: rovanta-bench-press --dir DIR [Google Benchmark flags]
// DIR is made when missing; DIR/script/random receives the files.

#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "generator/create_plural_script.h"
#include "platform/msvc_random.h"
#include "platform/native_file_system.h"

namespace {

std::string g_dir;

// A catalogue of `size` scripts with paths and titles as long as real ones, in code page 932.
struct Catalogue {
  std::vector<std::string> paths, titles;
};

const Catalogue& CatalogueOf(int size) {
  static Catalogue catalogue = [] {
    Catalogue c;
    constexpr std::string_view kStarRain = "\x90\xAF\x82\xCC\x89\x4A";  // 星の雨
    constexpr std::string_view kDanmaku = "\x92\x65\x96\x8B";           // 弾幕
    for (int i = 0; i < 32767; ++i) {
      std::string path = "script\\stage" + std::to_string(i % 97) + "\\";
      if (i % 3 == 0) path.append(kStarRain).append("\\");
      path += "boss_" + std::to_string(i) + (i % 5 == 0 ? ".c" : ".txt");
      c.paths.push_back(std::move(path));
      std::string title = "Spell ";
      title.append(kDanmaku).append(" No.").append(std::to_string(i));
      c.titles.push_back(std::move(title));
    }
    return c;
  }();
  static Catalogue sized;
  sized.paths.assign(catalogue.paths.begin(), catalogue.paths.begin() + size);
  sized.titles.assign(catalogue.titles.begin(), catalogue.titles.begin() + size);
  return sized;
}

void BM_Press(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const Catalogue& catalogue = CatalogueOf(static_cast<int>(state.range(1)));
  std::unique_ptr<rovanta::FileSystem> fs = rovanta::MakeNativeFileSystem();
  rovanta::MsvcRandom random;
  std::size_t bytes = 0;
  for (auto _ : state) {
    random.Seed(20240601);
    const rovanta::PressResult press =
        rovanta::CreatePluralScript(*fs, g_dir, catalogue.paths, catalogue.titles, count, random);
    state.PauseTiming();
    if (!press.status.ok()) {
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
  for (const std::string& sub : {g_dir, g_dir + "/script", g_dir + "/script/random"}) {
    mkdir(sub.c_str(), 0777);
  }
  int rest_argc = static_cast<int>(rest.size());
  benchmark::Initialize(&rest_argc, rest.data());
  if (benchmark::ReportUnrecognizedArguments(rest_argc, rest.data())) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
