// The host operations the shared library calls back into. Each program
// installs its own set at start (HostHooks() = ...; or by replacing single
// members); the defaults are the silent replacements the background programs
// use, so the shared library works on its own in tests and tools.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace velto {

namespace platform {
// The find record of one directory entry; defined by the file finder's
// platform layer. The hooks only pass it through.
struct Win32FindData;
}  // namespace platform

struct PageCheckRequest;
struct PageCheckResult;

// Opaque reference to a form of the forms toolkit (nullptr: none).
using HookForm = void*;

struct HostHookSet {
  // ---- INI hooks --------------------------------------------------------
  // (operation 1 read / 2 write, section, key, file, value for a write).
  // An empty answer means the host does not handle the key; a host that
  // answers with a number answers its decimal text, which is never empty.
  std::function<std::string(int op, const std::string& section, const std::string& key,
                            const std::string& file, const std::string& value)>
      INI_HookVirtual;
  // The file the host assigns to a section for the file argument "::*";
  // empty when the section has none.
  std::function<std::string(const std::string& section, const std::string& key)> INI_SectFile;
  // Stores a new (redirected) path for the section's group of sections.
  std::function<void(const std::string& section, const std::string& key, const std::string& file)>
      INI_SetSectFile;

  // ---- error hooks ------------------------------------------------------
  std::function<void()> HOOK_ErrIndicator;
  std::function<void()> HOOK_ErrRefresh;
  // The central error handler: (error number, form or nullptr, procedure
  // name in-out, extra text in-out).
  std::function<void(std::int32_t err_no, HookForm frm, std::string& proc_name, std::string& extra)>
      ErrorHandler;
  // Sets the error handler's switch Err_Silent and returns its old value.
  std::function<bool(bool silent)> ERR_ExchangeSilent;

  // ---- set windows ------------------------------------------------------
  // Marks the current set window while a modal form is up: (the modal form
  // about to be shown or just closed, on flag -1 / off 0).
  std::function<void(HookForm frm, std::int16_t on)> SET_ShowErrIndicator;

  // ---- file and shell hooks ---------------------------------------------
  std::function<void(const std::string& path)> HOOK_FileNameNop;
  std::function<void(HookForm owner, const std::string& text)> HOOK_ShellNop;
  std::function<std::string(const std::string& command_or_file)> HOOK_FileErrExtra;

  // ---- file finder hooks ------------------------------------------------
  // (found-entry mode, path, find record, the finder's result list passed
  // through untouched); true lets the search go on.
  std::function<bool(std::int32_t mode, const std::string& path, const platform::Win32FindData* data,
                     void* result_list)>
      CLN_OnFoundFile;
  std::function<bool()> HOOK_FindAbort;

  // ---- dialog engine ----------------------------------------------------
  // Message wrapper: Msg, Buttons (a "|" caption list or a style number as
  // its decimal text), Options, Title, then the in-out texts DefSection,
  // DefKey, DefFile, Details, ValFile, ValSection; returns the button used.
  std::function<std::int32_t(const std::string& msg, const std::string& buttons,
                             const std::string& options, const std::string& title,
                             std::string& def_section, std::string& def_key, std::string& def_file,
                             std::string& details, std::string& val_file, std::string& val_section)>
      MB_Msg;
  // The cancel number of the dialog last built (-99 before any).
  std::function<std::int16_t()> MB_InxCancel;
  // Colours a dialog form when it loads (after its fonts).
  std::function<void(HookForm dialog)> HOOK_MsgColours;
  // The program's own keys inside a dialog: (dialog, key code in-out, shift in-out).
  std::function<void(HookForm dialog, std::int16_t& key_code, std::int16_t& shift)> HOOK_DlgKeys;
  // Told when a font key changed a dialog's text format: (form, key code, shift).
  std::function<void(HookForm form, std::int16_t key_code, std::int16_t shift)> HOOK_MBCtlNop;
  // The key code bound to a menu or non-menu code on a screen, 0 when none:
  // (code, screen, shift out, texts out).
  std::function<std::int16_t(const std::string& code, std::int32_t screen, std::int16_t& shift,
                             std::string& texts)>
      KEYS_FindKeyForAc;

