/*
 * Keeps one process-wide table of callbacks and forwards the library's calls to it. Each
 * call-through looks its member up at the moment of the call, so a hook installed later takes
 * effect from the next call on. Calling an empty std::function throws std::bad_function_call,
 * which is why every call-through tests the member first. The value it falls back to matches the
 * answer of the silent set, so a change to one needs the same change in the other.
 */
#include "common/core/host_hooks.h"

namespace velto {

namespace {
// Shared by the silent hook and the fallback in MB_InxCancel, so both give the same number.
constexpr std::int16_t kNoCancelButton = -99;
}  // namespace

// The dialog colour and key members and PG_CheckPage are not assigned and stay empty, so code that
// calls a member directly must test it first.
HostHookSet SilentHostHooks() {
  HostHookSet h;
  h.INI_HookVirtual = [](int, const std::string&, const std::string&, const std::string&,
                         const std::string&) { return std::string(); };
  h.INI_SectFile = [](const std::string&, const std::string&) { return std::string(); };
  h.INI_SetSectFile = [](const std::string&, const std::string&, const std::string&) {};
  h.HOOK_ErrIndicator = [] {};
  h.HOOK_ErrRefresh = [] {};
  // Leaves both texts as they are; after it returns, ErrTrap::Report goes by Err_ResumeNext alone.
  h.ErrorHandler = [](std::int32_t, HookForm, std::string&, std::string&) {};
  h.ERR_ExchangeSilent = [](bool) { return false; };
  h.SET_ShowErrIndicator = [](HookForm, std::int16_t) {};
  h.HOOK_FileNameNop = [](const std::string&) {};
  h.HOOK_ShellNop = [](HookForm, const std::string&) {};
  h.HOOK_FileErrExtra = [](const std::string&) { return std::string(); };
  h.CLN_OnFoundFile = [](std::int32_t, const std::string&, const platform::Win32FindData*, void*) {
    return false;
  };
  h.HOOK_FindAbort = [] { return false; };
  h.MB_Msg = [](const std::string&, const std::string&, const std::string&, const std::string&,
                std::string&, std::string&, std::string&, std::string&, std::string&,
                std::string&) { return std::int32_t{0}; };
  h.MB_InxCancel = [] { return kNoCancelButton; };
  // The report number is an out value, so it is set even here; otherwise the caller would go on
  // with whatever its variable held before.
  h.PIS_Start = [](const std::string&, const std::string&, double, const std::string&,
                   std::int32_t& report_no, float, std::int16_t) { report_no = 0; };
  h.PIS_Update = [](double&, const std::string&, std::int32_t, std::int16_t, std::int16_t) {};
  h.PIS_Done = [](std::int32_t, std::int16_t) {};
  // No page check: the localisation engine names local files itself.
  h.PG_AddExtraInfo = [](std::int32_t, std::int32_t, const std::string&) {};
  h.CHKKY_Tick = [] { return true; };
  return h;
}

HostHookSet& HostHooks() {
  // Built on the first call, so the hooks also work for code that runs during static
  // initialisation. Installing a set assigns into this same object, and references to it stay
  // valid.
  static HostHookSet hooks = SilentHostHooks();
  return hooks;
}

std::string INI_HookVirtual(int op, const std::string& section, const std::string& key,
                            const std::string& file, const std::string& value) {
  // A reference, not a copy: the hook runs from inside the table, here and in the other
  // call-throughs, so it must not replace its own member while it runs.
  auto& f = HostHooks().INI_HookVirtual;
  return f ? f(op, section, key, file, value) : std::string();
}

std::string INI_SectFile(const std::string& section, const std::string& key) {
  auto& f = HostHooks().INI_SectFile;
  return f ? f(section, key) : std::string();
}

void INI_SetSectFile(const std::string& section, const std::string& key, const std::string& file) {
  if (auto& f = HostHooks().INI_SetSectFile) f(section, key, file);
}

void HOOK_ErrIndicator() {
  if (auto& f = HostHooks().HOOK_ErrIndicator) f();
}

void HOOK_ErrRefresh() {
  if (auto& f = HostHooks().HOOK_ErrRefresh) f();
}

void SET_ShowErrIndicator(HookForm frm, std::int16_t on) {
  if (auto& f = HostHooks().SET_ShowErrIndicator) f(frm, on);
}

// Both texts go through by reference. ErrTrap passes its own procedure name, so a handler's edit
// of it also shows in that trap's later reports. Exceptions thrown by the handler pass through,
// which lets ProgramEnded unwind.
void ErrorHandler(std::int32_t err_no, HookForm frm, std::string& proc_name, std::string& extra) {
  if (auto& f = HostHooks().ErrorHandler) f(err_no, frm, proc_name, extra);
}

bool ERR_ExchangeSilent(bool silent) {
  auto& f = HostHooks().ERR_ExchangeSilent;
  // Without a hook no switch is changed, and the old value reads as off.
  return f ? f(silent) : false;
}

void HOOK_FileNameNop(const std::string& path) {
  if (auto& f = HostHooks().HOOK_FileNameNop) f(path);
}

void HOOK_ShellNop(HookForm owner, const std::string& text) {
  if (auto& f = HostHooks().HOOK_ShellNop) f(owner, text);
}

std::string HOOK_FileErrExtra(const std::string& command_or_file) {
  auto& f = HostHooks().HOOK_FileErrExtra;
  return f ? f(command_or_file) : std::string();
}

bool CLN_OnFoundFile(std::int32_t mode, const std::string& path, const platform::Win32FindData* data,
                     void* result_list) {
  auto& f = HostHooks().CLN_OnFoundFile;
  return f ? f(mode, path, data, result_list) : false;
}

bool HOOK_FindAbort() {
  auto& f = HostHooks().HOOK_FindAbort;
  return f ? f() : false;
}

std::int32_t MB_Msg(const std::string& msg, const std::string& buttons, const std::string& options,
                    const std::string& title) {
  auto& f = HostHooks().MB_Msg;
  if (!f) return 0;
  // The hook needs variables for its in-out texts. They start empty and are dropped on return, so
  // callers of this short form get only the button number.
  std::string def_section, def_key, def_file, details, val_file, val_section;
  return f(msg, buttons, options, title, def_section, def_key, def_file, details, val_file,
           val_section);
}

std::int16_t MB_InxCancel() {
  auto& f = HostHooks().MB_InxCancel;
  return f ? f() : kNoCancelButton;
}

void HOOK_MsgColours(HookForm dialog) {
  if (auto& f = HostHooks().HOOK_MsgColours) f(dialog);
}

void HOOK_DlgKeys(HookForm dialog, std::int16_t& key_code, std::int16_t& shift) {
  // Without a hook, key code and shift keep the caller's values, so the key is handled as pressed.
  if (auto& f = HostHooks().HOOK_DlgKeys) f(dialog, key_code, shift);
}

void HOOK_MBCtlNop(HookForm form, std::int16_t key_code, std::int16_t shift) {
  if (auto& f = HostHooks().HOOK_MBCtlNop) f(form, key_code, shift);
}

std::int16_t KEYS_FindKeyForAc(const std::string& code, std::int32_t screen) {
  auto& f = HostHooks().KEYS_FindKeyForAc;
  if (!f) return 0;
  // The shift state and texts the hook fills in are discarded; the caller learns only the key
  // code.
  std::int16_t shift = 0;
  std::string texts;
  return f(code, screen, shift, texts);
}

void PIS_Start(const std::string& operation, const std::string& unit, double maximum,
               const std::string& further, std::int32_t& report_no, float interval,
               std::int16_t mode) {
  if (auto& f = HostHooks().PIS_Start) {
    f(operation, unit, maximum, further, report_no, interval, mode);
  } else {
    // Same result as the silent hook: 0, never a number left over from an earlier report.
    report_no = 0;
  }
}

void PIS_Update(double& current, const std::string& msg, std::int32_t report_no,
                std::int16_t increment, std::int16_t to_front) {
  if (auto& f = HostHooks().PIS_Update) f(current, msg, report_no, increment, to_front);
}

void PIS_Done(std::int32_t report_no, std::int16_t wait_for_ok) {
  if (auto& f = HostHooks().PIS_Done) f(report_no, wait_for_ok);
}

void PG_AddExtraInfo(std::int32_t page_index, std::int32_t kind, const std::string& text) {
  if (auto& f = HostHooks().PG_AddExtraInfo) f(page_index, kind, text);
}

bool CHKKY_Tick() {
  auto& f = HostHooks().CHKKY_Tick;
  return f ? f() : true;
}

}  // namespace velto
