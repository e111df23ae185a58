#include "catalogue/script_search.h"

#include "catalogue/folder_walk.h"

namespace rovanta {

const char* ScanReasonText(ScanReason reason, TextEncoding encoding) {
  switch (reason) {
    case ScanReason::kAccepted:
      return "catalogued";
    case ScanReason::kNotCandidate:
      return "not named .txt or .c";
    case ScanReason::kNoHeader:
      return "no header";
    case ScanReason::kPlural:
      return "plural";
    case ScanReason::kNoVersionLine:
      return "no version line among lines 2 to 11";
    case ScanReason::kCrOnlyLineEnds:
      return "line ends are CR only";
    case ScanReason::kWrongEncoding:
      return WrongEncodingWords(encoding, SayNotShiftJis::kNo);
    case ScanReason::kLineTooLong:
      return "line too long";
    case ScanReason::kUnreadable:
      return "cannot be read";
    case ScanReason::kNotRegularFile:
      return "not a regular file";
    case ScanReason::kNameNotRepresentable:
      return "name not representable";
    case ScanReason::kFolderLoop:
      return "folder loop";
    case ScanReason::kFolderUnlistable:
      return "folder cannot be listed";
    case ScanReason::kPathTooLong:
      return "the path is too long for the engine";
  }
  return "unknown";
}

const char* NameVerdictText(NameVerdict verdict) {
  switch (verdict) {
    case NameVerdict::kForbiddenCharacter:
      return "the name holds a character that Windows does not allow in names";
    case NameVerdict::kReservedDeviceName:
      return "the name is one Windows reserves for a device, so the engine would open the "
             "device instead";
    case NameVerdict::kTrailingDotOrSpace:
      return "the name ends in a dot or a space, which Windows drops when it opens it, so the "
             "engine could not open it";
    default:
      return "the name has a character that code page 932 cannot hold, so the engine could "
             "not open it";
  }
}

ScanReason EntryAccessReason(const EntryAccess& access) {
  switch (access.refusal) {
    case EngineRefusal::kName:
      return ScanReason::kNameNotRepresentable;
    case EngineRefusal::kNotRegularFile:
      return ScanReason::kNotRegularFile;
    case EngineRefusal::kBrokenLink:
      return ScanReason::kUnreadable;
    case EngineRefusal::kPathTooLong:
    case EngineRefusal::kNoScriptFits:
    case EngineRefusal::kNone:
      break;
  }
  return ScanReason::kPathTooLong;
}

std::string EntryAccessDetail(const EntryAccess& access) {
  switch (access.refusal) {
    case EngineRefusal::kName:
      return NameVerdictText(access.name);
    case EngineRefusal::kNotRegularFile:
      return "it is a FIFO, socket or device";
    case EngineRefusal::kBrokenLink:
      return "it is a link whose target is missing";
    case EngineRefusal::kPathTooLong:
      return "the engine would open it by a path of " + std::to_string(access.path_bytes) +
             " bytes, and it opens at most " + std::to_string(access.most);
    case EngineRefusal::kNoScriptFits:
      return "the engine would open every script below it by a path of more than " +
             std::to_string(access.most) + " bytes";
    case EngineRefusal::kNone:
      break;
  }
  return {};
}

ScanReason WalkProblemReason(const WalkProblem& problem) {
  switch (problem.what) {
    case WalkProblem::What::kFolderLoop:
      return ScanReason::kFolderLoop;
    case WalkProblem::What::kFolderUnlistable:
      return ScanReason::kFolderUnlistable;
    default:
      return EntryAccessReason(problem.access);
  }
}

std::string WalkProblemDetail(const WalkProblem& problem) {
  switch (problem.what) {
    case WalkProblem::What::kFolderLoop:
      return "it is " + std::string(problem.ancestor) + " again, already being walked";
    case WalkProblem::What::kFolderUnlistable:
      return problem.listing != nullptr ? problem.listing->message() : std::string();
    default:
      return EntryAccessDetail(problem.access);
  }
}

bool IsWarning(ScanReason reason) {
  switch (reason) {
    case ScanReason::kAccepted:
    case ScanReason::kNotCandidate:
    case ScanReason::kNoHeader:
    case ScanReason::kPlural:
    case ScanReason::kNoVersionLine:
    case ScanReason::kCrOnlyLineEnds:
    case ScanReason::kWrongEncoding:
      return false;
    default:
      return true;
  }
}

namespace {

// A file the walk met, or a problem it met while files before it were still being judged:
// delivered in the walk's order, whoever judged them.
struct Judgement {
  bool check = true;  // Else `problem` is all there is.
  // The file's own path, and the catalogue's for it (the folder's and the name's): the walk's
  // own strings while it judges the file itself, copies in `own_path` and `own_engine_path`
  // when the file waits for a reader.
  const std::string* path = nullptr;
  const std::string* engine_folder = nullptr;
  std::string_view engine_name;
  std::string own_path;
  std::string own_engine_path;
  ScanReason verdict = ScanReason::kUnreadable;
  TextEncoding encoding = TextEncoding::kShiftJis;
  std::string title;
  // With `made`, a catalogued file's path and title as the catalogue holds them, made by
  // whoever judged it: a reader, where the walk's thread would otherwise make them as it
  // delivers, between two listings.
  bool made = false;
  std::string made_path;
  Status error;
  ScanProblem problem;
  // What the previous start's cache holds for the file, and the file's facts when they are
  // known (from the listing, asked for, or taken when it was opened): set only while a cache
  // is read or written.
  const CachedJudgement* cached = nullptr;
  bool trusted = false;  // Judged by `cached`, unopened.
  bool has_facts = false;
  FileFacts facts;
};

// What judging files needs, kept from one file to the next: the walk's own and each reader
// thread's.
struct Judge {
  LineReader lines;
  std::string title;
};

// The walk, with each candidate it meets judged on the way and delivered in its order.
class Scan final : public WalkVisitor {
 public:
  Scan(FileSystem& fs, Catalogue* catalogue, const ScanOptions& options, std::size_t relative_at,
       ScanReport* report)
      : fs_(fs),
        catalogue_(catalogue),
        options_(options),
        problems_(report->problems),
        trusted_(report->cache_trusted),
        relative_at_(relative_at),
        judging_(
            options.readers, [this](Judgement& file, Judge& judge) { JudgeFile(file, judge); },
            [this](Judgement& done) { Deliver(done); }, options.clock) {}

