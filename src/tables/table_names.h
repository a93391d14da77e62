// The files that belong to one disk (its CureTable, the new table while it is
// written, the checker's TransferFile and side file), how they are named and
// where they lie, and how a finished new table takes the old one's place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/runtime.h"
#include "tables/table_context.h"
#include "ui/resource_ids.h"

namespace ravex::ui {
struct Ui;
}

namespace ravex::tables {

using ui::kMsgRenameFailed;
using ui::kMsgUnknownTableFormat;

// TableType.
inline constexpr int16_t kGeneralTables = 0;
inline constexpr int16_t kPersonalTables = 1;

inline constexpr std::size_t kTableNameLength = 12;
inline constexpr std::string_view kSideFilePrefix = "~RV2CUR";
inline constexpr std::string_view kSideFileSuffix = ".\xB0\xB0\xB0";
inline constexpr std::string_view kNewTableSuffix = ".BF";

// Sets the name pattern from a 12-character file name (any other length
// changes nothing): characters 0..6 become both prefixes, with "E" and "T" at
// place 5, and characters 8..11 the suffix.  Character 7 is not used.
void SetTableNames(support::Runtime& rt, std::string_view name);

// File names (no directory) for drive letter d under the current pattern.
std::string TableFileName(const support::Runtime& rt, char drive);
std::string NewTableFileName(const support::Runtime& rt, char drive);
std::string TransferFileName(const support::Runtime& rt, char drive);
std::string SideFileName(char drive);

// The four paths of one disk.
struct DrivePaths {
  std::string table;
  std::string newTable;
  std::string transfer;
  std::string sideFile;
};
// General tables lie in the disk's root, personal tables in tableDir (which
// ends with a backslash).  False when a path would exceed 99 characters.
bool BuildDrivePaths(const support::Runtime& rt, int16_t tableType, std::string_view tableDir,
                     char drive, DrivePaths& out);

// Fixes the name pattern at start-up: from the custom name if one was given,
// else in restoration mode from the newest table file found in the table
// directory (personal tables) or the roots of the drives.  Shows 322 for
// each table file of an unknown version it meets.
void LocateTables(ui::Ui& ui, int16_t tableType, std::string_view tableDir, bool restorationMode,
                  bool customNameGiven, std::string_view customName, std::string_view drives);

// Clears the read-only attribute (221 when that fails), then deletes (211).
// 0 deleted, 1 not.
int16_t DeleteTableFile(support::Runtime& rt, std::string_view path);
// Renames the table that CreateTable made over the old table's path and
// gives it the attributes the old table had when it was opened.  0, or -1
// with message 212.
int16_t ReplaceTable(support::Runtime& rt, const TableContext& newTable,
                     const TableContext& oldTable);

}  // namespace ravex::tables
