#include "catalogue/script_search.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "catalogue/reader_pool.h"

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
      switch (encoding) {
        case TextEncoding::kUtf8:
          return "saved as UTF-8";
        case TextEncoding::kUtf16:
          return "saved as UTF-16";
        case TextEncoding::kShiftJis:
        case TextEncoding::kNotShiftJis:
          return "not Shift-JIS text";
      }
      break;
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
  }
  return "unknown";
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

constexpr std::size_t kProgressEvery = 256;

const char* NameProblem(NameVerdict verdict) {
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

class FolderScan {
 public:
  FolderScan(FileSystem& fs, Catalogue* catalogue, const ScanOptions& options, ScanReport* report)
      : fs_(fs), catalogue_(catalogue), options_(options), report_(report) {}

  ~FolderScan() {
    // Every file handed to the readers is judged and its result delivered before the scan
    // ends, and the readers stop before what they use goes.
    Drain(true);
    pool_.reset();
  }

  // Delivers what the readers still judge, and tells the whole of it.
  void Finish() {
    Drain(true);
    Progress();
  }

  void Folder(const std::string& folder, const std::string& engine_folder, std::size_t depth,
              bool via_link) {
    const bool top = depth == 0;
    // Where folders come back only through links, a folder is looked at only at or below
    // one, and the folders above it then: most trees hold no link, and on some systems this
    // look costs more than listing the folder.
    OnPath here{&folder, FolderIdentity(), false, false};
    here.looked = !lazy_identities_ || via_link || links_on_path_ > 0;
    if (here.looked) {
      IdentifyPath();
      here.identified = fs_.IdentifyFolder(folder, &here.identity).ok();
      if (here.identified) {
        for (const OnPath& ancestor : path_) {
          if (!ancestor.identified || !(ancestor.identity == here.identity)) continue;
          Report(folder, ScanReason::kFolderLoop,
                 "it is " + *ancestor.path + " again, already being walked");
          return;
        }
      }
    }
    // What a folder needs is kept per level, from one folder to the next, so that the names
    // and paths of a folder reuse the room of those of the previous one.
    if (levels_.size() <= depth) levels_.resize(depth + 1);
    Level& level = levels_[depth];
    std::vector<FolderEntry>& entries = level.entries;
    // Only folders and the files named like scripts are of use here; the others are only
    // counted.
    std::size_t left_out = 0;
    Status listed = fs_.ListFolderFiltered(folder, IsScriptCandidateName, &entries, &left_out);
    const std::size_t files_before = report_->files_seen;
    report_->files_seen += left_out;
    if (report_->files_seen / kProgressEvery != files_before / kProgressEvery) Progress();
    // A missing script folder simply means an empty catalogue.
    if (!listed.ok() && !(top && listed.kind() == ErrorKind::kNotFound)) {
      Report(folder, ScanReason::kFolderUnlistable, listed.message());
    }
    ++report_->folders_seen;
    path_.push_back(here);
    links_on_path_ += via_link ? 1 : 0;

    const char separator = fs_.Separator();
    // The folder's part of every child path is written once; each entry only puts its name
    // after it, and only the entries that are looked at further need their path at all.
    std::string& child = level.child;
    child.assign(folder);
    if (child.empty() || !fs_.EndsInSeparator(child)) child.push_back(separator);
    const std::size_t prefix = child.size();
    std::string& engine_name = engine_name_;
    const LeadByteTable& name_lead = fs_.NameLeadBytes();
    for (const FolderEntry& entry : entries) {
      if (entry.kind == EntryKind::kFolder) {
        child.resize(prefix);
        child.append(entry.name);
        const NameVerdict name = fs_.EngineName(entry.name, &engine_name);
        if (name != NameVerdict::kOk) {
          Report(child, ScanReason::kNameNotRepresentable, NameProblem(name), name);
          continue;
        }
        level.engine_child.assign(engine_folder).append(engine_name).push_back('\\');
        Folder(child, level.engine_child, depth + 1, entry.via_link);
        continue;
      }
      if (++report_->files_seen % kProgressEvery == 0) Progress();
      if (!IsScriptCandidateName(entry.name, name_lead)) continue;
      ++report_->candidates_seen;
      child.resize(prefix);
      child.append(entry.name);
      if (entry.kind == EntryKind::kOther) {
        Report(child, ScanReason::kNotRegularFile, "it is a FIFO, socket or device");
        continue;
      }
      if (entry.kind == EntryKind::kBroken) {
        Report(child, ScanReason::kUnreadable, "it is a link whose target is missing");
        continue;
      }
      const NameVerdict name = fs_.EngineName(entry.name, &engine_name);
      if (name != NameVerdict::kOk) {
        Report(child, ScanReason::kNameNotRepresentable, NameProblem(name), name);
        continue;
      }
      CheckFile(child, engine_folder, engine_name);
    }
    path_.pop_back();
    links_on_path_ -= via_link ? 1 : 0;
    Progress();
  }

 private:
  // What judging files needs, kept from one file to the next: the scan's own and each
  // reader thread's.
  struct Reader {
    LineReader lines;
    std::string title;
  };

  // A file the scan handed on, or a problem it met while files before it were still being
  // judged: delivered in the walk's order, whoever judged them.
  struct Pending {
    enum class State { kQueued, kTaken, kDone };
    State state = State::kQueued;
    bool check = true;        // Else `problem` is all there is.
    std::string path;         // The file's own path.
    std::string engine_path;  // The catalogue's path for it.
    ScanReason verdict = ScanReason::kUnreadable;
    TextEncoding encoding = TextEncoding::kShiftJis;
    std::string title;
    Status error;
    ScanProblem problem;
  };

  bool Recorded(ScanReason reason) const {
    return IsWarning(reason) || options_.record_rejections ||
           (reason == ScanReason::kWrongEncoding && options_.record_encodings);
  }

  void Report(const std::string& path, ScanReason reason, std::string detail,
              NameVerdict name = NameVerdict::kOk) {
    if (!Recorded(reason)) return;
    if (pool_ == nullptr) {
      report_->problems.push_back({path, reason, std::move(detail), name});
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    Pending& pending = window_.emplace_back();
    pending.state = Pending::State::kDone;
    pending.check = false;
    pending.problem = {path, reason, std::move(detail), name};
  }

  // Judges a file, or hands it to the readers once reads are seen to wait on the disk.
  void CheckFile(const std::string& path, const std::string& engine_folder,
                 const std::string& engine_name) {
    if (pool_ == nullptr && !StartReaders()) {
      const auto start = std::chrono::steady_clock::now();
      Status error;
      TextEncoding encoding = TextEncoding::kShiftJis;
      const ScanReason verdict =
          CheckScriptFile(fs_, path, &reader_.title, &reader_.lines, &error, &encoding);
      inline_time_ += std::chrono::steady_clock::now() - start;
      ++inline_checks_;
      Deliver(path, verdict, encoding, &reader_.title, error, engine_folder, engine_name);
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      Pending& pending = window_.emplace_back();
      pending.path = path;
      pending.engine_path.reserve(engine_folder.size() + engine_name.size());
      pending.engine_path.append(engine_folder).append(engine_name);
    }
    pool_->Wake();
    Drain(false);
  }

  // Whether the readers run from here on: as asked, or, by default, once the files judged so
  // far took long enough each that they were waiting for the disk. A warm or small folder
  // never starts a thread.
  bool StartReaders() {
    if (options_.reader_threads == 0 || started_) return false;
    if (options_.reader_threads < 0) {
      constexpr auto kWorthIt = std::chrono::milliseconds(2);
      constexpr auto kSlowFile = std::chrono::microseconds(25);
      if (inline_time_ < kWorthIt || inline_time_ < kSlowFile * inline_checks_) return false;
    }
    started_ = true;
    const std::size_t threads = options_.reader_threads > 0
                                    ? static_cast<std::size_t>(options_.reader_threads)
                                    : kReaderThreads;
    readers_.resize(threads);
    pool_ = std::make_unique<ReaderPool>(
        threads, [this](std::size_t worker) { return JudgeNext(readers_[worker]); });
    if (pool_->size() == 0) pool_.reset();
    report_->reader_threads = pool_ != nullptr ? pool_->size() : 0;
    return pool_ != nullptr;
  }

  // A reader's turn: judges the first file no one has taken; false when there is none.
  bool JudgeNext(Reader& reader) {
    Pending* pending = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pending = TakeQueued();
    }
    if (pending == nullptr) return false;
    Judge(*pending, reader);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pending->state = Pending::State::kDone;
    }
    judged_.notify_all();
    return true;
  }

  // The first queued file, marked taken; with mutex_ held. The deque keeps each entry where
  // it is while others are added at its end or taken off its front.
  Pending* TakeQueued() {
    const std::uint64_t size = delivered_ + window_.size();
    if (next_queued_ < delivered_) next_queued_ = delivered_;
    while (next_queued_ < size) {
      Pending& pending = window_[next_queued_ - delivered_];
      ++next_queued_;
      if (pending.check && pending.state == Pending::State::kQueued) {
        pending.state = Pending::State::kTaken;
        return &pending;
      }
    }
    return nullptr;
  }

  void Judge(Pending& pending, Reader& reader) {
    pending.verdict = CheckScriptFile(fs_, pending.path, &reader.title, &reader.lines,
                                      &pending.error, &pending.encoding);
    if (pending.verdict == ScanReason::kAccepted) pending.title = std::move(reader.title);
  }

  // Delivers what is done at the front of the window, in the walk's order; with `all`, waits
  // for everything, and otherwise only while the window is full. The scan judges a file
  // itself rather than wait for a reader to take it.
  void Drain(bool all) {
    if (pool_ == nullptr) return;
    std::unique_lock<std::mutex> lock(mutex_);
    while (!window_.empty()) {
      Pending& front = window_.front();
      if (front.state == Pending::State::kDone) {
        Pending done = std::move(front);
        window_.pop_front();
        ++delivered_;
        lock.unlock();
        if (done.check) {
          Deliver(done.path, done.verdict, done.encoding, &done.title, done.error, done.engine_path,
                  {});
        } else {
          report_->problems.push_back(std::move(done.problem));
        }
        lock.lock();
        continue;
      }
      if (!all && window_.size() < kWindow) break;
      if (front.state == Pending::State::kQueued) {
        front.state = Pending::State::kTaken;
        lock.unlock();
        Judge(front, reader_);
        lock.lock();
        front.state = Pending::State::kDone;
        continue;
      }
      judged_.wait(lock);
    }
  }

  // Puts a judged file into the catalogue, or its problem into the report.
  void Deliver(const std::string& file, ScanReason verdict, TextEncoding encoding,
               std::string* title, const Status& error, const std::string& engine_folder,
               std::string_view engine_name) {
    if (verdict == ScanReason::kAccepted) {
      CatalogueEntry& script = catalogue_->entries.emplace_back();
      script.path.reserve(engine_folder.size() + engine_name.size());
      script.path.append(engine_folder).append(engine_name);
      script.title = std::move(*title);
    } else if (verdict == ScanReason::kLineTooLong) {
      AddProblem(file, ScanReason::kLineTooLong,
                 "a line is longer than " + std::to_string(LineReader::kMaxLineBytes) + " bytes");
    } else {
      AddProblem(file, verdict, error.message(), encoding);
    }
  }

  void AddProblem(const std::string& path, ScanReason reason, std::string detail,
                  TextEncoding encoding = TextEncoding::kShiftJis) {
    if (!Recorded(reason)) return;
    report_->problems.push_back({path, reason, std::move(detail), NameVerdict::kOk, encoding});
  }

  // Looks at the folders on the walk's path that were not looked at yet.
  void IdentifyPath() {
    for (OnPath& ancestor : path_) {
      if (ancestor.looked) continue;
      ancestor.looked = true;
      ancestor.identified = fs_.IdentifyFolder(*ancestor.path, &ancestor.identity).ok();
    }
  }

  void Progress() {
    if (options_.progress) {
      options_.progress(report_->folders_seen, report_->files_seen,
                        catalogue_->entries.size() - scripts_before_);
    }
  }

  FileSystem& fs_;
  Catalogue* catalogue_;
  const ScanOptions& options_;
  ScanReport* report_;
  const std::size_t scripts_before_ = catalogue_->entries.size();
  Reader reader_;
  struct Level {
    std::vector<FolderEntry> entries;
    std::string child;         // Path of the entry being looked at.
    std::string engine_child;  // The engine's path of the folder being entered.
  };
  std::deque<Level> levels_;  // A deque: a level stays put while deeper ones are added.
  std::string engine_name_;
  // The folders being walked, from the top down. Their paths live in the callers' levels for
  // as long as they are walked.
  struct OnPath {
    const std::string* path;
    FolderIdentity identity;
    bool identified;
    bool looked;
  };
  std::vector<OnPath> path_;
  const bool lazy_identities_ = fs_.FoldersRepeatOnlyThroughLinks();
  std::size_t links_on_path_ = 0;

  // Reading in parallel: the files handed on and not yet delivered, in the walk's order.
  static constexpr std::size_t kReaderThreads = 8;
  static constexpr std::size_t kWindow = 1024;
  std::chrono::steady_clock::duration inline_time_{};
  std::size_t inline_checks_ = 0;
  bool started_ = false;
  std::mutex mutex_;
  std::condition_variable judged_;
  std::deque<Pending> window_;
  std::uint64_t delivered_ = 0;    // Entries taken off the window's front so far.
  std::uint64_t next_queued_ = 0;  // Where the readers look first, counted as delivered_ is.
  std::vector<Reader> readers_;
  std::unique_ptr<ReaderPool> pool_;  // Last: its threads stop before the rest goes.
};

}  // namespace

void SearchScripts(FileSystem& fs, const std::string& folder, const std::string& engine_folder,
                   Catalogue* catalogue, const ScanOptions& options, ScanReport* report) {
  FolderScan scan(fs, catalogue, options, report);
  scan.Folder(folder, engine_folder, 0, false);
  scan.Finish();
}

const char* NameVerdictText(NameVerdict verdict) { return NameProblem(verdict); }

}  // namespace rovanta
