// The rules every backend applies to a name before anything is opened by it: a name the
// engine could not open on Windows is left out everywhere, so that every build catalogues
// the same scripts.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "catalogue/script_search.h"
#include "engine/engine_name.h"
#include "platform/native_file_system.h"
#include "platform/windows_names.h"
#include "tests/catalogue_lists.h"
#include "tests/support/memory_file_system.h"
#include "tests/test_files.h"

namespace rovanta {
namespace {

struct NameCase {
  const char* name;
  NameVerdict verdict;
};

// ASCII only, so that the same bytes are a name on every backend.
const NameCase kNameCases[] = {
    // The device names, in any case, alone or before any extension, trailing spaces ignored.
    {"aux.txt", NameVerdict::kReservedDeviceName},
    {"AUX.txt", NameVerdict::kReservedDeviceName},
    {"Aux.c", NameVerdict::kReservedDeviceName},
    {"con", NameVerdict::kReservedDeviceName},
    {"CON.txt", NameVerdict::kReservedDeviceName},
    {"prn.c", NameVerdict::kReservedDeviceName},
    {"Nul.txt", NameVerdict::kReservedDeviceName},
    {"com1.txt", NameVerdict::kReservedDeviceName},
    {"COM1.txt", NameVerdict::kReservedDeviceName},
    {"Com5.c", NameVerdict::kReservedDeviceName},
    {"com9.txt", NameVerdict::kReservedDeviceName},
    {"lpt1.c", NameVerdict::kReservedDeviceName},
    {"LPT9.txt", NameVerdict::kReservedDeviceName},
    {"conin$.txt", NameVerdict::kReservedDeviceName},
    {"CONOUT$.c", NameVerdict::kReservedDeviceName},
    {"aux .txt", NameVerdict::kReservedDeviceName},
    {"com1   .c", NameVerdict::kReservedDeviceName},
    {"nul.tar.txt", NameVerdict::kReservedDeviceName},
    {"lpt3", NameVerdict::kReservedDeviceName},
    {"con.", NameVerdict::kReservedDeviceName},
    {"prn ", NameVerdict::kReservedDeviceName},
    // Look-alikes are names like any other.
    {"com10.txt", NameVerdict::kOk},
    {"lpt10.c", NameVerdict::kOk},
    {"auxiliary.txt", NameVerdict::kOk},
    {"con_.txt", NameVerdict::kOk},
    {"aux_.c", NameVerdict::kOk},
    {"xaux.txt", NameVerdict::kOk},
    {"com.txt", NameVerdict::kOk},
    {"comx.txt", NameVerdict::kOk},
    {"lpt.c", NameVerdict::kOk},
    {"conin.txt", NameVerdict::kOk},
    {"coninp$.txt", NameVerdict::kOk},
    {" aux.txt", NameVerdict::kOk},
    {"a.aux", NameVerdict::kOk},
    {"script.con", NameVerdict::kOk},
    // Windows drops a trailing dot or space when it opens a name.
    {"dot.", NameVerdict::kTrailingDotOrSpace},
    {"sp ", NameVerdict::kTrailingDotOrSpace},
    {"dots..", NameVerdict::kTrailingDotOrSpace},
    {"a. ", NameVerdict::kTrailingDotOrSpace},
    {"x.txt.", NameVerdict::kTrailingDotOrSpace},
    {"x.txt ", NameVerdict::kTrailingDotOrSpace},
    {"...", NameVerdict::kTrailingDotOrSpace},
    {".dot", NameVerdict::kOk},
    {" lead", NameVerdict::kOk},
    {"in side.txt", NameVerdict::kOk},
    {"a.b.c", NameVerdict::kOk},
};

void ExpectNameCases(const FileSystem& fs, const char* backend) {
  for (const NameCase& c : kNameCases) {
    std::string engine = "unchanged";
    EXPECT_EQ(EngineName(fs.NativeNameEncoding(), c.name, &engine), c.verdict)
        << backend << ": [" << c.name << "]";
    if (c.verdict == NameVerdict::kOk) {
      EXPECT_EQ(engine, c.name) << backend;
    }
  }
}

TEST(NameRulesTest, EveryBackendRefusesDeviceNamesAndTrailingDotsOrSpaces) {
  MemoryFileSystem memory;
  ExpectNameCases(memory, "memory");
  const std::unique_ptr<FileSystem> native = MakeNativeFileSystem();
  ExpectNameCases(*native, "native");
}

TEST(NameRulesTest, TheSharedRulesSeeOnlyTheirOwnNames) {
  for (const NameCase& c : kNameCases) {
    EXPECT_EQ(IsReservedDeviceName(c.name), c.verdict == NameVerdict::kReservedDeviceName)
        << "[" << c.name << "]";
    if (c.verdict == NameVerdict::kOk) {
      EXPECT_FALSE(EndsInDotOrSpace(c.name)) << c.name;
    }
  }
  // A double-byte character never ends in a dot or a space: its trail byte is 0x40 or above.
  EXPECT_FALSE(EndsInDotOrSpace("\x90\xAF"));  // 星
  EXPECT_TRUE(EndsInDotOrSpace("\x90\xAF."));
  EXPECT_FALSE(IsReservedDeviceName(""));
}

// Folders and files alike are left out, before anything is opened or listed by such a name,
// and the report tells which rule it was.
TEST(NameRulesTest, TheWalkLeavesSuchNamesOutAndSaysWhy) {
  using testing::TitledScript;
  MemoryFileSystem fs;
  fs.AddFile("/g/script/aux.txt", TitledScript("aux"));
  fs.AddFile("/g/script/COM1.txt", TitledScript("com1"));
  fs.AddFile("/g/script/lpt1.c", TitledScript("lpt1"));
  fs.AddFile("/g/script/com10.txt", TitledScript("com10"));
  fs.AddFile("/g/script/dot./x.txt", TitledScript("dot."));
  fs.AddFile("/g/script/dot/x.txt", TitledScript("dot"));
  fs.AddFile("/g/script/sp /y.c", TitledScript("space"));
  fs.AddFile("/g/script/nul/z.txt", TitledScript("nul folder"));
  fs.AddFile("/g/script/\x90\xAF./w.txt", TitledScript("star dot"));  // 星.
  Catalogue catalogue;
  ScanReport report;
  SearchScripts(fs, "/g/script", "script\\", &catalogue, ScanOptions(), &report);
  const std::vector<std::string> paths = testing::PathsOf(catalogue);
  const std::vector<std::string> titles = testing::TitlesOf(catalogue);
  EXPECT_EQ(paths, (std::vector<std::string>{"script\\com10.txt", "script\\dot\\x.txt"}));
  EXPECT_EQ(titles, (std::vector<std::string>{"com10", "dot"}));
  const std::string device = "the name is one Windows reserves for a device";
  const std::string trailing = "the name ends in a dot or a space, which Windows drops";
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"/g/script/aux.txt", device},     {"/g/script/COM1.txt", device},
      {"/g/script/lpt1.c", device},      {"/g/script/dot.", trailing},
      {"/g/script/sp ", trailing},       {"/g/script/nul", device},
      {"/g/script/\x90\xAF.", trailing},
  };
  ASSERT_EQ(report.problems.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(report.problems[i].path, expected[i].first);
    EXPECT_EQ(report.problems[i].reason, ScanReason::kNameNotRepresentable);
    EXPECT_EQ(report.problems[i].detail.rfind(expected[i].second, 0), 0u)
        << report.problems[i].detail;
  }
  // Only the two scripts that were catalogued were opened, and no folder by a refused name
  // was entered.
  EXPECT_EQ(fs.opened_for_reading(), 2);
}

