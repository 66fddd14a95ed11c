// Keys on Velto's own screens: a key press on a screen form becomes the
// action bound to it in the key map, run later from the form's deferred-
// action timers; and the reverse lookup from an action code to its key.
//
// A screen form is a deferred-action host (common/ui/doac.h) whose
// pDoAcFromTmr answers two codes: Ac -1 runs the code given in Parm (the code
// followed by "|True" when forced); Ac -2 describes it, handing the code's
// description row back in Parm. A description row has nine "|" fields:
// caption, two position numbers, Visible and Enabled ("-1"/"0"), an extra
// text, the parent menu path, the availability flag and the check mark
// ("True"/"False").
//
// Velto's dialogs run the keys of screen 0 on the current set window (the
// dialog key hook, KEYS_DlgKeys): a key that ran an action marks the dialog
// to close at the key's release, and later keys of that dialog are not run
// again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/core/host_hooks.h"
#include "common/ui/doac.h"
#include "platform/forms/form.h"

namespace velto {

// The screen form Velto's dialogs pass their keys to (the current set
// window); nullptr while there is none.
DoAcHost*& KEYS_CurrentScreenForm();

// True when the key is bound on the screen (the key counts as used). The
// codes of the action are queued on the run form's timers in list order;
// the focus form gets the focus first when `set_focus` is set. While events
// are off (a guarded pump runs) a bound key whose codes are not all
// available is swallowed: true, nothing runs.
bool KEYS_DoKey(DoAcHost& run_form, platform::Form* focus_form, std::int32_t screen, bool set_focus,
                std::int32_t key_code, std::int32_t shift);

void KEYS_RunOnForm(DoAcHost& form, const std::string& code, bool force);
std::string KEYS_DescribeOnForm(DoAcHost& form, const std::string& code);
// Without "&"; "" when the call fails.
std::string KEYS_DescribeNoAmp(DoAcHost& form, const std::string& code);
// Field 8 of the code's description row read as a Boolean.
bool KEYS_IsAvailable(DoAcHost& form, const std::string& code);

// The first key bound to the code on the screen (key codes low to high,
// shift states 0 to 7; the standard keys' unbound state skipped), or -1.
// Outs: its shift state (-1 when none), the description ("Ctrl+F8", the
// shift name and "+" only for states other than 0) and the whole action.
std::int32_t KEYS_FindKeyForAc(const std::string& code, std::int32_t screen, std::int32_t& shift_OUT,
                               std::string& description_OUT, std::string& action_OUT);

// Show Next's key while Show Next's end-of-list message is open: the key
// bound to "-ShwNxt", written "<key code>|<shift state>" ("-1" when the
// list was empty, which no key matches; empty while no such message is
// open), the list's colour, and what pressing it does first: the list starts
// again at its first item. The key then runs as any bound key does and the
// message closes as if OK had been chosen.
struct KeysShowNextKey {
  std::string text;
  std::int16_t colour = -1;
  std::function<void(std::int16_t colour)> restart;
  void reset() { *this = KeysShowNextKey(); }
};
KeysShowNextKey& KEYS_ShowNextKey();

// The dialog key hook: runs the program's keys inside a dialog.
void KEYS_DlgKeys(HookForm dialog, std::int16_t& key_code, std::int16_t& shift);

// Puts the dialog key hook and the reverse lookup into the host hooks.
void KEYS_InstallHooks();

}  // namespace velto
