#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "app/progress_pace.h"
#include "app/session.h"
#include "app/settings_file.h"
#include "app/start_seed.h"
#include "cli/terminal.h"
#include "generator/play_history.h"
#include "generator/random_source.h"
#include "platform/native_file_system.h"
#include "platform/process.h"
#include "rovanta_version.h"

namespace rovanta {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr std::string_view kUsage =
    "Usage: rovanta-cli [--root DIR] [DRAW OPTIONS] COMMAND\n"
    "       rovanta-cli --help | --version\n"
    "\n"
    "Commands:\n"
    "  create COUNT [--seed S] [--repeat K]\n"
    "        Catalogue the scripts under DIR/script, write DIR/list.txt, then write K\n"
    "        plural scripts (default 1) that each play COUNT distinct scripts in a random\n"
    "        order into DIR/script/random/, printing the path of each file written.\n"
    "        With --seed the draws are those of seed S, the same on every platform;\n"
    "        without it the seed used is shown as 'seed S' on standard error. COUNT runs\n"
    "        up to the number of scripts the filters leave (32767 at most); a COUNT of 0\n"
    "        writes no plural script.\n"
    "  list  Show the scripts the filters leave (catalogue index, relative path, title);\n"
    "        writes nothing.\n"
    "  check Show every .txt or .c entry that is not catalogued, and every file in\n"
    "        DIR/script/random/ that does not count as played, and why. It reads every\n"
    "        file; where the cache of the last run held what a file no longer says, it\n"
    "        tells so and writes the cache anew. It writes nothing else.\n"
    "\n"
    "Draw options (DIR/Rovanta.ini gives the same settings; these override it):\n"
    "  --fresh, --no-fresh      The least played scripts first, by the plural scripts in\n"
    "                           DIR/script/random/, so that every script plays once before\n"
    "                           any plays again.\n"
    "  --even-by folder|parent|off\n"
    "                           Every folder the same chance: the first folder under\n"
    "                           script (folder) or the script's own folder (parent).\n"
    "  --spread, --no-spread    Order the scripts drawn so that as few neighbours as can\n"
    "                           be come from one folder.\n"
    "  --only PATTERN           Draw only from the scripts whose path (as list.txt holds\n"
    "                           it) matches PATTERN; may be given again, for any of them.\n"
    "  --exclude PATTERN        Leave out the scripts whose path matches; may be given again.\n"
    "                           In a PATTERN '*' is any run of characters, '?' one, '/'\n"
    "                           stands for '\\' and letters match in either case, e.g.\n"
    "                           --exclude 'script/extra/*'. Given here, they replace the\n"
    "                           file's Only= or Exclude= list.\n"
    "  --no-settings            Ignore DIR/Rovanta.ini.\n"
    "\n"
    "Options:\n"
    "  --root DIR  The engine's folder, the one that holds its script folder (default:\n"
    "              the current folder).\n"
    "  --no-cache  Read every script, and keep nothing for the next run: create and list\n"
    "              otherwise judge the scripts unchanged since the last run by what it\n"
    "              found (check always reads them all, and mends the cache).\n"
    "  --help      Show this help.\n"
    "  --version   Show the version.\n"
    "\n"
    "Exit status: 0 on success, 1 when anything failed, 2 on a usage error.\n";

struct Arguments {
  std::string root = ".";
  std::string command;
  // Set by ParseArguments whenever the command is create, which is why RunCreate may read it
  // without a test.
  std::optional<unsigned long> count;
  // Empty means RunCreate picks a seed and shows it; a given 0 is a seed like another, so the two
  // cases must stay distinct.
  std::optional<std::uint32_t> seed;
  unsigned long repeat = 1;
  // What the command line says of the draw; what it leaves unsaid the settings file may say.
  DrawSettingsPatch draw;
  bool no_settings = false;
  bool no_cache = false;
  bool help = false;
  bool version = false;
};

// Text has to leave by WriteText or WriteTextWithName: on Windows they hold console text back in
// pieces, and a direct write to the stream would overtake what is held.
void Print(std::FILE* stream, std::string_view text) { WriteText(stream, text); }

// Returns the status as well as telling the reason, so that a caller can refuse an argument in one
// return statement.
int UsageError(const std::string& sentence) {
  Print(stderr, "rovanta-cli: " + sentence + "\nTry 'rovanta-cli --help'.\n");
  return kExitUsage;
}

// A whole number in decimal digits only; no sign, no blanks, no overflow.
bool ParseWhole(std::string_view text, unsigned long long max, unsigned long long* value) {
  // Twenty digits are the most an unsigned 64-bit value needs, and leading zeros count towards
  // them. On refusal *value is left as it was.
  if (text.empty() || text.size() > 20) return false;
  unsigned long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
    // Checked after each digit, so v is no more than max before the next multiplication, which
    // cannot overflow with the limits used here, all below 2^32. With max 4294967295 the text
    // 4294967296 reaches 429496729, then 4294967296, and is refused.
    if (v > max) return false;
  }
  *value = v;
  return true;
}

