#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_build.h"
#include "catalogue/script_check.h"
#include "cli/terminal.h"
#include "generator/create_plural_script.h"
#include "generator/start_seed.h"
#include "platform/msvc_random.h"
#include "platform/native_file_system.h"
#include "rovanta_version.h"

namespace rovanta {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr std::string_view kUsage =
    "Usage: rovanta-cli [--root DIR] COMMAND\n"
    "       rovanta-cli --help | --version\n"
    "\n"
    "Commands:\n"
    "  create COUNT [--seed S] [--repeat K]\n"
    "        Catalogue the scripts under DIR/script, write DIR/list.txt, then write K\n"
    "        plural scripts (default 1) that each play COUNT distinct scripts in a random\n"
    "        order into DIR/script/random/, printing the path of each file written.\n"
    "        With --seed the draws are those of seed S, the same on every platform.\n"
    "        A COUNT of 0 writes no plural script.\n"
    "  list  Show the catalogue (index, relative path, title); writes nothing.\n"
    "  check Show every .txt or .c entry that is not catalogued, and why; writes nothing.\n"
    "\n"
    "Options:\n"
    "  --root DIR  The engine's folder, the one that holds its script folder (default:\n"
    "              the current folder).\n"
    "  --help      Show this help.\n"
    "  --version   Show the version.\n"
    "\n"
    "Exit status: 0 on success, 1 when anything failed, 2 on a usage error.\n";

struct Arguments {
  std::string root = ".";
  std::string command;
  std::optional<unsigned long> count;
  std::optional<std::uint32_t> seed;
  unsigned long repeat = 1;
  bool help = false;
  bool version = false;
};

void Print(std::FILE* stream, std::string_view text) { WriteText(stream, text); }

int UsageError(const std::string& sentence) {
  Print(stderr, "rovanta-cli: " + sentence + "\nTry 'rovanta-cli --help'.\n");
  return kExitUsage;
}

// A whole number in decimal digits only; no sign, no blanks, no overflow.
bool ParseWhole(std::string_view text, unsigned long long max, unsigned long long* value) {
  if (text.empty() || text.size() > 20) return false;
  unsigned long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
    if (v > max) return false;
  }
  *value = v;
  return true;
}

// Gives kExitOk when the arguments were understood, kExitUsage (after saying why) otherwise.
int ParseArguments(int argc, char** argv, Arguments* args) {
  std::vector<std::string_view> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&](std::string_view* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string_view text;
    unsigned long long number = 0;
    if (arg == "--help" || arg == "-h") {
      args->help = true;
    } else if (arg == "--version") {
      args->version = true;
    } else if (arg == "--root") {
      if (!value(&text) || text.empty()) return UsageError("--root needs a folder.");
      args->root = std::string(text);
    } else if (arg == "--seed") {
      if (!value(&text) || !ParseWhole(text, 0xFFFFFFFFull, &number)) {
        return UsageError("--seed needs a whole number from 0 to 4294967295.");
      }
      args->seed = static_cast<std::uint32_t>(number);
    } else if (arg == "--repeat") {
      if (!value(&text) || !ParseWhole(text, 1000000, &number)) {
        return UsageError("--repeat needs a whole number from 0 to 1000000.");
      }
      args->repeat = static_cast<unsigned long>(number);
    } else if (arg.size() > 1 && arg[0] == '-') {
      return UsageError("unknown option '" + std::string(arg) + "'.");
    } else {
      positional.push_back(arg);
    }
  }
  if (args->help || args->version) return kExitOk;
  if (positional.empty()) return UsageError("a command is needed: create, list or check.");
  args->command = std::string(positional[0]);
  const bool create = args->command == "create";
  if (!create && args->command != "list" && args->command != "check") {
    return UsageError("unknown command '" + args->command + "'.");
  }
  if (!create && (args->seed || args->repeat != 1)) {
    return UsageError("--seed and --repeat belong to create.");
  }
  if (create) {
    unsigned long long count = 0;
    if (positional.size() < 2 || !ParseWhole(positional[1], 0x7FFFFFFF, &count)) {
      return UsageError("create needs a COUNT, a whole number from 0 up.");
    }
    args->count = static_cast<unsigned long>(count);
  }
  if (positional.size() > (create ? 2u : 1u)) {
    return UsageError("unexpected argument '" + std::string(positional.back()) + "'.");
  }
  return kExitOk;
}

// Shows how far a long scan has come, on a terminal only, once it has run for half a second.
class Progress {
 public:
  Progress() : enabled_(StandardErrorIsTerminal()), start_(Clock::now()), last_(start_) {}
  ~Progress() {
    if (shown_) Print(stderr, "\r\x1b[K");
  }

  void Update(std::size_t folders, std::size_t files) {
    if (!enabled_) return;
    const Clock::time_point now = Clock::now();
    if (now - start_ < std::chrono::milliseconds(500) ||
        now - last_ < std::chrono::milliseconds(100)) {
      return;
    }
    last_ = now;
    shown_ = true;
    Print(stderr, "\rscanning: " + std::to_string(folders) + " folders, " + std::to_string(files) +
                      " files\x1b[K");
  }

