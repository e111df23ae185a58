#include "platform/win32_file_system.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/engine_name.h"
#include "platform/cp932_text.h"
#include "platform/native_file_system.h"
#include "platform/process.h"
#include "tests/listing_orders.h"
#include "tests/win32_test_tree.h"

namespace rovanta {
namespace {

// "表" in code page 932: its trail byte is the backslash.
constexpr char kHyou[] = "\x95\x5C";

// A fresh folder under the temporary folder for each test, removed with all it holds.
class Win32FileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testing::NewTestFolder("test");
    ASSERT_FALSE(root_.empty()) << GetLastError();
  }

  void TearDown() override {
    if (!root_.empty()) testing::RemoveTree(WideRoot());
  }

  std::string At(const std::string& relative) const { return root_ + "\\" + relative; }
  std::wstring WideRoot() const {
    wchar_t wide[MAX_PATH];
    const int n = MultiByteToWideChar(CP_ACP, 0, root_.c_str(), -1, wide, MAX_PATH);
    return n > 0 ? std::wstring(wide) : std::wstring();
  }
  std::wstring WideAt(const std::wstring& relative) const { return WideRoot() + L"\\" + relative; }

  // Made with the plain API, so that a fault in the code under test cannot hide in setup.
  void MakeFile(const std::string& relative, const std::string& contents) {
    const HANDLE h = CreateFileA(At(relative).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << relative << " " << GetLastError();
    DWORD written = 0;
    const BOOL ok =
        WriteFile(h, contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr);
    CloseHandle(h);
    ASSERT_TRUE(ok);
    ASSERT_EQ(written, contents.size());
  }
  void MakeDir(const std::string& relative) {
    ASSERT_TRUE(CreateDirectoryA(At(relative).c_str(), nullptr)) << relative;
  }

  // Reads through the backend in small pieces, so that a reader that loses or repeats
  // bytes between calls shows.
  std::string ReadAll(const std::string& path) {
    std::unique_ptr<FileReader> reader;
    const Status opened = fs_.OpenForReading(path, &reader);
    EXPECT_TRUE(opened.ok()) << opened.message();
    if (!opened.ok()) return "<unopened>";
    std::string all;
    char buffer[3];
    for (;;) {
      std::size_t got = 0;
      const Status read = reader->Read(buffer, sizeof buffer, &got);
      EXPECT_TRUE(read.ok()) << read.message();
      if (!read.ok() || got == 0) break;
      all.append(buffer, got);
    }
    return all;
  }

  // Names of a listing, sorted: the platform's own order is not what these tests are about.
  std::vector<std::string> SortedNames(const std::string& path) {
    std::vector<FolderEntry> entries;
    const Status status = fs_.ListFolder(path, &entries);
    EXPECT_TRUE(status.ok()) << status.message();
    std::vector<std::string> names;
    for (const FolderEntry& e : entries) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    return names;
  }

  Win32FileSystem fs_;
  std::string root_;
};

TEST_F(Win32FileSystemTest, ProbeTellsFoldersFilesAndNothing) {
  MakeDir("folder");
  MakeFile("file.txt", "x");
  const struct {
    std::string relative;
    ProbeResult expected;
  } cases[] = {
      {"folder", ProbeResult::kFolder},
      {"file.txt", ProbeResult::kNonFolder},
      {"missing", ProbeResult::kNothing},
      {"missing\\file.txt", ProbeResult::kNothing},
      {"file.txt\\inside", ProbeResult::kNothing},
      {"folder\\", ProbeResult::kNothing},
      {"folder/", ProbeResult::kNothing},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fs_.Probe(At(c.relative)), c.expected) << c.relative;
  }
  EXPECT_EQ(fs_.Probe(""), ProbeResult::kNothing);
}

