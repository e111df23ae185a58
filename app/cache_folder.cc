#include "app/cache_folder.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "app/stale_files.h"
#include "catalogue/script_cache.h"

namespace rovanta {

namespace {

bool IsCacheTemporary(std::string_view name, const LeadByteTable&) {
  std::string_view target;
  return IsTemporaryName(name, &target) && IsScriptCacheFileName(target);
}

bool IsCacheFileOrTemporary(std::string_view name, const LeadByteTable& lead) {
  return IsScriptCacheFileName(name) || IsCacheTemporary(name, lead);
}

// A player's file may bear such a name too; a cache file starts as every cache file does.
bool StartsAsACache(FileSystem& fs, const std::string& path) {
  std::unique_ptr<FileReader> reader;
  if (!fs.OpenForReading(path, &reader).ok()) return false;
  char front[16];
  std::size_t got = 0;
  if (!reader->Read(front, sizeof front, &got).ok()) return false;
  return IsScriptCacheFront(std::string_view(front, got));
}

}  // namespace

void MakeCacheFolder(FileSystem& fs, const std::string& folder) {
  const LeadByteTable& lead = NameLeadBytes(fs.NativeNameEncoding());
  std::string path = folder;
  if (path.size() > 1 && fs.EndsInSeparator(path)) path.pop_back();
  const std::size_t last = FindLastSeparator(path, fs.Separator(), lead);
  if (last != std::string::npos && last > 0 &&
      fs.Probe(path.substr(0, last)) == ProbeResult::kNothing) {
    fs.MakeFolder(path.substr(0, last));
  }
  if (fs.Probe(path) == ProbeResult::kNothing) fs.MakeFolder(path);
}

void TidyCacheFolder(FileSystem& fs, const std::string& folder, std::string_view own,
                     std::uint64_t turn) {
  std::string prefix = folder;
  if (!prefix.empty() && !fs.EndsInSeparator(prefix)) prefix.push_back(fs.Separator());
  // One listing for both kinds of this program's files there.
  std::vector<FolderEntry> entries;
  std::size_t left_out = 0;
  fs.ListFolderFiltered(prefix, IsCacheFileOrTemporary, &entries, &left_out);
  struct Kept {
    std::string path;
    std::int64_t age;
  };
  std::vector<Kept> others;
  std::vector<const FolderEntry*> named;  // Like cache files, other than `own`.
  std::string path;
  const LeadByteTable& lead = NameLeadBytes(fs.NativeNameEncoding());
  for (const FolderEntry& entry : entries) {
    path.assign(prefix).append(entry.name);
    if (IsCacheTemporary(entry.name, lead)) {
      RemoveIfStale(fs, entry, path);
      continue;
    }
    // The listing keeps every folder; a link is the player's, whatever it leads to.
    if (entry.kind != EntryKind::kRegularFile || entry.via_link || entry.name == own) continue;
    named.push_back(&entry);
  }
  const std::size_t looked_at = std::min(named.size(), kMostCacheFilesLookedAt);
  const std::size_t from = named.size() > looked_at ? turn % named.size() : 0;
  for (std::size_t i = 0; i < looked_at; ++i) {
    path.assign(prefix).append(named[(from + i) % named.size()]->name);
    std::int64_t age = 0;
    if (!fs.FileAge(path, &age).ok()) continue;
    others.push_back({path, age});
  }
  // The oldest first: the unused ones go whatever their number, then the least recently
  // started until the start's own and the rest make kMostCacheFiles.
  std::sort(others.begin(), others.end(),
            [](const Kept& a, const Kept& b) { return a.age > b.age; });
  std::size_t left = others.size() + 1;
  for (const Kept& other : others) {
    if (other.age <= kUnusedCacheSeconds && left <= kMostCacheFiles) break;
    // A file of the player's so named is none of the cache files, and stays.
    if (!StartsAsACache(fs, other.path) || fs.RemoveFile(other.path).ok()) --left;
  }
}

}  // namespace rovanta