 private:
  using Clock = std::chrono::steady_clock;
  const bool enabled_;
  const Clock::time_point start_;
  Clock::time_point last_;
  bool shown_ = false;
};

std::string DescribeProblem(const ScanProblem& problem) {
  std::string line = NativeTextForTerminal(problem.path) + ": " + ScanReasonText(problem.reason);
  if (!problem.detail.empty()) line += " (" + NativeTextForTerminal(problem.detail) + ")";
  return line;
}

void Warn(const ScanReport& scan) {
  for (const ScanProblem& problem : scan.problems) {
    Print(stderr, "rovanta-cli: warning: " + DescribeProblem(problem) + "\n");
  }
}

void Fail(const Status& status) {
  Print(stderr, "rovanta-cli: error: " + NativeTextForTerminal(status.message()) + "\n");
}

// Whether the folder can be an engine's at all, before anything is scanned or written.
int CheckEngineFolder(FileSystem& fs, const Arguments& args, const ProgramPaths& paths) {
  const Status fits = ProgramFolderFits(fs, paths);
  if (!fits.ok()) {
    Fail(fits);
    return kExitFailure;
  }
  // Else a mistyped --root would pass for an engine without scripts; the folder is named as
  // the user typed it, which is the name they know it by.
  if (!HasScriptFolder(fs, paths)) {
    Print(stderr, "rovanta-cli: " + NativeTextForTerminal(args.root) + " has no script folder\n");
    return kExitFailure;
  }
  return kExitOk;
}

int RunCreate(FileSystem& fs, const Arguments& args) {
  Progress progress;
  ScanOptions options;
  options.progress = [&](std::size_t folders, std::size_t files) {
    progress.Update(folders, files);
  };
  const int engine = CheckEngineFolder(fs, args, MakeProgramPaths(fs, args.root));
  if (engine != kExitOk) return engine;
  std::vector<std::string> script_paths;
  BuildReport report;
  BuildCatalogue(fs, args.root, script_paths, g_scriptTitles, options, &report);
  if (!report.fatal.ok()) {
    Fail(report.fatal);
    return kExitFailure;
  }
  Warn(report.scan);
  bool failed = false;
  for (const Status& error : report.write_errors) {
    Fail(error);
    failed = true;
  }

  MsvcRandom random(args.seed ? *args.seed : StartSeed());
  const int count = static_cast<int>(*args.count);
  for (unsigned long k = 0; k < args.repeat; ++k) {
    const PressResult press =
        CreatePluralScript(fs, args.root, script_paths, g_scriptTitles, count, random);
    if (!press.status.ok()) {
      Fail(press.status);
      return kExitFailure;
    }
    if (!press.written_path.empty()) {
      Print(stdout, NativeTextForTerminal(press.written_path) + "\n");
    }
  }
  return failed ? kExitFailure : kExitOk;
}

int RunScan(FileSystem& fs, const Arguments& args) {
  const bool check = args.command == "check";
  const ProgramPaths paths = MakeProgramPaths(fs, args.root);
  const int engine = CheckEngineFolder(fs, args, paths);
  if (engine != kExitOk) return engine;
  Progress progress;
  ScanOptions options;
  options.record_rejections = check;
  options.progress = [&](std::size_t folders, std::size_t files) {
    progress.Update(folders, files);
  };
  std::vector<std::string> script_paths;
  ScanReport report;
  const int size = ScanCatalogue(fs, paths, script_paths, g_scriptTitles, options, &report);
  if (check) {
    for (const ScanProblem& problem : report.problems) {
      Print(stdout, DescribeProblem(problem) + "\n");
    }
    Print(stderr, std::to_string(size) + " scripts catalogued, " +
                      std::to_string(report.problems.size()) + " entries left out.\n");
    return kExitOk;
  }
  Warn(report);
  for (int i = 0; i < size; ++i) {
    Print(stdout, std::to_string(i) + "\t" + EngineTextForTerminal(script_paths[i]) + "\t" +
                      EngineTextForTerminal(g_scriptTitles[i]) + "\n");
  }
  return kExitOk;
}

}  // namespace
}  // namespace rovanta

int main(int argc, char** argv) {
  using namespace rovanta;
  std::vector<std::string> arguments = CommandLineArguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  Arguments args;
  const int parsed = ParseArguments(static_cast<int>(pointers.size()), pointers.data(), &args);
  if (parsed != kExitOk) return parsed;
  if (args.help) {
    Print(stdout, kUsage);
    return kExitOk;
  }
  if (args.version) {
    Print(stdout, "rovanta-cli " ROVANTA_VERSION_TEXT "\n");
    return kExitOk;
  }
  std::unique_ptr<FileSystem> fs = MakeNativeFileSystem();
  return args.command == "create" ? RunCreate(*fs, args) : RunScan(*fs, args);
}
