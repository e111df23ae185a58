#include "catalogue/list_file.h"

namespace rovanta {

namespace {

constexpr std::size_t kListPieceBytes = 64 * 1024;

}  // namespace

Status WriteListFile(FileSystem& fs, const std::string& path, const Catalogue& catalogue) {
  // Written in pieces: a copy of a large catalogue would double what the start holds.
  return fs.ReplaceWholeFile(path, [&](FileWriter& writer) {
    std::string piece;
    piece.reserve(kListPieceBytes + 512);
    for (const CatalogueEntry& entry : catalogue.entries) {
      piece.append(entry.path).append("\r\n");
      if (piece.size() < kListPieceBytes) continue;
      Status status = writer.Write(piece);
      if (!status.ok()) return status;
      piece.clear();
    }
    return writer.Write(piece);
  });
}

}  // namespace rovanta
