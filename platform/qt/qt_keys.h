// Qt key events in the forms model's terms: the key code of the language
// (vbKeyA = 65, vbKeyF1 = 112 ...), the shift state (vbShiftMask,
// vbCtrlMask, vbAltMask) and the typed character, so that a real key press
// reaches the same KeyDown/KeyPress/KeyUp sequence a test's key press does.
#pragma once

#include <cstdint>

class QKeyEvent;

namespace velto::platform::qt {

struct VbKey {
  std::int16_t code = 0;   // 0: a key the model has no code for
  std::int16_t shift = 0;
  std::int16_t typed = 0;  // the 1252 character typed, 0 for none
};

// The model's view of a Qt key (Qt::Key and Qt::KeyboardModifiers as ints).
VbKey TranslateKey(int qt_key, unsigned qt_modifiers, char16_t text);
VbKey TranslateKey(const QKeyEvent& event);

}  // namespace velto::platform::qt
