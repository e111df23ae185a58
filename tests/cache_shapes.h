// Engine folders of the shapes a cache file's size depends on, for holding it to its bound on
// each backend's own facts: deep, wide, long names, Japanese names.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/script_cache.h"
#include "tests/test_files.h"

namespace rovanta::testing {

struct CacheShape {
  const char* what;
  struct Folder {
    std::string path;  // Below script, after the one it is in.
    std::size_t name_bytes;
  };
  std::vector<Folder> folders;
  struct File {
    std::string path;  // Below script.
    std::size_t name_bytes;
    std::string contents;
    std::string title;  // A script's; empty for the rest.
  };
  std::vector<File> files;
};

// `separator` joins the paths; `japanese` holds the names in the backend's own encoding
// (UTF-8 on POSIX, code page 932 on Windows), and `hyou` a name's character whose code page
// 932 trail byte is a backslash where there is one.
inline std::vector<CacheShape> CacheShapes(char separator, std::string_view japanese,
                                           std::string_view hyou) {
  const std::string sep(1, separator);
  auto script = [&](const std::string& in, const std::string& name, const std::string& title) {
    return CacheShape::File{in + sep + name, name.size(), TitledScript(title), title};
  };
  auto other = [&](const std::string& in, const std::string& name) {
    return CacheShape::File{in + sep + name, name.size(), "notes\r\n", ""};
  };
  auto add = [&](CacheShape& shape, const std::string& in, const std::string& name) {
    shape.folders.push_back({in.empty() ? name : in + sep + name, name.size()});
    return shape.folders.back().path;
  };
  std::vector<CacheShape> shapes;

  CacheShape& deep = shapes.emplace_back();
  deep.what = "deep";
  // Each folder's path whole would take more than the bound.
  std::string folder;
  for (int i = 0; i < 16; ++i) {
    folder = add(deep, folder, "deep" + std::to_string(10 + i));
    deep.files.push_back(script(folder, "s.txt", "T" + std::to_string(i)));
  }
  deep.files.push_back(other(folder, "n.c"));

  CacheShape& wide = shapes.emplace_back();
  wide.what = "wide";
  add(wide, "", "all");
  for (int i = 0; i < 1500; ++i) {
    const std::string name = "stage_" + std::to_string(i);
    wide.files.push_back(i % 3 == 0 ? other("all", name + ".txt")
                                    : script("all", name + ".c", "Wide title"));
  }

  CacheShape& long_names = shapes.emplace_back();
  long_names.what = "long names";
  const std::string long_folder = add(long_names, "", std::string(40, 'f'));
  for (int i = 0; i < 40; ++i) {
    const std::string name = std::string(80, static_cast<char>('a' + i % 26)) + std::to_string(i);
    long_names.files.push_back(i % 2 == 0 ? script(long_folder, name + ".txt", std::string(60, 'x'))
                                          : other(long_folder, name + ".c"));
  }

  CacheShape& japanese_names = shapes.emplace_back();
  japanese_names.what = "Japanese names";
  const std::string j(japanese), h(hyou);
  add(japanese_names, add(japanese_names, add(japanese_names, "", j), h), j);
  for (const CacheShape::Folder& in : std::vector(japanese_names.folders)) {
    for (int i = 0; i < 30; ++i) {
      const std::string name = j + h + std::to_string(i);
      japanese_names.files.push_back(i % 4 == 3 ? other(in.path, name + ".c")
                                                : script(in.path, name + ".txt", j + h));
    }
  }
  return shapes;
}

// The most bytes the cache file a start writes for `shape` may take: its header, 48 bytes a
// candidate beside its name and its title, and each folder's own name once.
inline std::size_t MostCacheBytes(const CacheShape& shape, std::string_view program_folder) {
  constexpr std::size_t kHeader = 8 + 4 + 4 + 8 + 3 * 8 + 4 + 8;
  std::size_t most = kHeader + program_folder.size();
  for (const CacheShape::Folder& folder : shape.folders) most += folder.name_bytes + 1;
  for (const CacheShape::File& file : shape.files) most += 48 + file.name_bytes + file.title.size();
  return most;
}

// Checks `bytes`, the cache file a start wrote for `shape` below `program_folder`: it loads
// whole, keeps to MostCacheBytes and holds each file of the shape with its verdict and title;
// `each` looks further at every entry (the facts a backend tells).
inline void ExpectCacheOfShape(
    const std::string& bytes, std::string_view program_folder, const CacheShape& shape,
    const std::function<void(const ScriptCache&, const CachedJudgement&)>& each = {}) {
  ScriptCache cache;
  ScriptCacheProblem problem = ScriptCacheProblem::kNone;
  ASSERT_TRUE(cache.Load(bytes, program_folder, &problem));
  EXPECT_EQ(cache.size(), shape.files.size());
  EXPECT_LE(bytes.size(), MostCacheBytes(shape, program_folder));
  for (const CacheShape::File& file : shape.files) {
    const CachedJudgement* entry = cache.Lookup(file.path);
    ASSERT_NE(entry, nullptr) << file.path;
    EXPECT_EQ(entry->verdict, file.title.empty() ? ScanReason::kNoHeader : ScanReason::kAccepted);
    EXPECT_EQ(entry->title.view(), file.title);
    if (each) each(cache, *entry);
  }
}

}  // namespace rovanta::testing