// Gives kExitOk when the arguments were understood, kExitUsage (after saying why) otherwise.
int ParseArguments(int argc, char** argv, Arguments* args) {
  // These views, like arg and text, point into argv's strings; whatever outlives the call is
  // copied into args.
  std::vector<std::string_view> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Takes the next argument as the option's value and moves i past it, so the loop does not read
    // it again as an option or a command. It is taken whatever it looks like: in "--root --seed"
    // the folder is "--seed".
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
      // The order matters: text is filled by value before ParseWhole reads it, and a missing value
      // ends the test first.
      if (!value(&text) || !ParseWhole(text, 0xFFFFFFFFull, &number)) {
        return UsageError("--seed needs a whole number from 0 to 4294967295.");
      }
      args->seed = static_cast<std::uint32_t>(number);
    } else if (arg == "--repeat") {
      if (!value(&text) || !ParseWhole(text, 1000000, &number)) {
        return UsageError("--repeat needs a whole number from 0 to 1000000.");
      }
      args->repeat = static_cast<unsigned long>(number);
    } else if (arg == "--fresh" || arg == "--no-fresh") {
      args->draw.fresh = arg == "--fresh";
    } else if (arg == "--spread" || arg == "--no-spread") {
      args->draw.spread = arg == "--spread";
    } else if (arg == "--no-settings") {
      args->no_settings = true;
    } else if (arg == "--no-cache") {
      args->no_cache = true;
    } else if (arg == "--even-by") {
      if (!value(&text) || (text != "folder" && text != "parent" && text != "off")) {
        return UsageError("--even-by needs folder, parent or off.");
      }
      // Both fields are set together, so the last --even-by wins: "--even-by parent --even-by off"
      // leaves even false and no group of its own.
      args->draw.even = text != "off";
      if (text == "off") {
        args->draw.even_by.reset();  // Off leaves the file's group as it is.
      } else {
        args->draw.even_by = text == "parent" ? GroupBy::kParent : GroupBy::kFolder;
      }
    } else if (arg == "--only" || arg == "--exclude") {
      // A reference to the optional itself, so one branch serves both lists and can still tell an
      // untouched list from one that was given.
      std::optional<std::vector<std::string>>& patterns =
          arg == "--only" ? args->draw.only : args->draw.exclude;
      std::string pattern;
      if (!value(&text) || text.empty()) {
        return UsageError(std::string(arg) + " needs a PATTERN.");
      }
      if (!EngineTextFromArgument(text, &pattern)) {
        return UsageError(std::string(arg) + " " + std::string(text) +
                          ": the pattern has a character that code page 932 cannot hold, so "
                          "no script's path can match it.");
      }
      // The list comes into being with its first pattern. Without one it stays empty as an
      // optional, which leaves the settings file's list in force; later patterns are added to the
      // same list.
      if (!patterns) patterns.emplace();
      patterns->push_back(std::move(pattern));
    } else if (arg.size() > 1 && arg[0] == '-') {
      return UsageError("unknown option '" + std::string(arg) + "'.");
    } else {
      // A lone "-" also lands here, since an option needs at least two characters.
      positional.push_back(arg);
    }
  }
  // Help and version need no command, so they leave before the checks below, with command still
  // empty. A bad option anywhere on the line has been refused by then, even beside --help.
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
    // The limit is the largest 32-bit int, because RunCreate hands the count to Session::Press as
    // an int. The size is tested first, so positional[1] is read only when it exists.
    if (positional.size() < 2 || !ParseWhole(positional[1], 0x7FFFFFFF, &count)) {
      return UsageError("create needs a COUNT, a whole number from 0 up.");
    }
    args->count = static_cast<unsigned long>(count);
  }
  // create takes its own name and COUNT, the others their name alone. The message names the last
  // extra argument, so "list a b" complains of "b".
  if (positional.size() > (create ? 2u : 1u)) {
    return UsageError("unexpected argument '" + std::string(positional.back()) + "'.");
  }
  return kExitOk;
}

