// What the catalogue walk asks of Windows, call by call. Every call the program makes into
// another module, kernel32 or the C runtime, goes through its import table; the test points
// each entry of that table at a counter of its own that then jumps on to the function, so
// that a call added anywhere on the walk's way, by any name and through any library (a
// _wstat64 reaches the system as surely as a CreateFileW), shows here. Under Wine each of these
// calls is a trip to the Wine server, and on a cold disk each open and read is a wait: the counts
// per file are what the start costs.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "catalogue/script_cache.h"
#include "catalogue/script_search.h"
#include "platform/win32_file_system.h"
#include "tests/catalogue_lists.h"
#include "tests/win32_test_tree.h"

namespace rovanta {
namespace {

// Counts the calls of every function this program imports, from every module, while
// installed.
class ImportCallCounter {
 public:
  ImportCallCounter() {
    auto* base = reinterpret_cast<unsigned char*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    std::vector<std::pair<std::string, DWORD*>> found;
    for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         d->Name != 0; ++d) {
      auto* names = reinterpret_cast<IMAGE_THUNK_DATA32*>(base + d->OriginalFirstThunk);
      auto* table = reinterpret_cast<IMAGE_THUNK_DATA32*>(base + d->FirstThunk);
      for (; names->u1.AddressOfData != 0; ++names, ++table) {
        if (IMAGE_SNAP_BY_ORDINAL32(names->u1.Ordinal)) continue;
        // A module's data (the C runtime's _iob, _environ...) is imported through the same
        // table; pointed at code, its readers would read the thunk.
        if (!IsCode(table->u1.Function)) continue;
        const auto* by_name =
            reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
        found.emplace_back(reinterpret_cast<const char*>(by_name->Name),
                           reinterpret_cast<DWORD*>(&table->u1.Function));
      }
    }
    // Each entry: lock inc dword [count]; jmp dword [original]; both addresses absolute.
    constexpr std::size_t kThunkBytes = 16;
    slots_.resize(found.size());
    code_ = static_cast<unsigned char*>(
        VirtualAlloc(nullptr, found.size() * kThunkBytes, MEM_COMMIT, PAGE_EXECUTE_READWRITE));
    if (code_ == nullptr) return;
    for (std::size_t i = 0; i < found.size(); ++i) {
      Slot& slot = slots_[i];
      slot.name = found[i].first;
      slot.entry = found[i].second;
      slot.original = *slot.entry;
      unsigned char* thunk = code_ + i * kThunkBytes;
      const DWORD count_at = reinterpret_cast<DWORD>(&slot.count);
      const DWORD original_at = reinterpret_cast<DWORD>(&slot.original);
      thunk[0] = 0xF0;
      thunk[1] = 0xFF;
      thunk[2] = 0x05;
      std::memcpy(thunk + 3, &count_at, 4);
      thunk[7] = 0xFF;
      thunk[8] = 0x25;
      std::memcpy(thunk + 9, &original_at, 4);
      thunk[13] = thunk[14] = thunk[15] = 0xCC;
    }
    FlushInstructionCache(GetCurrentProcess(), code_, found.size() * kThunkBytes);
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      Point(slots_[i].entry, reinterpret_cast<DWORD>(code_ + i * kThunkBytes));
    }
  }

  ~ImportCallCounter() {
    for (Slot& slot : slots_) Point(slot.entry, slot.original);
    if (code_ != nullptr) VirtualFree(code_, 0, MEM_RELEASE);
  }

  bool installed() const { return code_ != nullptr && !slots_.empty(); }

  void Reset() {
    for (Slot& slot : slots_) InterlockedExchange(&slot.count, 0);
  }

  // The functions called since the last Reset, with their counts.
  std::map<std::string, long> Calls() const {
    std::map<std::string, long> calls;
    for (const Slot& slot : slots_) {
      if (slot.count != 0) calls[slot.name] = slot.count;
    }
    return calls;
  }

 private:
  struct Slot {
    std::string name;
    DWORD* entry = nullptr;
    DWORD original = 0;
    volatile LONG count = 0;
  };

  static bool IsCode(DWORD address) {
    MEMORY_BASIC_INFORMATION memory;
    if (VirtualQuery(reinterpret_cast<const void*>(address), &memory, sizeof memory) == 0) {
      return false;
    }
    constexpr DWORD kExecutable =
        PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    return memory.State == MEM_COMMIT && (memory.Protect & kExecutable) != 0;
  }