// A listed name says more than its bytes: on Win32 a '?' is one the listing put in for a
// character it could not carry only when the entry spells the name otherwise (shown_name). A
// Unix name Wine shows with a character Windows forbids, as itself or as U+F000 plus it, is
// refused for that character, whatever else it holds.
TEST(NameRulesTest, AListedNameIsRefusedForWhatItReallyHolds) {
  const struct {
    NameEncoding encoding;
    const char* name;
    const char* shown;
    NameVerdict verdict;
  } cases[] = {
      {NameEncoding::kCodePage932Marked, "a?b.txt", "", NameVerdict::kForbiddenCharacter},
      {NameEncoding::kCodePage932Marked, "a:b.txt", "", NameVerdict::kForbiddenCharacter},
      {NameEncoding::kCodePage932Marked, "a?b.txt",
       "a\xEF\x80\xBF"
       "b.txt",  // U+F03F
       NameVerdict::kForbiddenCharacter},
      {NameEncoding::kCodePage932Marked, "a?b.txt",
       "a\xEF\x80\xBA"
       "b.txt",  // U+F03A
       NameVerdict::kForbiddenCharacter},
      {NameEncoding::kCodePage932Marked, "?\x83\x41?.txt", "\xC3\xA9\xE3\x82\xA2|.txt",  // éア|
       NameVerdict::kForbiddenCharacter},
      {NameEncoding::kCodePage932Marked, "?.txt", "\xC3\xA9.txt", NameVerdict::kNotRepresentable},
      {NameEncoding::kCodePage932Marked, "a?b.txt",
       "a\xEF\x81\x81"
       "b.txt",  // U+F041
       NameVerdict::kNotRepresentable},
      {NameEncoding::kCodePage932Marked, "aux?.txt", "aux\xC3\xA9.txt",
       NameVerdict::kNotRepresentable},
      {NameEncoding::kCodePage932Marked, "\x95\x5C.txt", "", NameVerdict::kOk},  // 表.txt
      {NameEncoding::kCodePage932, "a?b.txt", "", NameVerdict::kForbiddenCharacter},
  };
  for (const auto& c : cases) {
    FolderEntry entry;
    entry.name = c.name;
    entry.shown_name = c.shown;
    std::string engine = "unchanged";
    EXPECT_EQ(EngineEntryName(c.encoding, entry, &engine), c.verdict) << c.name << " " << c.shown;
    EXPECT_EQ(engine, c.verdict == NameVerdict::kOk ? c.name : "unchanged");
  }
}

#ifndef _WIN32
// UTF-8 names of characters code page 932 lacks, or holds only as another character.
TEST(NameRulesTest, PosixNamesCodePage932CannotHoldAreToldSo) {
  const std::unique_ptr<FileSystem> fs = MakeNativeFileSystem();
  for (const char* name : {
           "\xE6\xB3\xA2\xE3\x80\x9C\xE7\xB7\x9A.txt",  // 波〜線
           "\xE2\x80\x96.txt",                          // ‖
           "\xE2\x88\x92.txt",                          // −
           "\xF0\x9F\x8E\xB5.txt",                      // An emoji.
           "\xC3\x85.txt",                              // Å
           "\xC3\xA9.txt",                              // é
           "\xED\x95\x9C\xEA\xB8\x80.txt",              // Hangul
       }) {
    std::string engine;
    EXPECT_EQ(EngineName(fs->NativeNameEncoding(), name, &engine), NameVerdict::kNotRepresentable)
        << name;
  }
}
#endif

}  // namespace
}  // namespace rovanta
