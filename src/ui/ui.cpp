#include "ui/ui.h"

#include "ui/message_box.h"

namespace ravex::ui {

Ui::Ui(support::Runtime& runtime) : rt(runtime), machine(runtime.machine) {
  // Layers below the interface report their failures through the runtime.
  rt.showMessage = [this](int16_t id) { return static_cast<int16_t>(ShowMessage(*this, id)); };
}

Ui::~Ui() {
  rt.showMessage = nullptr;
}

uint8_t Ui::Colour(int16_t index) const {
  if (index < 0 || index >= kPaletteSize) return 0x07;
  return palettes[colourScheme == kMonochromeScheme ? 1 : 0][static_cast<std::size_t>(index)];
}

}  // namespace ravex::ui