  void Candidate(const std::string& path, const std::string& engine_folder,
                 const std::string& engine_name, const FileFacts* facts) override {
    // Looked up here, on the walk's thread, in the walk's order: the order the cache was
    // written in, so that each lookup is the entry after the last.
    const CachedJudgement* cached =
        cache_ != nullptr ? cache_->Find(std::string_view(path).substr(relative_at_)) : nullptr;
    // A file the listing's facts already show unchanged needs no judge: it is passed on in
    // its place, so that it costs no hand-off to a reader (under Wine each wake of a thread is
    // a trip to the server) and the readers start only for files that are read.
    const bool trusted = cached != nullptr && facts != nullptr && cache_->Trusts(*cached, *facts);
    auto fill = [&](Judgement& file, bool kept) {
      file.check = true;
      file.cached = cached;
      file.has_facts = facts != nullptr && (cached != nullptr || learning_);
      if (file.has_facts) file.facts = *facts;
      file.trusted = trusted;
      file.made = false;
      if (trusted) {
        // The walk's own item comes back with what the file before it met.
        if (!file.error.ok()) file.error = Status::Ok();
        file.verdict = cached->verdict;
        file.encoding = cached->encoding;
      }
      if (!kept) {
        file.path = &path;
        file.engine_folder = &engine_folder;
        file.engine_name = engine_name;
        return;
      }
      // Into the room of an item given before, which may hold anything.
      file.own_path.assign(path);
      file.own_engine_path.assign(engine_folder).append(engine_name);
      file.path = &file.own_path;
      file.engine_folder = &file.own_engine_path;
      file.engine_name = {};
    };
    if (trusted) {
      judging_.Pass(fill);
    } else {
      judging_.Judge(fill);
    }
  }

  void Problem(const WalkProblem& walked) override {
    const ScanReason reason = WalkProblemReason(walked);
    if (!Recorded(reason)) return;
    judging_.Pass([&](Judgement& problem, bool) {
      problem.check = false;
      problem.problem = {
          std::string(walked.path),       reason,
          WalkProblemDetail(walked),      walked.access.name,
          TextEncoding::kShiftJis,        ErrorKind::kNone,
          std::string(walked.shown_name), walked.shown_name.empty() ? 0 : walked.name_start};
    });
  }

  void Listing() override { judging_.Flush(); }

  void Progress(const WalkCounts& counts) override {
    if (options_.progress) {
      options_.progress(counts.folders, counts.files, catalogue_->entries.size() - scripts_before_);
    }
  }

  // Delivers what the readers still judge.
  void Finish() { judging_.Finish(); }

  std::size_t threads() const { return judging_.threads(); }

 private:
  bool Recorded(ScanReason reason) const {
    const bool meant =
        reason == ScanReason::kNoVersionLine || reason == ScanReason::kCrOnlyLineEnds;
    return IsWarning(reason) || options_.record_rejections ||
           (reason == ScanReason::kWrongEncoding && options_.record_encodings) ||
           (meant && options_.record_meant_as_scripts);
  }