// Every failure must come out as the kind callers branch on, with a message naming the path.
TEST_F(Win32FileSystemTest, FailuresMapToKindsAndNameThePath) {
  MakeDir("folder");
  MakeFile("file.txt", "old");
  MakeFile("other.txt", "other");
  std::unique_ptr<FileReader> reader;
  std::unique_ptr<FileWriter> writer;
  std::vector<FolderEntry> entries;
  FolderIdentity identity;
  const struct {
    const char* what;
    std::function<Status()> run;
    ErrorKind expected;
    std::string path;
  } cases[] = {
      {"folder made twice", [&] { return fs_.MakeFolder(At("folder")); }, ErrorKind::kAlreadyExists,
       At("folder")},
      {"folder over a file", [&] { return fs_.MakeFolder(At("file.txt")); },
       ErrorKind::kAlreadyExists, At("file.txt")},
      {"folder in a missing one", [&] { return fs_.MakeFolder(At("missing\\sub")); },
       ErrorKind::kNotFound, At("missing\\sub")},
      {"listing a missing folder", [&] { return fs_.ListFolder(At("missing"), &entries); },
       ErrorKind::kNotFound, At("missing")},
      {"listing a file", [&] { return fs_.ListFolder(At("file.txt"), &entries); },
       ErrorKind::kNotFound, At("file.txt")},
      {"identifying a missing folder", [&] { return fs_.IdentifyFolder(At("missing"), &identity); },
       ErrorKind::kNotFound, At("missing")},
      {"reading a missing file", [&] { return fs_.OpenForReading(At("missing.txt"), &reader); },
       ErrorKind::kNotFound, At("missing.txt")},
      {"creating over a file", [&] { return fs_.CreateNewFile(At("file.txt"), &writer); },
       ErrorKind::kAlreadyExists, At("file.txt")},
      {"creating over a folder", [&] { return fs_.CreateNewFile(At("folder"), &writer); },
       ErrorKind::kAlreadyExists, At("folder")},
      {"creating in a missing folder",
       [&] { return fs_.CreateNewFile(At("missing\\a.txt"), &writer); }, ErrorKind::kNotFound,
       At("missing\\a.txt")},
      {"renaming onto a file", [&] { return fs_.RenameNoReplace(At("other.txt"), At("file.txt")); },
       ErrorKind::kAlreadyExists, At("file.txt")},
      {"renaming a missing file",
       [&] { return fs_.RenameReplacing(At("missing.txt"), At("file.txt")); }, ErrorKind::kNotFound,
       At("file.txt")},
      {"removing a missing file", [&] { return fs_.RemoveFile(At("missing.txt")); },
       ErrorKind::kNotFound, At("missing.txt")},
  };
  for (const auto& c : cases) {
    const Status status = c.run();
    EXPECT_EQ(status.kind(), c.expected) << c.what << ": " << status.message();
    const std::string& m = status.message();
    EXPECT_EQ(m.rfind("cannot ", 0), 0u) << c.what << ": " << m;
    EXPECT_NE(m.find(" " + c.path + ": "), std::string::npos) << c.what << ": " << m;
    ASSERT_FALSE(m.empty());
    EXPECT_TRUE(m.back() != '\n' && m.back() != '\r' && m.back() != '.') << c.what << ": " << m;
  }
  // None of the refused operations may have touched what was there.
  EXPECT_EQ(ReadAll(At("file.txt")), "old");
  EXPECT_EQ(ReadAll(At("other.txt")), "other");
  EXPECT_EQ(SortedNames(root_), (std::vector<std::string>{"file.txt", "folder", "other.txt"}));
}