// Shows how far a long scan has come, on a terminal only, once it has run for half a second.
class Progress {
 public:
  Progress()
      : enabled_(StandardErrorIsTerminal()),
        pace_(ProgressPace::Clock::now(), std::chrono::milliseconds(100)) {}
  ~Progress() { Done(); }

  // Clears what was shown, once.
  void Done() {
    if (pace_.shown() && !done_) Print(stderr, "\r\x1b[K");
    done_ = true;
  }

  void Update(std::size_t folders, std::size_t files) {
    // The terminal test comes first, so the clock is not read when nothing could be shown.
    if (!enabled_ || !pace_.Due(ProgressPace::Clock::now())) return;
    // The carriage return makes each line overwrite the last, and the closing erase sequence
    // removes the tail of a longer one. No newline is written, so the progress stays on one line.
    Print(stderr, "\rscanning: " + std::to_string(folders) + " folders, " + std::to_string(files) +
                      " files\x1b[K");
  }

 private:
  const bool enabled_;
  ProgressPace pace_;
  bool done_ = false;
};

// One line about `path`, after `lead`: the path, the words and the detail. A name the native
// bytes could not carry (`shown_name`, from `name_start` on) is shown as the system spells it,
// or names that differ only there would read alike.
void PrintAbout(std::FILE* stream, std::string_view lead, std::string_view path,
                std::string_view shown_name, std::size_t name_start, std::string_view words,
                const std::string& detail) {
  std::string rest = ": " + std::string(words);
  if (!detail.empty()) rest += " (" + NativeTextForTerminal(detail) + ")";
  rest += "\n";
  // Without a spelling of its own the path is printed whole, and name_start is not used.
  if (shown_name.empty()) {
    Print(stream, std::string(lead) + NativeTextForTerminal(path) + rest);
    return;
  }
  // name_start must not exceed the path's length, or substr throws. With path "script/a?.txt" and
  // name_start 7, "script/" is written from the path and the rest of the name comes from
  // shown_name.
  WriteTextWithName(stream, std::string(lead) + NativeTextForTerminal(path.substr(0, name_start)),
                    shown_name, rest);
}

void PrintProblem(std::FILE* stream, std::string_view lead, const ScanProblem& problem) {
  PrintAbout(stream, lead, problem.path, problem.shown_name, problem.name_start,
             ScanReasonText(problem.reason, problem.encoding), problem.detail);
}

void Warn(const ScanReport& scan) {
  for (const ScanProblem& problem : scan.problems) {
    PrintProblem(stderr, "rovanta-cli: warning: ", problem);
  }
}

void Fail(const Status& status) {
  Print(stderr, "rovanta-cli: error: " + NativeTextForTerminal(status.message()) + "\n");
}

