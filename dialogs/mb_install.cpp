/*
 * Connects the shared library to the dialog functions through stored callbacks. One call fills the
 * host hook set, the error state and the control state with lambdas, and no dialog opens until the
 * library calls one. The lambdas turn the caller's plain strings into dialog arguments and hand
 * the result back. They capture nothing, so they outlive the installing call.
 */
#include "dialogs/mb_install.h"

#include "common/core/err.h"
#include "common/core/host_hooks.h"
#include "common/ui/ctl.h"
#include "dialogs/mb_select.h"
#include "dialogs/mb_state.h"
#include "dialogs/mb_wrappers.h"
#include "dialogs/pis.h"
#include "runtime/convert.h"

namespace velto {

namespace {

// The error log's grid: one row per record, its fields in columns.
constexpr const char* kLogGridSpec =
    "14000|7000||||||||1||{1200|1200|750|5000|3000|1200|1200|600|1200|1200|1200|12000|0|0|0|0}||||True||||"
    "{1800|1|20000}|600";
// Twelve headings, as many as the nonzero entries in the first brace group of kLogGridSpec; keep
// the two in step.
constexpr const char* kLogHeadings =
    "Date,Time,No,Event,Install Dir,Exe,Caption,More?,Active Screen,Control,Data,Full Message. Ctrl+ Z or "
    "Ctrl+ double-click to show it";

// Gives a button argument back its type: "36" becomes the number 36, while "&Yes|&No" and an empty
// string stay text.
runtime::Variant ButtonsValue(const std::string& buttons) {
  // A style number arrives as its decimal text.
  if (!buttons.empty() && runtime::IsNumeric(buttons)) return runtime::Variant(runtime::CLng(buttons));
  return runtime::Variant(buttons);
}

}  // namespace

void MB_InstallHooks() {
  HostHookSet& h = HostHooks();
  h.MB_Msg = [](const std::string& msg, const std::string& buttons, const std::string& options,
                const std::string& title, std::string& def_section, std::string& def_key,
                std::string& def_file, std::string& details, std::string& val_file,
                std::string& val_section) {
    return MB_Msg(msg, ButtonsValue(buttons), runtime::Variant(options), title, def_section, def_key,
                  def_file, details, val_file, val_section);
  };
  // Read at call time, so the caller gets the current number, not the one at installation.
  h.MB_InxCancel = [] { return MB_State().MB_InxCancel; };

  ERR_State().show_log_list = [](const std::string& text, const std::string& message,
                                 const std::string& opt_section, const std::string& opt_key,
                                 const std::string& opt_file, const std::string& values_file,
                                 const std::string& values_arg) -> std::int16_t {
    MbSelectArgs a;
    a.list_text = text;
    a.separator = "\r\n";
    a.column_separator = ",";
    a.item_word = "Logged Errors and Events";
    a.plain = true;
    a.ok = true;
    a.cancel_flag = true;
    a.cancel_caption = "&Cancel";
    a.message = message;
    a.opt_section = opt_section;
    a.opt_key = opt_key;
    a.opt_file = opt_file;
    a.values_file = values_file;
    a.values_arg = values_arg;
    a.grid_spec = kLogGridSpec;
    a.headings = kLogHeadings;
    return MB_SelectFromGrid(a);
  };

  PIS_InstallHooks();

  CTL_State().ask_find_text = [](const std::string& title, const std::string& message,
                                 const std::string& buttons, const std::string& options,
                                 std::string& text_INOUT) -> std::int16_t {
    // Already in the internal "|~~|" form; the empty fields hold the later ones in position.
    std::string def = "TextBox|~~|10000|~~||~~||~~||~~||~~||~~|True|~~|True";
    std::string value = text_INOUT;
    const std::int16_t r = MB_MsgOneCtl(message, runtime::Variant(buttons), runtime::Variant(options), title,
                                        def, value);
    // Copied back whatever the answer was, so the caller must judge by the returned number.
    text_INOUT = value;
    return r;
  };
}

}  // namespace velto