// A file another program holds without sharing is in use, not refused: the player can close
// that program, so the words for it differ where the system tells it.
TEST_F(Win32FileSystemTest, AFileHeldByAnotherProgramIsInUse) {
  MakeFile("list.txt", "old");
  const HANDLE held = CreateFileA(At("list.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE) << GetLastError();
  std::unique_ptr<FileReader> reader;
  const Status opened = fs_.OpenForReading(At("list.txt"), &reader);
  EXPECT_EQ(opened.kind(), ErrorKind::kInUse) << opened.message();
  // Replacing it is refused too, but the rename only says "access denied", as it says for a
  // folder it cannot write to: the words for that name both causes.
  const Status replaced = fs_.ReplaceWholeFile(At("list.txt"), "new");
  EXPECT_FALSE(replaced.ok());
  EXPECT_EQ(replaced.path(), At("list.txt"));
  CloseHandle(held);
  EXPECT_EQ(ReadAll(At("list.txt")), "old");
  EXPECT_EQ(SortedNames(root_), std::vector<std::string>{"list.txt"});
}

TEST_F(Win32FileSystemTest, ListFolderSkipsDotsAndClassifies) {
  MakeDir("sub");
  MakeDir("sub\\inner");
  MakeFile("a.txt", "a");
  MakeFile("b.c", "");
  std::vector<FolderEntry> entries;
  // With and without a separator of the caller's at the end, the listing is the same.
  for (const std::string& path : {root_, root_ + "\\"}) {
    ASSERT_TRUE(fs_.ListFolder(path, &entries).ok()) << path;
    ASSERT_EQ(entries.size(), 3u) << path;
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& x, const FolderEntry& y) { return x.name < y.name; });
    EXPECT_EQ(entries[0].name, "a.txt");
    EXPECT_EQ(entries[0].kind, EntryKind::kRegularFile);
    EXPECT_EQ(entries[1].name, "b.c");
    EXPECT_EQ(entries[1].kind, EntryKind::kRegularFile);
    EXPECT_EQ(entries[2].name, "sub");
    EXPECT_EQ(entries[2].kind, EntryKind::kFolder);
    for (const FolderEntry& e : entries) EXPECT_FALSE(e.via_link) << e.name;
  }
  // A listing of an empty folder is empty, not a failure, and clears what was there.
  MakeDir("empty");
  ASSERT_TRUE(fs_.ListFolder(At("empty"), &entries).ok());
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ(SortedNames(At("sub")), std::vector<std::string>{"inner"});
}

// The rows the POSIX listing is sorted to: the order Windows (and Wine) list in, whatever
// the system's code page, is what that one copies.
TEST_F(Win32FileSystemTest, ListsEachFolderInTheOrderThePosixBuildCopies) {
  auto wide_of_utf8 = [](const std::string& utf8) {
    std::wstring wide(utf8.size(), L'\0');
    wide.resize(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                    static_cast<int>(utf8.size()), wide.data(),
                                    static_cast<int>(wide.size())));
    return wide;
  };
  int folder = 0;
  for (const std::vector<std::string>& order : testing::WindowsListingOrders()) {
    const std::string at = "order" + std::to_string(folder++);
    MakeDir(at);
    std::vector<std::string> expected;
    for (auto name = order.rbegin(); name != order.rend(); ++name) {
      const std::wstring wide = wide_of_utf8(*name);
      ASSERT_FALSE(wide.empty()) << *name;
      const HANDLE h =
          CreateFileW((WideAt(testing::Wide932(at)) + L"\\" + wide).c_str(), GENERIC_WRITE, 0,
                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(h, INVALID_HANDLE_VALUE) << *name;
      CloseHandle(h);
      expected.insert(expected.begin(), testing::Narrow932(wide));
    }
    std::vector<FolderEntry> entries;
    ASSERT_TRUE(fs_.ListFolder(At(at), &entries).ok());
    std::vector<std::string> names;
    for (const FolderEntry& e : entries) names.push_back(e.name);
    EXPECT_EQ(names, expected);
  }
}

TEST_F(Win32FileSystemTest, EngineNameRefusesBytesNoWindowsNameHolds) {
  for (const char* name : {"a.txt", "script list.txt", "~$.c", "a]b[c", "x#y"}) {
    std::string engine;
    EXPECT_EQ(EngineName(fs_.NativeNameEncoding(), name, &engine), NameVerdict::kOk) << name;
    EXPECT_EQ(engine, name);
  }
  for (const char* name :
       {"a*b", "a:b", "a|b", "a<b", "a>b", "a\"b", "a/b", "a\\b", "a\x01", "\x1F"}) {
    std::string engine = "unchanged";
    EXPECT_EQ(EngineName(fs_.NativeNameEncoding(), name, &engine), NameVerdict::kForbiddenCharacter)
        << name;
  }
  // No Windows name holds a '?': in a listed name it stands for a character code page 932
  // cannot hold.
  std::string engine;
  EXPECT_EQ(EngineName(fs_.NativeNameEncoding(), "a?b.txt", &engine),
            NameVerdict::kNotRepresentable);
}