  // On the walk's thread or a reader's.
  void JudgeFile(Judgement& file, Judge& judge) {
    // The walk's own item comes back with what the file before it met.
    if (!file.error.ok()) file.error = Status::Ok();
    file.encoding = TextEncoding::kShiftJis;
    file.trusted = false;
    file.made = false;
    if (file.cached != nullptr) {
      if (!file.has_facts) file.has_facts = fs_.QueryFileFacts(*file.path, &file.facts).ok();
      if (file.has_facts && cache_->Trusts(*file.cached, file.facts)) {
        file.trusted = true;
        file.verdict = file.cached->verdict;
        file.encoding = file.cached->encoding;
        if (file.verdict == ScanReason::kAccepted) {
          // Made to its size: the catalogue keeps it as it is.
          file.title = std::string(file.cached->title);
          MakePath(file);
        }
        return;
      }
    }
    // Facts had before the file is opened do as well as those of the file opened: a change
    // in between changes them, and the next start reads the file again.
    const bool take_facts = learning_ && !file.has_facts;
    file.verdict =
        CheckScriptFile(fs_, *file.path, &judge.title, &judge.lines, &file.error, &file.encoding,
                        take_facts ? &file.facts : nullptr, take_facts ? &file.has_facts : nullptr);
    if (file.verdict == ScanReason::kAccepted) {
      file.title = std::move(judge.title);
      MakePath(file);
    }
  }

  // The catalogue's path of a file it takes.
  static void MakePath(Judgement& file) {
    std::string path;
    path.reserve(file.engine_folder->size() + file.engine_name.size());
    path.append(*file.engine_folder).append(file.engine_name);
    file.made_path = std::move(path);
    file.made = true;
  }

  // Puts a judged file into the catalogue, or its problem into the report.
  void Deliver(Judgement& done) {
    if (!done.check) {
      problems_.push_back(std::move(done.problem));
      return;
    }
    if (done.trusted) ++trusted_;
    if (done.verdict == ScanReason::kAccepted) {
      CatalogueEntry& script = catalogue_->entries.emplace_back();
      if (done.made) {
        script.path = std::move(done.made_path);
        script.title = std::move(done.title);
      } else {
        script.path.reserve(done.engine_folder->size() + done.engine_name.size());
        script.path.append(*done.engine_folder).append(done.engine_name);
        if (done.trusted) {
          script.title.assign(done.cached->title);
        } else {
          script.title = std::move(done.title);
        }
      }
      Learn(done, script.title);
      return;
    }
    Learn(done, {});
    if (done.verdict == ScanReason::kLineTooLong) {
      AddProblem(*done.path, ScanReason::kLineTooLong,
                 "a line is longer than " + std::to_string(LineReader::kMaxLineBytes) + " bytes");
    } else if (const EntryAccess opened = OpenedAccess(done.error);
               done.verdict == ScanReason::kUnreadable && !opened.ok()) {
      // Wine lists a FIFO or a link to a device as a file: only the open tells it.
      AddProblem(*done.path, EntryAccessReason(opened), EntryAccessDetail(opened));
    } else {
      AddProblem(*done.path, done.verdict, done.error.message(), done.encoding, done.error.kind());
    }
  }

  // Keeps what was found of a judged file for the next start, when one is to be written.
  void Learn(const Judgement& done, std::string_view title) {
    if (learning_ && done.has_facts) {
      options_.next_cache->Add(std::string_view(*done.path).substr(relative_at_), done.facts,
                               done.verdict, done.encoding, title);
    }
  }

  void AddProblem(const std::string& path, ScanReason reason, std::string detail,
                  TextEncoding encoding = TextEncoding::kShiftJis,
                  ErrorKind error = ErrorKind::kNone) {
    if (!Recorded(reason)) return;
    problems_.push_back({path, reason, std::move(detail), NameVerdict::kOk, encoding, error});
  }

  FileSystem& fs_;
  Catalogue* catalogue_;
  const ScanOptions& options_;
  std::vector<ScanProblem>& problems_;
  std::size_t& trusted_;
  const ScriptCache* const cache_ = options_.previous_cache;
  const bool learning_ = options_.next_cache != nullptr;
  // Where a candidate's path below the script folder starts.
  const std::size_t relative_at_;
  const std::size_t scripts_before_ = catalogue_->entries.size();
  OrderedJudging<Judgement, Judge> judging_;  // Last: it delivers into the rest until it goes.
};

}  // namespace

void SearchScripts(FileSystem& fs, const std::string& folder, const std::string& engine_folder,
                   Catalogue* catalogue, const ScanOptions& options, ScanReport* report) {
  WalkCounts counts{report->folders_seen, report->files_seen, report->candidates_seen};
  // The walk puts a separator after the folder unless it ends in one.
  const std::size_t relative_at =
      folder.size() + (folder.empty() || !fs.EndsInSeparator(folder) ? 1 : 0);
  Scan scan(fs, catalogue, options, relative_at, report);
  const EngineAccess unlimited(fs);
  WalkFolder(fs, folder, engine_folder, options.engine != nullptr ? *options.engine : unlimited,
             scan, &counts);
  scan.Finish();
  report->folders_seen = counts.folders;
  report->files_seen = counts.files;
  report->candidates_seen = counts.candidates;
  report->reader_threads = scan.threads();
  scan.Progress(counts);
}

}  // namespace rovanta
