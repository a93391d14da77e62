// Reading a table file whole, to learn whether a run that was cut short left
// it complete.
#include <utility>

#include "support/file_ops.h"
#include "tables/table_context.h"
#include "tables/table_stream.h"

namespace ravex::tables {

namespace {

// Nothing of the file is left after the end marker: not in the file, not in
// the loaded piece, not unpacked and not owed by a zero run.
bool NothingAfterMarker(const TableContext& ctx) {
  if (ctx.byteCount != 0 || ctx.fill != 0) return false;
  if (ctx.coding != kCodingPacked) return true;
  return ctx.unpackedAt == ctx.unpackedEnd && ctx.owedZeros == 0 && !ctx.escapeSeen;
}

// A damaged record of a left-over file is no news to the user: the file is
// only being examined.
class QuietWarnings {
 public:
  explicit QuietWarnings(support::Runtime& rt) : rt_(rt), saved_(std::move(rt.showWarningName)) {
    rt_.showWarningName = nullptr;
  }
  ~QuietWarnings() { rt_.showWarningName = std::move(saved_); }
  QuietWarnings(const QuietWarnings&) = delete;
  QuietWarnings& operator=(const QuietWarnings&) = delete;

 private:
  support::Runtime& rt_;
  std::function<void(std::string_view)> saved_;
};

}  // namespace

TableCheck CheckWholeTable(support::Runtime& rt, std::string_view path, uint16_t& state) {
  QuietWarnings quiet(rt);
  TableContext ctx;
  if (OpenTable(rt, path, ctx) != 0) {
    if (ctx.readFault == ReadFault::kNotOpened) rt.ShowMessage(support::kMsgOpenForRead);
    return ctx.readFault == ReadFault::kNone ? TableCheck::kIncomplete : TableCheck::kUnreadable;
  }
  state = rt.openedTableStamp.state;
  int16_t r = 0;
  do {
    RestoreInfoPtr record;
    r = ReadTableRecord(rt, ctx, record);
  } while (r == 0);
  const bool whole = r == 1 && NothingAfterMarker(ctx);
  CloseTable(rt, ctx);
  if (whole) return TableCheck::kWhole;
  return ctx.readFault == ReadFault::kNone ? TableCheck::kIncomplete : TableCheck::kUnreadable;
}

}  // namespace ravex::tables