// Starts `session` on the folder the user named, as `command` asks: kExitOk when it started,
// else the exit status, after saying why. What Rovanta.ini held that was not understood is
// told as warnings, and changes nothing.
int StartSession(Session& session, const Arguments& args, StartKind kind, Progress& progress,
                 StartReport* report) {
  StartRequest request;
  request.program_folder = args.root;
  request.kind = kind;
  request.use_settings_file = !args.no_settings;
  request.overrides = args.draw;
  request.require_script_folder = true;
  // The history is looked at whether or not the draws are fresh: check is for looking.
  request.read_history = args.command == "check";
  request.scan.record_rejections = args.command == "check";
  // `check` is for finding out why a script is left out: it reads every one, and holds the
  // cache to what it read. Where the system tells no place for the cache, there is none, and
  // nothing is said.
  request.check_cache = args.command == "check";
  if (!args.no_cache && !ThisProcess().UserCacheFolder(&request.cache_folder).ok()) {
    request.cache_folder.clear();
  }
  request.scan.progress = [&](std::size_t folders, std::size_t files, std::size_t) {
    progress.Update(folders, files);
  };
  *report = session.Start(request);
  for (const SettingsProblem& problem : report->settings_problems) {
    std::string line = "rovanta-cli: warning: " + NativeTextForTerminal(report->settings_file);
    if (problem.line > 0) line += " line " + std::to_string(problem.line);
    if (!problem.key.empty()) line.append(": ").append(EngineTextForTerminal(problem.key));
    if (!problem.value.empty()) line.append("=").append(EngineTextForTerminal(problem.value));
    line.append(": ignored; expected ").append(NativeTextForTerminal(problem.allowed)).append("\n");
    Print(stderr, line);
  }
  switch (report->outcome) {
    case StartOutcome::kStarted:
      return kExitOk;
    case StartOutcome::kNoScriptFolder:
      // Else a mistyped --root would pass for an engine without scripts; the folder is named
      // as the user typed it, which is the name they know it by.
      Print(stderr, "rovanta-cli: " + NativeTextForTerminal(args.root) + " has no script folder\n");
      return kExitFailure;
    case StartOutcome::kFolderTooLong:
    case StartOutcome::kProgramFolderUnknown:
    case StartOutcome::kNotSpellable:
      Fail(report->refusal);
      return kExitFailure;
  }
  return kExitFailure;
}

// Where the cache of the last run was wrong, which check has just mended.
void TellStaleCache(const StartCacheReport& cache) {
  if (cache.stale.empty()) return;
  const std::size_t n = cache.stale.size();
  std::string line = "rovanta-cli: the cache of the last run held what " + std::to_string(n) +
                     (n == 1 ? " file no longer says (" : " files no longer say (") +
                     NativeTextForTerminal(cache.stale.front()) + (n == 1 ? ")" : ", ...)");
  if (cache.written) {
    line += "; it is written anew from what check read\n";
  } else {
    line +=
        "; it could not be written anew: " + NativeTextForTerminal(cache.write_error.message()) +
        "\n";
  }
  Print(stderr, line);
}

