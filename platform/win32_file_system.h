#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/file_system.h"

namespace rovanta {

/// The file system of Windows. Names are bytes in code page 932, the bytes the engine reads
/// its scripts and their paths in on every Windows, whatever the system's own code page is:
/// every path goes to the wide calls converted from code page 932, and every name the system
/// hands back (listings, the executable's path) comes back converted to it, with '?' for each
/// character it cannot hold exactly (never a look-alike). No Windows name holds a '?' of its
/// own, so a listed name with one is a name the engine cannot open; its entry keeps the name
/// as the system spells it in FolderEntry::shown_name, for the player. Folder entries come in
/// the order the file system gives them, each regular file that is no link with its facts
/// (ListedFileFacts).
class Win32FileSystem final : public FileSystem {
 public:
  /// MAX_PATH less the terminating NUL.
  static constexpr std::size_t kMaxPathBytes = 259;

  Win32FileSystem();

  char Separator() const override { return '\\'; }
  std::size_t MaxPathBytes() const override { return kMaxPathBytes; }
  /// The listing converts every UTF-16 name to code page 932 (To932), a '?' standing for
  /// what the code page lacks.
  NameEncoding NativeNameEncoding() const override { return NameEncoding::kCodePage932Marked; }
  Status FullPath(const std::string& path, std::string* full) override;
  ProbeResult Probe(const std::string& path) override;
  Status MakeFolder(const std::string& path) override;
  Status ListFolder(const std::string& path, std::vector<FolderEntry>* entries) override;
  Status ListFolderFiltered(const std::string& path, NameFilter keep,
                            std::vector<FolderEntry>* entries, std::size_t* left_out) override;
  Status IdentifyFolder(const std::string& path, FolderIdentity* identity) override;
  /// Junctions, links and mounted volumes are all reparse points, which listings mark.
  bool FoldersRepeatOnlyThroughLinks() const override { return true; }
  /// Follows links, to the file OpenForReading would read; a dangling one names nothing.
  Status QueryFileFacts(const std::string& path, FileFacts* facts) override;
  Status OpenForReading(const std::string& path, std::unique_ptr<FileReader>* reader) override;
  Status CreateNewFile(const std::string& path, std::unique_ptr<FileWriter>* writer) override;
  Status RenameReplacing(const std::string& from, const std::string& to) override;
  Status RenameNoReplace(const std::string& from, const std::string& to) override;
  Status RemoveFile(const std::string& path) override;
  Status FileAge(const std::string& path, std::int64_t* seconds) override;

 private:
  /// ListFolderFiltered; `keep` null keeps every entry.
  Status List(const std::string& path, NameFilter keep, std::vector<FolderEntry>* entries,
              std::size_t* left_out);
  /// List by the folder's handle, every regular file's facts with the change time and the
  /// file's id. `*listed` is false, and nothing said, where the folder cannot be listed so.
  Status ListByHandle(const std::string& path, NameFilter keep, std::vector<FolderEntry>* entries,
                      std::size_t* left_out, bool* listed);
  /// List by a search, regular files' facts as the find data tell them when `with_facts`.
  Status ListByFind(const std::string& path, NameFilter keep, bool with_facts,
                    std::vector<FolderEntry>* entries, std::size_t* left_out);

  /// Whether listings may ask for the basic information and the large fetch.
  std::atomic<bool> basic_listing_{true};
  /// The listing's room, kept from one folder to the next (the walk's thread alone).
  static constexpr std::size_t kListingBufferBytes = 64 * 1024;
  std::vector<std::uint64_t> listing_buffer_;
};

}  // namespace rovanta
