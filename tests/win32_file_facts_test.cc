// What Windows, and Wine, tell of a file without reading it, whichever way they are asked: a
// listing by handle, the query of one file, an open reader. Wine (8.0) tells the inode's
// number as the file's id and the inode's change time as its change time.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/win32_file_facts.h"
#include "platform/win32_file_system.h"
#include "tests/win32_test_tree.h"

namespace rovanta {
namespace {

constexpr std::uint64_t kUnixEpoch = 116444736000000000;
constexpr std::int64_t kMaxNs = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMinNs = std::numeric_limits<std::int64_t>::min();

FILETIME FileTime(std::uint64_t ticks) {
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

TEST(Win32FileFactsTest, WindowsUnitsBecomeTheFactsClampedAtTheirEnds) {
  const struct {
    std::uint64_t ticks;
    std::int64_t ns;
  } times[] = {
      {kUnixEpoch, 0},
      {kUnixEpoch + 1, 100},
      {kUnixEpoch - 1, -100},
      {kUnixEpoch + 17000000000000000, 1700000000000000000},
      {kUnixEpoch + kMaxNs / 100, kMaxNs / 100 * 100},
      {kUnixEpoch + kMaxNs / 100 + 1, kMaxNs},
      {std::numeric_limits<std::uint64_t>::max(), kMaxNs},
      {0, kMinNs},
  };
  for (const auto& t : times) {
    EXPECT_EQ(Win32TimeNs(t.ticks), t.ns) << t.ticks;
  }
  EXPECT_EQ(Win32FileFacts(0x100000002, kUnixEpoch + 3, kUnixEpoch + 5, 0x0123456789ABCDEF),
            (FileFacts{.size = 0x100000002,
                       .last_write_ns = 300,
                       .identity = 0x0123456789ABCDEF,
                       .changed_ns = 500}));
  EXPECT_EQ(Win32FileFactsWithoutId(7, 0x0123456789ABCDEF, kUnixEpoch + 3),
            (FileFacts{.size = 7, .last_write_ns = 300, .identity = 0x0123456789ABCDEF}));
}

// An entry of a listing by handle, as Windows lays it out: FILE_ID_BOTH_DIR_INFO.
struct ListedEntryBytes {
  alignas(8) unsigned char bytes[112] = {};
  template <typename T>
  void Put(std::size_t at, T value) {
    std::memcpy(bytes + at, &value, sizeof value);
  }
};

TEST(Win32FileFactsTest, OnlyARegularFileThatIsNoLinkListsFacts) {
  const struct {
    DWORD attributes;
    bool told;
  } cases[] = {
      {FILE_ATTRIBUTE_NORMAL, true},
      {FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, true},
      {FILE_ATTRIBUTE_DIRECTORY, false},
      {FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT, false},
      {FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, false},
      {FILE_ATTRIBUTE_DEVICE, false},
  };
  for (const auto& c : cases) {
    WIN32_FIND_DATAW data = {};
    data.dwFileAttributes = c.attributes;
    data.nFileSizeLow = 7;
    data.ftCreationTime = FileTime(5);
    data.ftLastWriteTime = FileTime(kUnixEpoch + 3);
    FileFacts facts;
    ASSERT_EQ(ListedFileFacts(data, &facts), c.told) << c.attributes;
    if (c.told) {
      EXPECT_EQ(facts, (FileFacts{.size = 7, .last_write_ns = 300, .identity = 5}));
    }
    // The same in a listing by handle, each field where Windows puts it.
    ListedEntryBytes entry;
    entry.Put<std::uint64_t>(8, 5);                // Creation
    entry.Put<std::uint64_t>(16, kUnixEpoch + 9);  // Last access
    entry.Put<std::uint64_t>(24, kUnixEpoch + 3);  // Last write
    entry.Put<std::uint64_t>(32, kUnixEpoch + 4);  // Change
    entry.Put<std::uint64_t>(40, 7);               // End of file
    entry.Put<std::uint64_t>(48, 4096);            // Allocation
    entry.Put<DWORD>(56, c.attributes);
    entry.Put<std::uint64_t>(96, 0x1122334455667788);  // File id
    ASSERT_EQ(ListedFileFacts(entry.bytes, &facts), c.told) << c.attributes;
    if (c.told) {
      EXPECT_EQ(
          facts,
          (FileFacts{
              .size = 7, .last_write_ns = 300, .identity = 0x1122334455667788, .changed_ns = 400}));
    }
  }
}

// "表", whose trail byte is the backslash, so that each call meets the path in code page 932.
constexpr char kHyou[] = "\x95\x5C";

class Win32FileFactsOnDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testing::NewTestFolder("facts");
    ASSERT_FALSE(root_.empty()) << GetLastError();
  }
  void TearDown() override { testing::RemoveTree(testing::Wide932(root_)); }

