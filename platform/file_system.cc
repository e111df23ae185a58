#include "platform/file_system.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace rovanta {

namespace {

// The temporary file is ours, not the player's: every failure names the file they asked for.
// Its name carries our process id, so runs writing side by side never meet; further attempts
// are for leftovers of a killed run that had the same id. Past kTemporaryNameAttempts,
// something else is wrong and we say so.

constexpr std::string_view kTemporaryTag = ".rovanta-";
constexpr std::string_view kTemporaryEnd = ".tmp";
// What versions before the tag wrote: the target, ".~", the attempt, ".tmp".
constexpr std::string_view kOldTemporaryTag = ".~";

constexpr std::size_t Digits(unsigned long long value) {
  std::size_t digits = 1;
  while (value >= 10) {
    value /= 10;
    ++digits;
  }
  return digits;
}

// Cuts a run of one to ten decimal digits off the end of `text`; false when there is none.
// Digits are below 0x40, so none of them can be the trail byte of a character.
bool CutNumber(std::string_view* text) {
  std::size_t n = 0;
  while (n < text->size() && n < 10 && (*text)[text->size() - 1 - n] >= '0' &&
         (*text)[text->size() - 1 - n] <= '9') {
    ++n;
  }
  if (n == 0) return false;
  text->remove_suffix(n);
  return true;
}

// Cuts `tail` off the end of `text`. Every tail cut here starts with '.' or '-', bytes that
// are neither lead nor trail bytes, so a match never starts inside a character.
bool CutTail(std::string_view* text, std::string_view tail) {
  if (!text->ends_with(tail)) return false;
  text->remove_suffix(tail.size());
  return true;
}

}  // namespace

std::string ResolvePath(std::string_view current, std::string_view path, char separator,
                        const LeadByteTable& lead) {
  const auto has_drive = [&](std::string_view p) {
    return separator == '\\' && p.size() >= 2 && p[1] == ':' && !lead.IsLead(p[0]);
  };
  std::string joined;
  if (has_drive(path)) {
    joined = path;
  } else if (!path.empty() && IsPathSeparator(path[0], separator)) {
    // Rooted on the current folder's drive.
    if (has_drive(current)) joined.append(current.data(), 2);
    joined.append(path.data(), path.size());
  } else {
    joined = current;
    joined += separator;
    joined += path;
  }
  std::string out;
  std::size_t at = 0;
  if (has_drive(joined)) {
    out.assign(joined, 0, 2);
    at = 2;
  }
  const std::size_t root = out.size();
  std::vector<std::size_t> starts;  // Where each component kept so far starts in `out`.
  while (at <= joined.size()) {
    std::size_t end = at;
    while (end < joined.size() && !IsPathSeparator(joined[end], separator)) {
      end += lead.IsLead(joined[end]) && end + 1 < joined.size() ? 2 : 1;
    }
    const std::string_view name = std::string_view(joined).substr(at, end - at);
    if (name == "..") {
      if (!starts.empty()) {
        out.resize(starts.back());
        starts.pop_back();
      }
    } else if (!name.empty() && name != ".") {
      starts.push_back(out.size());
      out.append(1, separator).append(name);
    }
    at = end + 1;
  }
  if (out.size() == root) out.push_back(separator);
  return out;
}

std::string TemporaryPathFor(std::string_view target, std::uint32_t process_id, int attempt) {
  std::string path;
  path.reserve(target.size() + LongestTemporarySuffix());
  path.append(target).append(kTemporaryTag).append(std::to_string(process_id));
  path.append("-").append(std::to_string(attempt)).append(kTemporaryEnd);
  return path;
}

std::size_t LongestTemporarySuffix() {
  return kTemporaryTag.size() + Digits(std::numeric_limits<std::uint32_t>::max()) + 1 +
         Digits(kTemporaryNameAttempts - 1) + kTemporaryEnd.size();
}

bool IsTemporaryName(std::string_view name, std::string_view* target) {
  std::string_view rest = name;
  if (!CutTail(&rest, kTemporaryEnd) || !CutNumber(&rest)) return false;
  std::string_view ours = rest;
  if (CutTail(&ours, "-") && CutNumber(&ours) && CutTail(&ours, kTemporaryTag)) {
    rest = ours;
  } else if (!CutTail(&rest, kOldTemporaryTag)) {
    return false;
  }
  if (rest.empty()) return false;
  *target = rest;
  return true;
}

const LeadByteTable& NameLeadBytes(NameEncoding encoding) {
  return encoding == NameEncoding::kUtf8 ? LeadByteTable::SingleByte()
                                         : LeadByteTable::CodePage932();
}

Status FileSystem::WriteTemporary(const std::string& path, const ContentWriter& write,
                                  std::string* temp) {
  std::unique_ptr<FileWriter> writer;
  Status status;
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    *temp = TemporaryPathFor(path, temporary_name_id(), attempt);
    status = CreateNewFile(*temp, &writer);
    if (status.kind() != ErrorKind::kAlreadyExists) break;
  }
  if (status.kind() == ErrorKind::kAlreadyExists) {
    // Not the target being taken: the caller must not read it so.
    return Status(ErrorKind::kOther, "create", path,
                  std::to_string(kTemporaryNameAttempts) +
                      " temporary files left beside it by earlier runs are in the way");
  }
  if (!status.ok()) return status.ForPath(*temp, path);
  status = write(*writer);
  Status closed = writer->Close();
  if (status.ok()) status = closed;
  if (!status.ok()) {
    RemoveFile(*temp);
    return status.ForPath(*temp, path);
  }
  return status;
}

Status FileReader::Facts(FileFacts*) {
  return Status(ErrorKind::kOther, "this file system cannot tell a file's size and times");
}

Status FileSystem::QueryFileFacts(const std::string& path, FileFacts*) {
  return Status(ErrorKind::kOther, "look at", path,
                "this file system cannot tell a file's size and times");
}

Status FileSystem::ListFolderFiltered(const std::string& path, NameFilter keep,
                                      std::vector<FolderEntry>* entries, std::size_t* left_out) {
  Status status = ListFolder(path, entries);
  const LeadByteTable& lead = NameLeadBytes(NativeNameEncoding());
  const auto kept = std::remove_if(entries->begin(), entries->end(), [&](const FolderEntry& e) {
    return e.kind != EntryKind::kFolder && !keep(e.name, lead);
  });
  *left_out = static_cast<std::size_t>(entries->end() - kept);
  entries->erase(kept, entries->end());
  return status;
}

Status FileSystem::WriteNewFile(const std::string& path, std::string_view contents) {
  std::string temp;
  Status status = WriteTemporary(
      path, [contents](FileWriter& writer) { return writer.Write(contents); }, &temp);
  if (!status.ok()) return status;
  status = RenameNoReplace(temp, path);
  if (!status.ok()) RemoveFile(temp);
  return status.ForPath(temp, path);
}

Status FileSystem::ReplaceWholeFile(const std::string& path, std::string_view contents) {
  return ReplaceWholeFile(path, [contents](FileWriter& writer) { return writer.Write(contents); });
}

Status FileSystem::ReplaceWholeFile(const std::string& path, const ContentWriter& write) {
  std::string temp;
  Status status = WriteTemporary(path, write, &temp);
  if (!status.ok()) return status;
  status = RenameReplacing(temp, path);
  if (!status.ok()) RemoveFile(temp);
  return status.ForPath(temp, path);
}

}  // namespace rovanta
