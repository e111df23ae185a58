#pragma once

#include <memory>

#include "platform/file_system.h"

namespace rovanta {

/// The file system of Linux and other POSIX systems. Names are UTF-8 (the engine's verdict
/// spells them in code page 932, engine/engine_name). Folder entries come in the order Windows
/// gives on NTFS (ListingOrder).
///
/// It keeps the folders it listed last open, each inside the one before, and reaches the
/// entries of those folders through them rather than by their whole paths; a program that
/// changes its working folder meanwhile should give it paths that do not depend on it.
class PosixFileSystem final : public FileSystem {
 public:
  PosixFileSystem();
  ~PosixFileSystem() override;

  char Separator() const override { return '/'; }
  std::size_t MaxPathBytes() const override;
  NameEncoding NativeNameEncoding() const override { return NameEncoding::kUtf8; }
  Status FullPath(const std::string& path, std::string* full) override;
  ProbeResult Probe(const std::string& path) override;
  Status MakeFolder(const std::string& path) override;
  Status ListFolder(const std::string& path, std::vector<FolderEntry>* entries) override;
  Status ListFolderFiltered(const std::string& path, NameFilter keep,
                            std::vector<FolderEntry>* entries, std::size_t* left_out) override;
  Status IdentifyFolder(const std::string& path, FolderIdentity* identity) override;
  /// Follows links (stat). Only the regular files have facts.
  Status QueryFileFacts(const std::string& path, FileFacts* facts) override;
  Status OpenForReading(const std::string& path, std::unique_ptr<FileReader>* reader) override;
  Status CreateNewFile(const std::string& path, std::unique_ptr<FileWriter>* writer) override;
  Status RenameReplacing(const std::string& from, const std::string& to) override;
  Status RenameNoReplace(const std::string& from, const std::string& to) override;
  Status RemoveFile(const std::string& path) override;
  Status FileAge(const std::string& path, std::int64_t* seconds) override;

 private:
  struct Listing;
  /// Both listings; with no `keep`, every entry is kept.
  Status List(const std::string& path, NameFilter keep, std::vector<FolderEntry>* entries,
              std::size_t* left_out);

  std::unique_ptr<Listing> listing_;
};

}  // namespace rovanta