// Names in code page 932 whose trail byte is '\' or '|' must pass through every call as they
// are, and must never be cut at that byte.
TEST_F(Win32FileSystemTest, DoubleByteNamesWithSeparatorTrailBytesRoundTrip) {
  EXPECT_TRUE(NameLeadBytes(fs_.NativeNameEncoding()).IsLead('\x95'));
  EXPECT_TRUE(NameLeadBytes(fs_.NativeNameEncoding()).IsLead('\xE0'));
  EXPECT_FALSE(NameLeadBytes(fs_.NativeNameEncoding()).IsLead('\\'));
  EXPECT_FALSE(NameLeadBytes(fs_.NativeNameEncoding()).IsLead('\xA0'));
  EXPECT_TRUE(ScriptTextLeadBytes().IsLead('\x95'));

  const std::string file = std::string(kHyou) + ".txt";
  const std::string folder = kHyou;            // Ends in the byte 0x5C.
  const std::string pipe_name = "\x83\x7C.c";  // "ポ": trail byte '|'.
  std::unique_ptr<FileWriter> writer;
  ASSERT_TRUE(fs_.CreateNewFile(At(file), &writer).ok());
  ASSERT_TRUE(writer->Write("first line\r\nsecond").ok());
  ASSERT_TRUE(writer->Close().ok());
  ASSERT_TRUE(fs_.MakeFolder(At(folder)).ok());
  ASSERT_TRUE(fs_.WriteNewFile(At(folder) + "\\" + pipe_name, "inside").ok());

  // The bytes must mean 表 to Windows, not some other name that happens to work both ways.
  EXPECT_NE(GetFileAttributesW(WideAt(L"\u8868.txt").c_str()), INVALID_FILE_ATTRIBUTES);

  std::vector<FolderEntry> entries;
  ASSERT_TRUE(fs_.ListFolder(root_, &entries).ok());
  ASSERT_EQ(entries.size(), 2u);
  for (const FolderEntry& e : entries) {
    EXPECT_TRUE(e.name == file || e.name == folder) << e.name;
    EXPECT_EQ(e.kind, e.name == folder ? EntryKind::kFolder : EntryKind::kRegularFile) << e.name;
    std::string engine;
    EXPECT_EQ(EngineName(fs_.NativeNameEncoding(), e.name, &engine), NameVerdict::kOk) << e.name;
    EXPECT_EQ(engine, e.name);
  }
  EXPECT_EQ(ReadAll(At(file)), "first line\r\nsecond");

  // Taken for a trailing separator, the folder's last byte would make these go wrong.
  EXPECT_EQ(fs_.Probe(At(folder)), ProbeResult::kFolder);
  EXPECT_EQ(SortedNames(At(folder)), std::vector<std::string>{pipe_name});
  EXPECT_EQ(ReadAll(At(folder) + "\\" + pipe_name), "inside");
  std::string engine;
  EXPECT_EQ(EngineName(fs_.NativeNameEncoding(), pipe_name, &engine), NameVerdict::kOk);
  // Half a character is no name at all.
  EXPECT_EQ(EngineName(fs_.NativeNameEncoding(), "a\x95", &engine), NameVerdict::kNotRepresentable);
}

