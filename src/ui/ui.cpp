#include "ui/ui.h"

#include "ui/critical_error.h"
#include "ui/hot_keys.h"
#include "ui/message_box.h"
#include "ui/status_line.h"

namespace ravex::ui {

Ui::Ui(support::Runtime& runtime) : rt(runtime), machine(runtime.machine) {
  // Layers below the interface report their failures through the runtime.
  rt.showMessage = [this](int16_t id) { return static_cast<int16_t>(ShowMessage(*this, id)); };
  rt.showWarningName = [this](std::string_view name) { ShowWarningName(*this, name); };
  // Every button box offers F1, F10 and the rest to the shared hot keys.
  hotKeyHandler = [this](platform::KeyCode key) { return HandleHotKey(*this, key); };
}

Ui::~Ui() {
  RemoveCriticalErrorHandler(*this);
  rt.showMessage = nullptr;
  rt.showWarningName = nullptr;
}

uint8_t Ui::Colour(int16_t index) const {
  if (index < 0 || index >= kPaletteSize) return 0x07;
  return palettes[colourScheme == kMonochromeScheme ? 1 : 0][static_cast<std::size_t>(index)];
}

}  // namespace ravex::ui
