/*
 * Shows one of the fixed questions: looks up its record, centres a box on it, turns the record's
 * palette colours into screen attributes, beeps and returns what RunButtonBox answers.
 */
#include "ui/choice.h"

#include <algorithm>

#include "ui/message_box.h"
#include "ui/resources.h"
#include "ui/screen.h"

namespace ravex::ui {

namespace {

constexpr int kChoiceTopRow = 3;

}  // namespace

int ShowChoice(Ui& ui, int16_t id) {
  const ChoiceRecord* choice = GetChoice(id);
  // An id with no record asks nothing and counts as Esc.
  if (choice == nullptr) return 0;
  ButtonBox box;
  box.buttons = choice->buttons;
  box.buttonCount = choice->buttonCount;
  box.title = choice->title;
  box.x = static_cast<int16_t>((kScreenColumns - choice->width) / 2);
  // One line more than a message counts: the button row.
  box.y = static_cast<int16_t>(
      std::max((kScreenRows - (choice->lineCount + 1)) / 2 - 2, kChoiceTopRow));
  box.width = choice->width;
  box.lines = choice->lines;
  box.lineCount = choice->lineCount;
  box.boxAttr = ui.Colour(choice->boxColour);
  box.normalAttr = ui.Colour(choice->normalColour);
  box.selectedAttr = ui.Colour(choice->selectedColour);
  box.shadow = 1;
  Beep(ui);
  return RunButtonBox(ui, box);
}

}  // namespace ravex::ui
