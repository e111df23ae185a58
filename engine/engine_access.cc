#include "engine/engine_access.h"

#include "engine/engine_folder.h"

namespace rovanta {

namespace {

// ".c": no script's name is shorter.
constexpr std::size_t kShortestScriptName = 2;

EntryAccess Refused(EngineRefusal refusal) {
  EntryAccess access;
  access.refusal = refusal;
  return access;
}

}  // namespace

EntryAccess OpenedAccess(const Status& opened) {
  return opened.kind() == ErrorKind::kNotRegularFile ? Refused(EngineRefusal::kNotRegularFile)
                                                     : EntryAccess();
}

EngineAccess::EngineAccess(const FileSystem& fs, EnginePathLimit limit)
    : encoding_(fs.NativeNameEncoding()), limit_(limit) {}

EngineAccess EngineAccess::ForProgramFolder(const FileSystem& fs, const std::string& full) {
  return EngineAccess(fs, {EngineFolderBytes(fs, full), kEngineMaxPathBytes});
}

EntryAccess EngineAccess::File(const FolderEntry& entry, std::string_view engine_folder,
                               std::string* engine_name) const {
  // The kind first: a FIFO is never looked at further, whatever its name.
  if (entry.kind == EntryKind::kOther) return Refused(EngineRefusal::kNotRegularFile);
  if (entry.kind == EntryKind::kBroken) return Refused(EngineRefusal::kBrokenLink);
  EntryAccess access;
  access.name = EngineEntryName(encoding_, entry, engine_name);
  if (access.name != NameVerdict::kOk) {
    access.refusal = EngineRefusal::kName;
    return access;
  }
  // Judged by its name alone: the file is never opened for nothing.
  const std::size_t catalogued = engine_folder.size() + engine_name->size();
  if (!limit_.Fits(catalogued)) {
    access.refusal = EngineRefusal::kPathTooLong;
    access.path_bytes = limit_.folder_bytes + catalogued;
    access.most = limit_.most;
  }
  return access;
}

EntryAccess EngineAccess::Folder(const FolderEntry& entry, std::string_view engine_folder,
                                 std::string* engine_child) const {
  EntryAccess access;
  std::string& name = *engine_child;
  access.name = EngineEntryName(encoding_, entry, &name);
  if (access.name != NameVerdict::kOk) {
    access.refusal = EngineRefusal::kName;
    return access;
  }
  // The name is put after the folder in place: no string of its own per folder entered.
  name.insert(0, engine_folder);
  name.push_back('\\');
  return Below(name);
}

EntryAccess EngineAccess::Below(std::string_view engine_folder) const {
  if (limit_.Fits(engine_folder.size() + kShortestScriptName)) return EntryAccess();
  EntryAccess access = Refused(EngineRefusal::kNoScriptFits);
  access.path_bytes = limit_.folder_bytes + engine_folder.size() + kShortestScriptName;
  access.most = limit_.most;
  return access;
}

}  // namespace rovanta