  // ---- progress reports -------------------------------------------------
  // (operation, unit, maximum, further text, report number out, update
  // interval in seconds, mode).
  std::function<void(const std::string& operation, const std::string& unit, double maximum,
                     const std::string& further, std::int32_t& report_no, float interval,
                     std::int16_t mode)>
      PIS_Start;
  // (current value in-out, message, report number, increment flag, bring
  // the window to the front when it first shows).
  std::function<void(double& current, const std::string& msg, std::int32_t report_no,
                     std::int16_t increment, std::int16_t to_front)>
      PIS_Update;
  // (report number, wait for the user's OK before closing; false closes at once).
  std::function<void(std::int32_t report_no, std::int16_t wait_for_ok)> PIS_Done;

  // ---- page localisation ------------------------------------------------
  // The page check: checks a page or component against the local cache,
  // queues what must be fetched or localised and answers the component's
  // page index, local file and normalised address (common/core/page_check.h):
  // (pages seen in-out, the request, mark list in-out, the result). Left
  // empty, the engine names the local file itself and checks nothing.
  std::function<void(std::string& seen, const PageCheckRequest& req, std::string& mark_list,
                     PageCheckResult& result)>
      PG_CheckPage;
  // Records a problem against a page: (page index, kind, text).
  std::function<void(std::int32_t page_index, std::int32_t kind, const std::string& text)>
      PG_AddExtraInfo;
  // The poll tick of long walks; false asks the caller to pump window
  // messages itself.
  std::function<bool()> CHKKY_Tick;
};

// The silent replacements: INI hooks handle nothing and assign no files,
// messages answer 0, the finder stops on every hook call (no clean-up) and is
// never aborted, progress shows nothing; the dialog colour and key hooks are
// left empty (they do nothing and no key is bound).
HostHookSet SilentHostHooks();

// The hooks in force in this process (the silent ones until a program
// installs its own).
HostHookSet& HostHooks();

// Thin call-throughs, so that callers read like the operations they invoke.
// A member left empty behaves like its silent replacement.
std::string INI_HookVirtual(int op, const std::string& section, const std::string& key,
                            const std::string& file, const std::string& value = {});
std::string INI_SectFile(const std::string& section, const std::string& key);
void INI_SetSectFile(const std::string& section, const std::string& key, const std::string& file);
void HOOK_ErrIndicator();
void HOOK_ErrRefresh();
void ErrorHandler(std::int32_t err_no, HookForm frm, std::string& proc_name, std::string& extra);
bool ERR_ExchangeSilent(bool silent);
void SET_ShowErrIndicator(HookForm frm, std::int16_t on);
void HOOK_FileNameNop(const std::string& path);
void HOOK_ShellNop(HookForm owner, const std::string& text);
std::string HOOK_FileErrExtra(const std::string& command_or_file);
bool CLN_OnFoundFile(std::int32_t mode, const std::string& path, const platform::Win32FindData* data,
                     void* result_list);
bool HOOK_FindAbort();
std::int32_t MB_Msg(const std::string& msg, const std::string& buttons, const std::string& options,
                    const std::string& title);
std::int16_t MB_InxCancel();
void HOOK_MsgColours(HookForm dialog);
void HOOK_DlgKeys(HookForm dialog, std::int16_t& key_code, std::int16_t& shift);
void HOOK_MBCtlNop(HookForm form, std::int16_t key_code, std::int16_t shift);
std::int16_t KEYS_FindKeyForAc(const std::string& code, std::int32_t screen);
void PIS_Start(const std::string& operation, const std::string& unit, double maximum,
               const std::string& further, std::int32_t& report_no, float interval = 0,
               std::int16_t mode = -1);
void PIS_Update(double& current, const std::string& msg, std::int32_t report_no,
                std::int16_t increment, std::int16_t to_front);
void PIS_Done(std::int32_t report_no, std::int16_t wait_for_ok);
void PG_AddExtraInfo(std::int32_t page_index, std::int32_t kind, const std::string& text);
// The silent replacement answers true (nothing to pump).
bool CHKKY_Tick();

// Installs a hook set for the life of a scope (tests) and restores the
// previous one afterwards.
class ScopedHostHooks {
 public:
  explicit ScopedHostHooks(HostHookSet hooks) : saved_(HostHooks()) { HostHooks() = std::move(hooks); }
  ~ScopedHostHooks() { HostHooks() = std::move(saved_); }
  ScopedHostHooks(const ScopedHostHooks&) = delete;
  ScopedHostHooks& operator=(const ScopedHostHooks&) = delete;

 private:
  HostHookSet saved_;
};

}  // namespace velto
