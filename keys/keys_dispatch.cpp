#include "keys/keys_dispatch.h"

#include <vector>

#include "browse/chkky_state.h"
#include "common/core/err.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "common/ui/mse.h"
#include "dialogs/mb_keys.h"
#include "dialogs/msgbxform.h"
#include "keys/keys_map.h"
#include "keys/keys_names.h"
#include "platform/controls/combo_box.h"
#include "runtime/module_state.h"

namespace velto {

namespace {

constexpr std::int32_t kAcRun = -1;
constexpr std::int32_t kAcDescribe = -2;
constexpr std::int16_t kKeyF1 = 112;

// The codes of an action text: the items of a multi list, else the text.
std::vector<std::string> ActionCodes(const std::string& action) {
  if (action.empty() || action[0] != '{') return {action};
  VbArray<std::string> items;
  CHUNK_SplitX(action, "|", "{}", items, 0, CHUNK_EscMark);
  return items.Items();
}

bool ContainsNoCase(const std::string& text, const std::string& what) {
  return TXT_Replace(text, what, "", kFalse).size() != text.size();
}

}  // namespace

DoAcHost*& KEYS_CurrentScreenForm() {
  static DoAcHost* form = nullptr;
  return form;
}

bool KEYS_DoKey(DoAcHost& run_form, platform::Form* focus_form, std::int32_t screen, bool set_focus,
                std::int32_t key_code, std::int32_t shift) {
  // 1. The action bound to the key on this screen in this shift state; none, and the key is not
  // Velto's.
  const KeyMapTable& map = KEYS_State().KeyMap;
  if (!map.Holds(key_code, screen, shift)) return false;
  const std::string action = map.At(key_code, screen, shift);
  if (action.empty()) return false;
  // 2. The action's function codes, in the order they run.
  const std::vector<std::string> codes = ActionCodes(action);
  // 3. While events are off (a busy spell), a key whose functions cannot run now is taken and does
  // nothing.
  if (MSE_State().MSE_EventsOff != kFalse) {
    for (const std::string& code : codes) {
      if (!KEYS_IsAvailable(run_form, code)) return true;
    }
  }
  // 4. The form that asked is brought forward first, when it should be.
  if (set_focus && focus_form != nullptr) focus_form->SetFocus();
  // 5. Last first, each put at the head of its queue, so they run in list order.
  for (auto it = codes.rbegin(); it != codes.rend(); ++it) {
    std::int32_t used = 0;
    DOAC_Queue(run_form, std::to_string(kAcRun) + "|" + *it, "", used, -1);
  }
  // 6. The key was Velto's, whether or not its functions ran.
  return true;
}

void KEYS_RunOnForm(DoAcHost& form, const std::string& code, bool force) {
  std::int32_t ac = kAcRun;
  std::string parm = force ? code + "|True" : code;
  form.pDoAcFromTmr(ac, parm);
}

std::string KEYS_DescribeOnForm(DoAcHost& form, const std::string& code) {
  std::int32_t ac = kAcDescribe;
  std::string parm = code;
  form.pDoAcFromTmr(ac, parm);
  return parm;
}

std::string KEYS_DescribeNoAmp(DoAcHost& form, const std::string& code) {
  std::string row;
  if (!IgnoreErrors([&] { row = KEYS_DescribeOnForm(form, code); })) return {};
  return TXT_Replace(row, "&", "", kTrue);
}

bool KEYS_IsAvailable(DoAcHost& form, const std::string& code) {
  return IsTrueTxt(CHUNK_Get(8, KEYS_DescribeNoAmp(form, code))) != kFalse;
}

std::int32_t KEYS_FindKeyForAc(const std::string& code, std::int32_t screen, std::int32_t& shift_OUT,
                               std::string& description_OUT, std::string& action_OUT) {
  shift_OUT = -1;
  description_OUT.clear();
  action_OUT.clear();
  const KeysState& st = KEYS_State();
  // 1. On a screen where the function is a standard one, the shift state kept for alternatives is
  // passed over.
  std::int32_t skip = -1;
  if (KEYS_IsStdOnScreen(screen, code, KEYS_ReqdDefns())) skip = st.AltShiftForStd;
  // 2. No map yet, no key.
  const KeyMapTable& map = st.KeyMap;
  if (!map.IsDimensioned()) return -1;
  // 3. The first key, lowest code and shift state first, whose action starts with the function.
  for (std::int32_t k = map.LowKey(); k <= map.HighKey(); ++k) {
    for (std::int32_t s = 0; s < kKeysShiftStates; ++s) {
      if (s == skip) continue;
      const std::string& action = map.At(k, screen, s);
      if (action.empty() || CHUNK_Get(1, action) != code) continue;
      shift_OUT = s;
      action_OUT = action;
      description_OUT = KEYS_KeyName(k);
      if (s != 0) {
        const std::vector<std::string> names = KEYS_ShiftDescs();
        const std::string name = static_cast<std::size_t>(s) < names.size() ? names[static_cast<std::size_t>(s)] : "";
        description_OUT = name + "+" + description_OUT;
      }
      return k;
    }
  }
  // 4. No key runs the function on this screen.
  return -1;
}

KeysShowNextKey& KEYS_ShowNextKey() { return runtime::ModuleState<KeysShowNextKey>(); }

void KEYS_DlgKeys(HookForm dialog_form, std::int16_t& key_code, std::int16_t& shift) {
  if (dialog_form == nullptr) return;
  auto& dialog = *static_cast<Msgbxform*>(dialog_form);
  // 1. The active control keeps the keys it types.
  if (platform::Control* active = dialog.ActiveControl(); active != nullptr && key_code != kKeyF1) {
    if (active->TypeName() == "TextBox") return;
    if (auto* combo = dynamic_cast<platform::ComboBox*>(active); combo != nullptr && combo->Style() != 2) {
      const bool printable = key_code >= 48 && key_code <= 105;
      const bool f_key = key_code >= 112 && key_code <= 123;
      if (printable && (shift == 0 || shift == 1)) return;
      if (!printable && !f_key) return;
    }
  }
  // 2. The list keys belong to the dialog.
  std::int32_t found_shift = 0;
  std::string description, action;
  for (const char* code : {"DblClick", "88"}) {
    if (KEYS_FindKeyForAc(code, kKeysScreenSet, found_shift, description, action) == key_code) return;
  }
  // 3. F1 shows the help of the last function used.
  if (key_code == kKeyF1) {
    if (const auto& show = CHKKY_Hooks().ShowFnHelp) show();
    return;
  }
  // 4. A dialog that asked for no keys gets none.
  if (ContainsNoCase(dialog.dOptions, "NoKeys")) return;
  // 5. A dialog already closing on the key's release takes no other key.
  if (dialog.fOptions_IN.Tag().find(kMbCloseAtRelease) != std::string::npos) return;
  // 6. Without a key map or a set window to run on, the key is the dialog's.
  if (!KEYS_State().KeyMap.IsDimensioned()) return;
  DoAcHost* screen_form = KEYS_CurrentScreenForm();
  if (screen_form == nullptr) return;
  // 7. Show Next's key inside its end-of-list message restarts the list
  //    before the key runs.
  if (const KeysShowNextKey& next = KEYS_ShowNextKey();
      !next.text.empty() && next.restart && next.text == std::to_string(key_code) + "|" + std::to_string(shift)) {
    next.restart(next.colour);
  }
  if (!KEYS_DoKey(*screen_form, nullptr, kKeysScreenSet, false, key_code, shift)) return;
  // 8. Any further key closes the dialog, and runs nothing more.
  dialog.fOptions_IN.SetTag(dialog.fOptions_IN.Tag() + std::string(kMbCloseAtRelease));
}

void KEYS_InstallHooks() {
  HostHookSet& h = HostHooks();
  h.HOOK_DlgKeys = KEYS_DlgKeys;
  h.KEYS_FindKeyForAc = [](const std::string& code, std::int32_t screen, std::int16_t& shift,
                           std::string& texts) -> std::int16_t {
    std::int32_t s = -1;
    std::string action;
    const std::int32_t key = KEYS_FindKeyForAc(code, screen, s, texts, action);
    shift = static_cast<std::int16_t>(s);
    // The hook answers 0 for "no key".
    return static_cast<std::int16_t>(key < 0 ? 0 : key);
  };
}

}  // namespace velto
