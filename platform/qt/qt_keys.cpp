/*
 * Turns a Qt key press into the key code, shift mask and typed character that the forms model
 * works with. Letters, digits and function keys are computed from their offset in Qt's numbering;
 * the rest are looked up in a table. The QKeyEvent overload unpacks the event and hands its parts
 * to the one taking plain integers, so both give the same answer.
 */
#include "platform/qt/qt_keys.h"

#include <QKeyEvent>

#include "platform/forms/input_codes.h"

namespace velto::platform::qt {

namespace {

struct KeyCode {
  int qt;
  std::int16_t vb;
};

// Keys without a letter or digit of their own; the punctuation keys take the
// codes of the US layout's keys (vbKey 186 ... 222), shifted or not.
constexpr KeyCode kKeys[] = {
    {Qt::Key_Backspace, vbKeyBack},  {Qt::Key_Tab, vbKeyTab},
    {Qt::Key_Backtab, vbKeyTab},     {Qt::Key_Return, vbKeyReturn},
    {Qt::Key_Enter, vbKeyReturn},    {Qt::Key_Shift, vbKeyShift},
    {Qt::Key_Control, vbKeyControl}, {Qt::Key_Alt, vbKeyMenu},
    {Qt::Key_Escape, vbKeyEscape},   {Qt::Key_Space, vbKeySpace},
    {Qt::Key_PageUp, vbKeyPageUp},   {Qt::Key_PageDown, vbKeyPageDown},
    {Qt::Key_End, vbKeyEnd},         {Qt::Key_Home, vbKeyHome},
    {Qt::Key_Left, vbKeyLeft},       {Qt::Key_Up, vbKeyUp},
    {Qt::Key_Right, vbKeyRight},     {Qt::Key_Down, vbKeyDown},
    {Qt::Key_Insert, vbKeyInsert},   {Qt::Key_Delete, vbKeyDelete},
    {Qt::Key_Semicolon, 186},        {Qt::Key_Colon, 186},
    {Qt::Key_Equal, 187},            {Qt::Key_Plus, 187},
    {Qt::Key_Comma, 188},            {Qt::Key_Less, 188},
    {Qt::Key_Minus, 189},            {Qt::Key_Underscore, 189},
    {Qt::Key_Period, 190},           {Qt::Key_Greater, 190},
    {Qt::Key_Slash, 191},            {Qt::Key_Question, 191},
    {Qt::Key_QuoteLeft, 192},        {Qt::Key_AsciiTilde, 192},
    {Qt::Key_BracketLeft, 219},      {Qt::Key_BraceLeft, 219},
    {Qt::Key_Backslash, 220},        {Qt::Key_Bar, 220},
    {Qt::Key_BracketRight, 221},     {Qt::Key_BraceRight, 221},
    {Qt::Key_Apostrophe, 222},       {Qt::Key_QuoteDbl, 222},
    {Qt::Key_Exclam, '1'},           {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'},       {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'},          {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},        {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},        {Qt::Key_ParenRight, '0'},
};

// The three consecutive ranges are tried before the table, whose entries lie outside them.
// Qt::Key_C gives 'A' + 2 = 67 and Qt::Key_F5 gives 112 + 4 = 116; a key found nowhere gives 0.
std::int16_t CodeOf(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<std::int16_t>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<std::int16_t>('0' + (key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F16) {
    return static_cast<std::int16_t>(vbKeyF1 + (key - Qt::Key_F1));
  }
  for (const KeyCode& k : kKeys) {
    if (k.qt == key) return k.vb;
  }
  return 0;
}

}  // namespace

VbKey TranslateKey(int qt_key, unsigned qt_modifiers, char16_t text) {
  VbKey out;
  out.code = CodeOf(qt_key);
  if (qt_modifiers & Qt::ShiftModifier) out.shift |= vbShiftMask;
  if (qt_modifiers & Qt::ControlModifier) out.shift |= vbCtrlMask;
  if (qt_modifiers & Qt::AltModifier) out.shift |= vbAltMask;
  // Qt reports Shift+Tab as a key of its own, which the table maps to plain Tab. Setting the bit
  // here keeps the two apart even when the modifiers passed in lack Shift.
  if (qt_key == Qt::Key_Backtab) out.shift |= vbShiftMask;
  // A printable character typed without Ctrl or Alt; the model works out the
  // others (Enter, Esc, Backspace, Ctrl+letter) from the key itself.
  const bool plain = (out.shift & (vbCtrlMask | vbAltMask)) == 0;
  // The bounds leave typed at 0 for control characters such as carriage return (13), for delete
  // (127) and for code units above 255.
  if (plain && text >= 32 && text != 127 && text <= 255) out.typed = static_cast<std::int16_t>(text);
  return out;
}

// An event may carry no text or several code units; both are passed on as a null character, which
// leaves typed at 0.
VbKey TranslateKey(const QKeyEvent& event) {
  const QString text = event.text();
  return TranslateKey(event.key(), static_cast<unsigned>(event.modifiers().toInt()),
                      text.size() == 1 ? text.at(0).unicode() : u'\0');
}

}  // namespace velto::platform::qt