  static void Point(DWORD* entry, DWORD target) {
    DWORD old = 0;
    VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &old);
    *entry = target;
    VirtualProtect(entry, sizeof *entry, old, &old);
  }

  std::vector<Slot> slots_;
  unsigned char* code_ = nullptr;
};

// Work of the process itself, no question to the system: these may be called any number of
// times. Everything else is counted exactly.
const std::set<std::string>& Uncounted() {
  static const std::set<std::string> names = {
      "MultiByteToWideChar",
      "WideCharToMultiByte",
      "GetLastError",
      "SetLastError",
      "TlsGetValue",
      "TlsSetValue",
      "EnterCriticalSection",
      "LeaveCriticalSection",
      // The clock the walk times its reads by, read from memory the system shares.
      "QueryPerformanceCounter",
      "QueryPerformanceFrequency",
      // The C runtime's memory and strings, in the process's own memory.
      "malloc",
      "calloc",
      "realloc",
      "free",
      "memchr",
      "memcmp",
      "memcpy",
      "memmove",
      "memset",
      "strlen",
      "wcslen",
  };
  return names;
}

std::map<std::string, long> Counted(const std::map<std::string, long>& calls) {
  std::map<std::string, long> counted;
  for (const auto& [name, count] : calls) {
    if (Uncounted().count(name) == 0) counted[name] = count;
  }
  return counted;
}

// "#東方弾幕風" and the rest of a usable script, in code page 932.
const std::string kUsable =
    "#\x93\x8C\x95\xFB\x92\x65\x96\x8B\x95\x97\r\n#Title[t]\r\n#ScriptVersion[2]\r\nbody\r\n";

class Win32CallCountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testing::NewTestFolder("calls");
    ASSERT_FALSE(root_.empty()) << GetLastError();
    // What a process looks up once, at its first walk, is no part of any walk's cost: a
    // walk of a script folder with one script in it first.
    MakeDir("script");
    MakeFile("script\\warm.txt", "warm");
    std::vector<std::string> paths;
    Walk(&paths);
    ASSERT_TRUE(DeleteFileW(testing::Wide932(At("script\\warm.txt")).c_str()));
    ASSERT_TRUE(RemoveDirectoryW(testing::Wide932(At("script")).c_str()));
  }
  void TearDown() override { testing::RemoveTree(testing::Wide932(root_)); }

  std::string At(const std::string& relative) const { return root_ + "\\" + relative; }
  void MakeDir(const std::string& relative) {
    ASSERT_TRUE(CreateDirectoryW(testing::Wide932(At(relative)).c_str(), nullptr)) << relative;
  }
  void MakeFile(const std::string& relative, const std::string& contents) {
    const HANDLE h = CreateFileW(testing::Wide932(At(relative)).c_str(), GENERIC_WRITE, 0, nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << relative;
    DWORD written = 0;
    WriteFile(h, contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr);
    CloseHandle(h);
    ASSERT_EQ(written, contents.size());
  }

  ScanReport Walk(std::vector<std::string>* paths, const ScriptCache* previous = nullptr,
                  ScriptCacheWriter* next = nullptr) {
    Catalogue catalogue;
    ScanReport report;
    ScanOptions options;
    options.record_rejections = true;
    options.previous_cache = previous;
    options.next_cache = next;
    // What the backend asks per file, not what a pool of readers adds to start and feed its
    // threads: under Wine every call is slow enough for the scan to start them, or not.
    options.readers = ReaderPolicy::Never();
    SearchScripts(fs_, At("script"), "script\\", &catalogue, options, &report);
    *paths = testing::PathsOf(catalogue);
    return report;
  }

  Win32FileSystem fs_;
  std::string root_;
};

// Three folders; eight candidates of every kind a walk meets, each under 4 KiB; the rest
// only listed. "表" ends in the byte of a backslash.
constexpr long kFolders = 3, kEntries = 14, kCandidates = 8;

// A listing per folder, by its handle: the folder opened and closed. The calls that fetch its
// entries, many a call, go to GetFileInformationByHandleEx, which is looked up when first
// needed (Windows XP lacks it) and so passes no import table.
const std::map<std::string, long> kListingCalls = {
    {"CreateFileW", kFolders},
    {"CloseHandle", kFolders},
};

