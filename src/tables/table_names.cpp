/*
 * Builds the file names and paths of one disk's tables from the name pattern kept in
 * rt.tableNames, and lets a newly written table take the old one's place. SetTableNames fixes the
 * pattern first; the name functions join its prefixes and suffix to a drive letter;
 * BuildDrivePaths places those in the table directory or the drive's root. ReplaceTable deletes
 * the old path, renames the new file onto it, then restores the old attributes.
 */
#include "tables/table_names.h"

#include "support/file_ops.h"

namespace ravex::tables {

namespace {

constexpr std::size_t kPrefixLength = 7;
constexpr std::size_t kPrefixMarkAt = 5;
constexpr std::size_t kSuffixAt = 8;
constexpr std::size_t kSuffixLength = 4;

std::string Join(std::string_view dir, std::string_view name) {
  std::string path(dir);
  path.append(name);
  return path;
}

}  // namespace

void SetTableNames(support::Runtime& rt, std::string_view name) {
  if (name.size() != kTableNameLength) return;
  auto& pattern = rt.tableNames;
  // Example: "ABCDEFGH.XYZ" gives table prefix "ABCDEEG", transfer prefix "ABCDETG" and suffix
  // ".XYZ", so drive C's table is "ABCDEEGC.XYZ".
  pattern.tablePrefix.assign(name.substr(0, kPrefixLength));
  pattern.transferPrefix = pattern.tablePrefix;
  // The copy is made before place 5 is overwritten, so the two prefixes differ only at that
  // character.
  pattern.tablePrefix[kPrefixMarkAt] = 'E';
  pattern.transferPrefix[kPrefixMarkAt] = 'T';
  pattern.suffix.assign(name.substr(kSuffixAt, kSuffixLength));
}

std::string TableFileName(const support::Runtime& rt, char drive) {
  return rt.tableNames.tablePrefix + drive + rt.tableNames.suffix;
}

std::string NewTableFileName(const support::Runtime& rt, char drive) {
  return rt.tableNames.tablePrefix + drive + std::string(kNewTableSuffix);
}

std::string TransferFileName(const support::Runtime& rt, char drive) {
  return rt.tableNames.transferPrefix + drive + rt.tableNames.suffix;
}

std::string SideFileName(char drive) {
  return std::string(kSideFilePrefix) + drive + std::string(kSideFileSuffix);
}

bool BuildDrivePaths(const support::Runtime& rt, int16_t tableType, std::string_view tableDir,
                     char drive, DrivePaths& out) {
  const std::string root{drive, ':', '\\'};
  const std::string_view dir = tableType == kPersonalTables ? tableDir : std::string_view(root);
  out.table = Join(dir, TableFileName(rt, drive));
  out.newTable = Join(dir, NewTableFileName(rt, drive));
  out.transfer = Join(dir, TransferFileName(rt, drive));
  out.sideFile = Join(dir, SideFileName(drive));
  // All four paths are built before any is checked, so out is filled even when the result is
  // false.
  for (const std::string* p : {&out.table, &out.newTable, &out.transfer, &out.sideFile}) {
    if (p->size() > kMaxTablePath) return false;
  }
  return true;
}

int16_t DeleteTableFile(support::Runtime& rt, std::string_view path) {
  support::ClearReadOnly(rt, path);
  return support::RemoveFile(rt, path) == 0 ? 0 : 1;
}

int16_t ReplaceTable(support::Runtime& rt, const TableContext& newTable,
                     const TableContext& oldTable) {
  // Only a context that CreateTable made carries this mark; anything else is refused with the
  // rename message.
  if (newTable.savedAttributes != kCreatedByUs) {
    rt.ShowMessage(kMsgRenameFailed);
    return -1;
  }
  // Usually gone already; when it is not, the rename below says so.
  rt.dos().Delete(oldTable.path);
  if (rt.dos().Rename(newTable.path, oldTable.path) != platform::kErrNone) {
    rt.ShowMessage(kMsgRenameFailed);
    return -1;
  }
  // The new table was given these attributes before the old one made way;
  // a table that has them is left alone, since changing the attributes of a
  // read-only file can leave it writable for a moment.
  if (oldTable.savedAttributes >= 0 &&
      support::GetAttributes(rt, oldTable.path) != oldTable.savedAttributes) {
    support::SetAttributes(rt, oldTable.path, static_cast<uint8_t>(oldTable.savedAttributes));
  }
  return 0;
}

}  // namespace ravex::tables
