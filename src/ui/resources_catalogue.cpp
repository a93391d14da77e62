// Finding a catalogue record by message id, and the layout table.
#include <algorithm>

#include "ui/resource_text.h"
#include "ui/resources.h"

namespace ravex::ui {

namespace {

// Geometry of the progress screens, then the record counts of the four
// message blocks (entries 19-22), then the height of the table-type panel.
constexpr int16_t kLayout[kLayoutCount] = {
    70, 5,  3,  6,  // explanation window: width, column, row, height
    70, 5,  12, 4,  // recent-files window
    1,              // indent of recent file names
    40, 20, 19, 3,  // percentage window
    36, 23,         // progress bar: length, column
    59, 10, 8,  5,  // transfer-file reading window
    24, 23, 25, 2,  // records in the message blocks
    0,              // no user
    7,              // table-type explanation panel height
};

constexpr int16_t kBlockBase[kMessageBlockCount] = {0, 200, 300, 400};
constexpr int16_t kFirstBlockCountEntry = 19;

}  // namespace

int16_t GetLayoutValue(int16_t index) {
  return index >= 0 && index < kLayoutCount ? kLayout[index] : int16_t{0};
}

int16_t MessageBlockBase(int16_t block) {
  return block >= 0 && block < kMessageBlockCount ? kBlockBase[block] : int16_t{0};
}

const MessageRecord& LocateMessage(int16_t id) {
  int16_t block = 0;
  switch (id / 100) {
    case 2:
      block = 1;
      break;
    case 3:
      block = 2;
      break;
    case 4:
      block = 3;
      break;
    default:
      break;
  }
  const auto records = MessageBlockRecords(block);
  const int count =
      std::min<int>(GetLayoutValue(static_cast<int16_t>(kFirstBlockCountEntry + block)),
                    static_cast<int>(records.size()));
  const int index = id - kBlockBase[block];
  // A negative id would index before the block; it gets the overflow message
  // like an id past the end.
  if (index < 0 || index >= count) return records.back();
  return records[static_cast<std::size_t>(index)];
}

const char* const* CatalogueButtons() {
  static constexpr const char* kButtons[kCatalogueButtonCount] = {TXT(" Нажмите <Enter> ")};
  return kButtons;
}

}  // namespace ravex::ui
