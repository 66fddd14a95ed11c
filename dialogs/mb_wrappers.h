// Message and input wrappers over MB_Dialog: a plain OK message, the general
// message with an optional options page bound to INI entries, messages that
// can be switched off for good or shown past a threshold, two input boxes, a
// message with one control, and an options dialog that validates before it
// saves.
//
// MB_MsgOK(msg) is the plain OK message: no details text, keys allowed, Esc
// presses OK. The full form takes a details text (in-out) and the no-keys
// flag for callers that use them.
//
// An options definition is five texts: DefSection, DefKey, DefFile (empty
// DefSection: none) and ValFile, ValSection (where the bound values live;
// empty: the definition's file and each binding's section).
//
// MB_Msg saves the options controls after every button except a cancel:
// a button captioned Cancel ("&" and case ignored), and Esc or the close box
// when they give that button's number. MB_DialogValidated saves only after a
// passing validation and never on the cancel number.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/core/vbtypes.h"
#include "dialogs/msgbxform.h"
#include "runtime/variant.h"

namespace velto {

void MB_MsgOK(const std::string& msg);
void MB_MsgOK(const std::string& msg, std::string& details_INOUT, VbBool& no_keys_INOUT);
void MB_Show(const std::string& msg, const runtime::Variant& buttons, const runtime::Variant& options,
             const std::string& title);
std::int32_t MB_Msg(const std::string& msg, const runtime::Variant& buttons,
                    const runtime::Variant& options, const std::string& title,
                    std::string& def_section, std::string& def_key, std::string& def_file,
                    std::string& details, std::string& val_file, std::string& val_section);
std::int16_t MB_MsgOneCtl(const std::string& msg, const runtime::Variant& buttons,
                          const runtime::Variant& options, const std::string& title,
                          std::string& ctl_def, std::string& ctl_val);
std::string MB_InputBox(const std::string& msg, const std::string& title, const std::string& dflt,
                        std::string& details_INOUT);

struct MbInputBoxX {
  bool text_bold = false;
  std::int32_t min_width_pct = -1;
  bool box_bold = false;
  float box_height = -1;
  float box_width = 0;
  std::string extra_buttons;
  // In-out.
  std::int32_t result = 0;
  bool multi_line = false;
  bool enable_flag = false;
  std::string extra_options;
  std::string last_data;
  std::string ok_caption = "&OK";
  std::string cancel_caption = "&Cancel";
};
std::string MB_InputBoxX(const std::string& msg, const std::string& title, const std::string& dflt,
                         MbInputBoxX& args);

std::int32_t MB_MsgOnce(const std::string& msg, const runtime::Variant& buttons,
                        const runtime::Variant& options, const std::string& title,
                        const std::string& section, const std::string& key,
                        const std::string& ini_file, std::string& suffix);
std::int32_t MB_MsgNotAgain(const std::string& msg, VbBool& not_again, const runtime::Variant& buttons,
                            const runtime::Variant& options, const std::string& title,
                            std::string& suffix);

struct MbMsgCountArgs {
  std::string things;
  bool offer_not_again = false;
  bool offer_threshold = true;
  std::string section, key, ini_file;
  std::string def_section, def_key, def_file;
  bool mode = false;  // true: shown when the count is at most the threshold
  std::string val_file, val_section;
};
std::int32_t MB_MsgCount(double& count, const std::string& msg, const runtime::Variant& buttons,
                         const runtime::Variant& options, const std::string& title,
                         MbMsgCountArgs& args);

std::int32_t MB_DialogValidated(const std::string& msg, const runtime::Variant& buttons,
                                const runtime::Variant& options, const std::string& title,
                                const std::string& def_section, const std::string& def_key,
                                const std::string& def_file, std::string& message,
                                std::string& val_file, std::string& val_section,
                                std::int32_t& validate_button, std::string& details,
                                std::shared_ptr<Msgbxform>& dialog);

// True when a button list's button `n` is captioned Cancel ("&" and case
// ignored); the style numbers count with their own captions.
bool MB_IsCancelCaption(const runtime::Variant& buttons, std::int32_t table_buttons, std::int32_t n);

}  // namespace velto
