// Dialog keyboard handling. Every dialog previews all keys: the press records
// the last key, lets lists and text boxes keep their keys, runs the program's
// keys through the host hook HOOK_DlgKeys, moves the dialog to the next
// work-area corner on the corner key (Ctrl+Shift+5 by default) and runs the
// list double-click and grid sort keys; the release closes the dialog on the
// key items of its options (result -2, or the cancel number for the
// close-at-release marker) and presses buttons by their accelerator letter
// without Alt ("&x" on buttons, check boxes and option buttons; "[x" on
// labels moves the focus to the control after the label).
//
// A release runs the accelerator scan only when its press reached this
// dialog and was not consumed; the first activation counts as consumed, so a
// key held while the dialog opened does nothing on its release.
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/msgbxform.h"

namespace velto {

// The marker a key action appends to the option record to close the dialog
// at the next release with its cancel number.
inline constexpr std::string_view kMbCloseAtRelease = "|Any Key HidesAny Key Hides";

void KEYS_KeypadToMain(std::int16_t& key_code_INOUT, std::int16_t& shift_INOUT);

void MB_DlgKeyDown(Msgbxform& dialog, std::int16_t& key_code, std::int16_t& shift,
                   std::int16_t& key_handled, std::int16_t& key_down_seen,
                   std::int16_t& saved_pointer);
void MB_DlgKeyUp(Msgbxform& dialog, std::int16_t& key_code, std::int16_t& shift,
                 std::int16_t& key_handled, std::int16_t& key_down_seen);
void MB_AccelKey(Msgbxform& dialog, std::int16_t& key_code, std::int16_t& shift, std::int16_t& do_it,
                 bool& found_OUT);
bool MB_KeyForControl(Msgbxform& dialog, std::int16_t key_code, std::int16_t shift,
                      std::int32_t list_option, std::int16_t& key_handled,
                      std::int16_t& saved_pointer, std::string& type_name);
void MB_OnActivate(Msgbxform& dialog, std::int16_t& key_handled);

// True when the option record holds "KeyHides" with this shift and key code.
bool MB_KeyHidesMatch(const std::string& record, std::int16_t key_code, std::int16_t shift);

}  // namespace velto