  std::string At(const std::string& relative) const { return root_ + "\\" + relative; }

  // Writes the whole of `relative`, made anew or over what it held; its last write is then
  // `last_write` (100 ns since 1601) when given, and its creation time `creation`.
  void Put(const std::string& relative, const std::string& contents,
           std::optional<std::uint64_t> last_write = std::nullopt,
           std::optional<std::uint64_t> creation = std::nullopt) {
    const HANDLE h = CreateFileW(testing::Wide932(At(relative)).c_str(), GENERIC_WRITE, 0, nullptr,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << relative << " " << GetLastError();
    DWORD written = 0;
    WriteFile(h, contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr);
    SetEndOfFile(h);
    const FILETIME write_time = FileTime(last_write.value_or(0));
    const FILETIME creation_time = FileTime(creation.value_or(0));
    if (last_write || creation) {
      EXPECT_TRUE(SetFileTime(h, creation ? &creation_time : nullptr, nullptr,
                              last_write ? &write_time : nullptr));
    }
    CloseHandle(h);
    ASSERT_EQ(written, contents.size());
  }

  FileFacts Query(const std::string& relative) {
    FileFacts facts;
    const Status status = fs_.QueryFileFacts(At(relative), &facts);
    EXPECT_TRUE(status.ok()) << status.message();
    return facts;
  }

  Win32FileSystem fs_;
  std::string root_;
};

// A time in 2023, whole seconds and a part, in 100 ns since 1601.
constexpr std::uint64_t kThen = kUnixEpoch + 16800000001234567;

TEST_F(Win32FileFactsOnDiskTest, ListingQueryAndReaderTellTheSameFacts) {
  const std::string name = std::string(kHyou) + ".txt";
  ASSERT_TRUE(CreateDirectoryW(testing::Wide932(At(kHyou)).c_str(), nullptr));
  Put(name, "twelve bytes", kThen);

  std::vector<FolderEntry> entries;
  ASSERT_TRUE(fs_.ListFolder(root_, &entries).ok());
  ASSERT_EQ(entries.size(), 2u);
  const FolderEntry* file = nullptr;
  for (const FolderEntry& e : entries) {
    if (e.name == name) file = &e;
    if (e.name == kHyou) {
      EXPECT_FALSE(e.has_facts);
    }
  }
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(file->has_facts);
  EXPECT_EQ(file->facts.size, 12u);
  EXPECT_EQ(file->facts.last_write_ns, 1680000000123456700);
  EXPECT_EQ(Query(name), file->facts);
  std::unique_ptr<FileReader> reader;
  ASSERT_TRUE(fs_.OpenForReading(At(name), &reader).ok());
  FileFacts facts;
  const Status status = reader->Facts(&facts);
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(facts, file->facts);
}

TEST_F(Win32FileFactsOnDiskTest, TellsNoFactsOfWhatIsNoRegularFile) {
  ASSERT_TRUE(CreateDirectoryW(testing::Wide932(At("sub")).c_str(), nullptr));
  Put("a.txt", "a");
  const struct {
    const char* name;
    ErrorKind kind;
  } cases[] = {
      {"missing.txt", ErrorKind::kNotFound},
      {"missing\\a.txt", ErrorKind::kNotFound},
      {"a.txt\\inside", ErrorKind::kNotFound},
      {"sub", ErrorKind::kNotRegularFile},
  };
  for (const auto& c : cases) {
    FileFacts facts;
    const Status status = fs_.QueryFileFacts(At(c.name), &facts);
    EXPECT_EQ(status.kind(), c.kind) << c.name << ": " << status.message();
    EXPECT_EQ(status.path(), At(c.name));
  }
}

// Whatever keeps the size and the last write, the facts tell: a write in place with the
// last write set back (by the change time), a file renamed over it (by its id), on Windows
// and under Wine alike. A rename changes nothing.
TEST_F(Win32FileFactsOnDiskTest, FactsTellAChangedOrReplacedFile) {
  Put("a.txt", "before", kThen, kThen - 10000000);
  const FileFacts old = Query("a.txt");
  EXPECT_EQ(old.last_write_ns, Win32TimeNs(kThen));
  EXPECT_NE(old.identity, 0u);

  Put("a.txt", "after!");
  const FileFacts written = Query("a.txt");
  EXPECT_EQ(written.size, old.size);
  EXPECT_NE(written.last_write_ns, old.last_write_ns);
  EXPECT_EQ(written.identity, old.identity) << "the same file";

  // Written again, its last write set back to what it was: only the change time tells.
  Put("a.txt", "before", kThen);
  const FileFacts set_back = Query("a.txt");
  EXPECT_EQ(set_back.last_write_ns, old.last_write_ns);
  EXPECT_NE(set_back, old);

  Put("b.txt", "other!", kThen);
  ASSERT_TRUE(MoveFileExW(testing::Wide932(At("b.txt")).c_str(),
                          testing::Wide932(At("a.txt")).c_str(), MOVEFILE_REPLACE_EXISTING));
  const FileFacts replaced = Query("a.txt");
  EXPECT_EQ(replaced.size, set_back.size);
  EXPECT_EQ(replaced.last_write_ns, set_back.last_write_ns);
  EXPECT_NE(replaced.identity, set_back.identity);

  ASSERT_TRUE(
      MoveFileExW(testing::Wide932(At("a.txt")).c_str(), testing::Wide932(At("c.txt")).c_str(), 0));
  const FileFacts renamed = Query("c.txt");
  EXPECT_EQ(renamed.identity, replaced.identity);
  EXPECT_EQ(renamed.size, replaced.size);
  EXPECT_EQ(renamed.last_write_ns, replaced.last_write_ns);
}

TEST(Win32ProcessTest, KeepsItsCacheInTheLocalApplicationDataFolder) {
  std::string folder;
  const Status status = ThisProcess().UserCacheFolder(&folder);
  ASSERT_TRUE(status.ok()) << status.message();
  const std::string tail = "\\Rovanta";
  ASSERT_GT(folder.size(), tail.size());
  EXPECT_EQ(folder.substr(folder.size() - tail.size()), tail);
  const std::string above = folder.substr(0, folder.size() - tail.size());
  const DWORD attributes = GetFileAttributesW(testing::Wide932(above).c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << above;
  EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u) << above;
}

// Where the user's folder holds a character code page 932 lacks, as a Western user's name
// may, there is no such path for this program. Wine's prefix is the test's own, so its
// registry may tell another local application data folder for a while.
TEST(Win32ProcessTest, ACacheFolderCodePage932CannotSpellIsNone) {
  if (!testing::UnderWine()) GTEST_SKIP() << "changes the user's folders only in a Wine prefix";
  const wchar_t* key_name =
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  HKEY key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key_name, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key),
            ERROR_SUCCESS);
  wchar_t was[MAX_PATH] = {};
  DWORD was_bytes = sizeof was;
  DWORD type = 0;
  const bool had = RegQueryValueExW(key, L"Local AppData", nullptr, &type,
                                    reinterpret_cast<BYTE*>(was), &was_bytes) == ERROR_SUCCESS;
  const struct {
    std::wstring folder;
    ErrorKind kind;
    std::string path;
  } cases[] = {
      // 表 at any system code page, as the bytes of code page 932.
      {L"C:\\users\\\x8868\\AppData\\Local", ErrorKind::kNone,
       "C:\\users\\\x95\x5C\\AppData\\Local\\Rovanta"},
      {L"C:\\users\\Jos\x00E9\\AppData\\Local", ErrorKind::kNotRepresentable, ""},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(RegSetValueExW(key, L"Local AppData", 0, REG_EXPAND_SZ,
                             reinterpret_cast<const BYTE*>(c.folder.c_str()),
                             static_cast<DWORD>((c.folder.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    std::string folder;
    const Status status = ThisProcess().UserCacheFolder(&folder);
    EXPECT_EQ(status.kind(), c.kind) << status.message();
    if (status.ok()) {
      EXPECT_EQ(folder, c.path);
    }
  }
  if (had) {
    RegSetValueExW(key, L"Local AppData", 0, type, reinterpret_cast<const BYTE*>(was), was_bytes);
  } else {
    RegDeleteValueW(key, L"Local AppData");
  }
  RegCloseKey(key);
}

}  // namespace
}  // namespace rovanta