// Code page 932 has no A-ring and no yen sign; the ANSI calls would list them by their best
// fits "A.txt", which opens a.txt, and "\\.txt". Neither may pass for a name.
TEST_F(Win32FileSystemTest, NamesTheCodePageCannotSpellAreRefused) {
  MakeFile("a.txt", "the real a");
  for (const wchar_t* name : {L"\u00C5.txt", L"\u00A5.txt"}) {
    const HANDLE h = CreateFileW(WideAt(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
  }
  std::vector<FolderEntry> entries;
  ASSERT_TRUE(fs_.ListFolder(root_, &entries).ok());
  ASSERT_EQ(entries.size(), 3u);
  std::vector<std::string> accepted;
  for (const FolderEntry& e : entries) {
    std::string engine;
    if (EngineName(fs_.NativeNameEncoding(), e.name, &engine) == NameVerdict::kOk)
      accepted.push_back(e.name);
  }
  EXPECT_EQ(accepted, std::vector<std::string>{"a.txt"});
}

TEST_F(Win32FileSystemTest, WritesAreExclusiveAndLeaveNoTemporaryFiles) {
  const std::string path = At("list.txt");
  ASSERT_TRUE(fs_.WriteNewFile(path, "one").ok());
  EXPECT_EQ(fs_.WriteNewFile(path, "two").kind(), ErrorKind::kAlreadyExists);
  EXPECT_EQ(ReadAll(path), "one");
  ASSERT_TRUE(fs_.ReplaceWholeFile(path, "three").ok());
  EXPECT_EQ(ReadAll(path), "three");
  ASSERT_TRUE(fs_.ReplaceWholeFile(At("fresh.txt"), "four").ok());
  EXPECT_EQ(ReadAll(At("fresh.txt")), "four");
  EXPECT_EQ(SortedNames(root_), (std::vector<std::string>{"fresh.txt", "list.txt"}));

  // A reader shares the file with everyone, down to its removal.
  std::unique_ptr<FileReader> reader;
  ASSERT_TRUE(fs_.OpenForReading(path, &reader).ok());
  EXPECT_EQ(ReadAll(path), "three");
  EXPECT_TRUE(fs_.RemoveFile(path).ok());
  reader.reset();
  EXPECT_EQ(fs_.Probe(path), ProbeResult::kNothing);

  // A writer dropped without Close must still let go of its file.
  std::unique_ptr<FileWriter> writer;
  ASSERT_TRUE(fs_.CreateNewFile(At("dropped.txt"), &writer).ok());
  ASSERT_TRUE(writer->Write("partial").ok());
  writer.reset();
  EXPECT_TRUE(fs_.RemoveFile(At("dropped.txt")).ok());
}

TEST_F(Win32FileSystemTest, ExecutablePathAndFolderIdentities) {
  std::string exe;
  ASSERT_TRUE(ThisProcess().ExecutablePath(&exe).ok());
  ASSERT_GT(exe.size(), 7u);
  EXPECT_EQ(exe.substr(1, 2), ":\\") << exe;
  EXPECT_EQ(exe.substr(exe.size() - 4), ".exe") << exe;
  EXPECT_EQ(fs_.Probe(exe), ProbeResult::kNonFolder) << exe;

  MakeDir("one");
  MakeDir("two");
  FolderIdentity one, one_again, one_dotted, two;
  ASSERT_TRUE(fs_.IdentifyFolder(At("one"), &one).ok());
  ASSERT_TRUE(fs_.IdentifyFolder(At("one\\."), &one_dotted).ok());
  ASSERT_TRUE(fs_.IdentifyFolder(At("two\\..\\one"), &one_again).ok());
  ASSERT_TRUE(fs_.IdentifyFolder(At("two"), &two).ok());
  EXPECT_EQ(one, one_dotted);
  EXPECT_EQ(one, one_again);
  EXPECT_FALSE(one == two);
  EXPECT_EQ(one.volume, two.volume);
}

TEST(Win32NativeFileSystem, IsTheWin32One) {
  const std::unique_ptr<FileSystem> fs = MakeNativeFileSystem();
  ASSERT_NE(dynamic_cast<Win32FileSystem*>(fs.get()), nullptr);
  EXPECT_EQ(fs->Separator(), '\\');
  EXPECT_EQ(fs->MaxPathBytes(), static_cast<std::size_t>(MAX_PATH - 1));
}

}  // namespace
}  // namespace rovanta