// What the history left out or read in part, as `check` tells it.
void PrintNote(std::FILE* stream, const HistoryNote& note) {
  PrintAbout(stream, "", note.path, note.shown_name, note.name_start,
             HistoryVerdictText(note.verdict, note.encoding), note.detail);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ROVANTA_LOOKS_FOR_LEAKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(leak_sanitizer)
#define ROVANTA_LOOKS_FOR_LEAKS 1
#endif
#endif

// Ends the process with `status` once a command is done, its output flushed and its progress line
// cleared, without freeing what it holds: the system takes the memory back whole, where freeing a
// catalogue entry by entry, the cache file and the tables of names costs a start of 50,000 files a
// quarter of a millisecond. Builds that look for leaks (and Windows, whose console is given the
// text held for it when the program ends) return the status, to be freed and told as ever.
int EndNow(Progress& progress, int status) {
  progress.Done();
#if !defined(_WIN32) && !defined(ROVANTA_LOOKS_FOR_LEAKS)
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(status);
#else
  return status;
#endif
}

int RunCreate(FileSystem& fs, const Arguments& args) {
  Progress progress;
  const std::uint32_t seed = args.seed ? *args.seed : StartSeed(ThisProcess().Id());
  MsvcRandom random(seed);
  Session session(fs, random);
  StartReport report;
  const int started = StartSession(session, args, StartKind::kWrite, progress, &report);
  if (started != kExitOk) return started;
  // So that a run can be repeated exactly, on the same folder, with --seed.
  if (!args.seed) Print(stderr, "seed " + std::to_string(seed) + "\n");
  Warn(report.scan);
  bool failed = false;
  for (const Status* error : {&report.output_folder_error, &report.list_file_error}) {
    if (error->ok()) continue;
    Fail(*error);
    failed = true;
  }
  // A history that cannot be listed draws as if nothing had been played: worth a word.
  if (!report.history.listing_error.ok()) {
    Print(stderr,
          "rovanta-cli: warning: " + NativeTextForTerminal(report.history.listing_error.message()) +
              "; drawing as if nothing had been played\n");
  }

  const int count = static_cast<int>(*args.count);
  for (unsigned long k = 0; k < args.repeat; ++k) {
    const PressResult press = session.Press(count);
    if (press.outcome == PressOutcome::kNothingAsked) continue;
    if (press.outcome != PressOutcome::kWritten) {
      // A file in the output folder's place, which the start has told already.
      const bool told = press.status.kind() == ErrorKind::kNotAFolder &&
                        report.output_folder_error.kind() == ErrorKind::kNotAFolder;
      if (!told) Fail(press.status);
      return kExitFailure;
    }
    Print(stdout, NativeTextForTerminal(press.written_path) + "\n");
  }
  return EndNow(progress, failed ? kExitFailure : kExitOk);
}

int RunScan(FileSystem& fs, const Arguments& args) {
  Progress progress;
  // A start for looking draws nothing.
  MsvcRandom random;
  Session session(fs, random);
  StartReport report;
  const int started = StartSession(session, args, StartKind::kLookOnly, progress, &report);
  if (started != kExitOk) return started;
  const Catalogue& catalogue = session.catalogue();
  const std::vector<int>& pool = report.pool;
  const std::vector<ScanProblem>& problems = report.scan.problems;
  if (args.command == "check") {
    for (const ScanProblem& problem : problems) PrintProblem(stdout, "", problem);
    const PlayHistory& history = report.history;
    for (const HistoryNote& note : history.notes) PrintNote(stdout, note);
    if (!history.listing_error.ok()) Fail(history.listing_error);
    TellStaleCache(report.cache);
    std::string summary = std::to_string(catalogue.size()) + " scripts catalogued, " +
                          std::to_string(problems.size()) + " entries left out";
    if (static_cast<int>(pool.size()) != catalogue.size()) {
      summary += ", " + std::to_string(pool.size()) + " left by the filters";
    }
    Print(stderr, summary + "; history: " + std::to_string(history.files_counted) +
                      " plural scripts counted, " + std::to_string(history.notes.size()) +
                      " files skipped or counted in part.\n");
    return EndNow(progress, history.listing_error.ok() ? kExitOk : kExitFailure);
  }
  Warn(report.scan);
  // Lines are gathered and written a large piece at a time: one write per line, or one
  // string made per line, costs a listing of many scripts more than its walk of a warm cache.
  constexpr std::size_t kPiece = 64 * 1024;
  std::string piece;
  piece.reserve(kPiece + 1024);
  for (int i : pool) {
    char number[24];
    char* const end = std::to_chars(number, number + sizeof number, i).ptr;
    *end = '\t';
    piece.append(number, static_cast<std::size_t>(end + 1 - number));
    AppendEngineTextForTerminal(catalogue[i].path, &piece);
    piece.push_back('\t');
    AppendEngineTextForTerminal(catalogue[i].title, &piece);
    piece.push_back('\n');
    if (piece.size() >= kPiece) {
      Print(stdout, piece);
      piece.clear();
    }
  }
  if (!piece.empty()) Print(stdout, piece);
  return EndNow(progress, kExitOk);
}

}  // namespace
}  // namespace rovanta

int main(int argc, char** argv) {
  using namespace rovanta;
  std::vector<std::string> arguments = CommandLineArguments(argc, argv);
  std::vector<char*> pointers;
  // The pointers lead into the strings' own buffers, so arguments must be complete before this
  // loop and stay unchanged while they are in use.
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  Arguments args;
  // The size is taken from the converted list and not from argc, since on Windows the list is
  // split afresh from the wide command line.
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
  // ParseArguments has refused other commands, so whatever is not create is list or check.
  return args.command == "create" ? RunCreate(*fs, args) : RunScan(*fs, args);
}