// What a walk asks of the system beyond its listings for each candidate it judges unopened
// and for each it opens: per candidate opened, one open, the device check on the handle, one
// read, one close.
std::map<std::string, long> ExpectedCalls(long opened) {
  std::map<std::string, long> expected = kListingCalls;
  if (opened > 0) {
    for (const char* call : {"CreateFileW", "GetFileType", "ReadFile", "CloseHandle"}) {
      expected[call] += opened;
    }
  }
  return expected;
}

TEST_F(Win32CallCountTest, AWalkOpensEachCandidateOnceAndAsksNothingElsePerFile) {
  MakeDir("script");
  MakeDir("script\\sub");
  MakeDir("script\\\x95\x5C");
  MakeFile("script\\a.txt", kUsable);
  MakeFile("script\\no version.txt", "#\x93\x8C\x95\xFB\x92\x65\x96\x8B\x95\x97\r\nplain\r\n");
  MakeFile("script\\empty.c", "");
  MakeFile("script\\image.png", "png");
  MakeFile("script\\sound.wav", "wav");
  MakeFile("script\\sub\\b.c", kUsable);
  MakeFile("script\\sub\\plural.txt", "#\x93\x8C\x95\xFB\x92\x65\x96\x8B\x95\x97[Plural]\r\n");
  MakeFile("script\\sub\\notes", "text");
  MakeFile("script\\\x95\x5C\\\x95\x5C.txt", kUsable);
  MakeFile("script\\\x95\x5C\\cr only.txt", "#\x93\x8C\x95\xFB\x92\x65\x96\x8B\x95\x97\rx\r");
  MakeFile("script\\\x95\x5C\\big.bmp", std::string(10000, 'b'));
  MakeFile("script\\\x95\x5C\\utf8.txt", "\xEF\xBB\xBFtext\r\n");

  ImportCallCounter counter;
  ASSERT_TRUE(counter.installed());
  std::vector<std::string> paths;
  counter.Reset();
  const ScanReport report = Walk(&paths);
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_EQ(report.folders_seen, 3u);
  EXPECT_EQ(report.files_seen, 12u);
  EXPECT_EQ(report.candidates_seen, static_cast<std::size_t>(kCandidates));
  EXPECT_EQ(Counted(counter.Calls()), ExpectedCalls(kCandidates));

  // A first start with the cache costs no call more: the facts it keeps are the listing's.
  // The cache's time is a minute on, so that none of these new files is too new to believe.
  const FILETIME later = testing::SecondsAgo(-60);
  const std::int64_t later_ns =
      static_cast<std::int64_t>(
          ((std::uint64_t{later.dwHighDateTime} << 32) | later.dwLowDateTime) -
          116444736000000000) *
      100;
  ScriptCacheWriter next(root_, later_ns);
  counter.Reset();
  Walk(&paths, nullptr, &next);
  EXPECT_EQ(Counted(counter.Calls()), ExpectedCalls(kCandidates));
  ASSERT_EQ(next.size(), static_cast<std::size_t>(kCandidates));

  // The second, with nothing changed, opens no candidate at all, nor asks a thing of one: its
  // listings are all it asks of the system, and it gives the same catalogue.
  ScriptCache previous;
  ScriptCacheProblem problem = ScriptCacheProblem::kNone;
  ASSERT_TRUE(previous.Load(next.Bytes(), root_, &problem));
  std::vector<std::string> second_paths;
  counter.Reset();
  const ScanReport second = Walk(&second_paths, &previous);
  EXPECT_EQ(Counted(counter.Calls()), ExpectedCalls(0));
  EXPECT_EQ(second.cache_trusted, static_cast<std::size_t>(kCandidates));
  EXPECT_EQ(second_paths, paths);

  // One candidate changed, one opened.
  ASSERT_TRUE(DeleteFileW(testing::Wide932(At("script\\sub\\b.c")).c_str()));
  MakeFile("script\\sub\\b.c", kUsable + "more\r\n");
  counter.Reset();
  const ScanReport changed = Walk(&second_paths, &previous);
  EXPECT_EQ(Counted(counter.Calls()), ExpectedCalls(1));
  EXPECT_EQ(changed.cache_trusted, static_cast<std::size_t>(kCandidates - 1));
  EXPECT_EQ(second_paths, paths);
}

}  // namespace
}  // namespace rovanta
