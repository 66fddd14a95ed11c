/*
 * Runs the backend's file and font dialogs from properties kept as public fields. Each Show method
 * passes the current fields to the backend, waits for an optional result, and writes it back only
 * if the user chose something. Program code can call the Show methods or set Action, which leads
 * to the same ones.
 */
#include "platform/controls/common_dialog.h"

#include <string>
#include <string_view>

#include "platform/forms/backend.h"
#include "platform/forms/errors.h"
#include "platform/property_table.h"
#include "platform/forms_internal.h"
#include "runtime/variant.h"
#include "runtime/vb_error.h"

namespace velto::platform {

using runtime::Raise;
using namespace forms_detail;

CommonDialog::CommonDialog() = default;

// No capability bits, unlike the controls that return kCapsWindowed.
unsigned CommonDialog::Caps() const { return 0; }

// Either raises or returns quietly, depending on cancel_error. Callers must therefore still return
// after calling it, before they read the empty result.
void CommonDialog::Cancelled() {
  if (cancel_error) Raise(kErrCommonDialogCancel, "Cancel was selected.");
}

// Open and save differ only in request.save. The request is filled anew from the fields on each
// call, so changes made between two dialogs take effect, and the last chosen name is offered again
// as the starting one. Of the result, only the file name is stored.
void CommonDialog::ShowFile(bool save) {
  FileDialogRequest request;
  request.save = save;
  request.title = dialog_title;
  request.filter = filter;
  request.filter_index = filter_index;
  request.init_dir = init_dir;
  request.file_name = file_name;
  request.default_ext = default_ext;
  request.flags = flags;
  auto chosen = Backend().ChooseFile(request);
  if (!chosen) {
    Cancelled();
    return;
  }
  file_name = *chosen;
}

void CommonDialog::ShowOpen() { ShowFile(false); }
void CommonDialog::ShowSave() { ShowFile(true); }

// The current font is what the dialog starts from, and a choice replaces it whole. The flags field
// is the same one the file dialogs use, so set it for the dialog about to be shown.
void CommonDialog::ShowFont() {
  auto chosen = Backend().ChooseFont(font, flags);
  if (!chosen) {
    Cancelled();
    return;
  }
  font = *chosen;
}

// Assigning Action runs the dialog before the assignment returns, so a cancel error surfaces at
// that statement. Numbers without a case, 3 among them, raise an invalid value error.
void CommonDialog::SetAction(std::int16_t action) {
  switch (action) {
    case 1:
      ShowOpen();
      break;
    case 2:
      ShowSave();
      break;
    case 4:
      ShowFont();
      break;
    default:
      Raise(kErrInvalidPropertyValue);
  }
}

// ---- Properties by name ----------------------------------------------------------

namespace {

// The font rows use lambdas because their values lie one level down, inside font, where
// FieldGetter and FieldSetter on a control's own member don't reach. Action has no getter: it is a
// command and keeps no value.
const Property<CommonDialog> kProperties[] = {
    {"filename", 0, FieldGetter<&CommonDialog::file_name>, FieldSetter<&CommonDialog::file_name>},
    {"filter", 0, FieldGetter<&CommonDialog::filter>, FieldSetter<&CommonDialog::filter>},
    {"filterindex", 0, FieldGetter<&CommonDialog::filter_index>, FieldSetter<&CommonDialog::filter_index>},
    {"initdir", 0, FieldGetter<&CommonDialog::init_dir>, FieldSetter<&CommonDialog::init_dir>},
    {"dialogtitle", 0, FieldGetter<&CommonDialog::dialog_title>, FieldSetter<&CommonDialog::dialog_title>},
    {"defaultext", 0, FieldGetter<&CommonDialog::default_ext>, FieldSetter<&CommonDialog::default_ext>},
    {"flags", 0, FieldGetter<&CommonDialog::flags>, FieldSetter<&CommonDialog::flags>},
    {"cancelerror", 0, FieldGetter<&CommonDialog::cancel_error>, FieldSetter<&CommonDialog::cancel_error>},
    {"maxfilesize", 0, FieldGetter<&CommonDialog::max_file_size>, FieldSetter<&CommonDialog::max_file_size>},
    {"fontname", 0, [](const CommonDialog& c, PropArgs) -> Value { return c.font.name; },
     [](CommonDialog& c, PropArgs, const Value& v) { c.font.name = runtime::VarCStr(v); }},
    {"fontsize", 0, [](const CommonDialog& c, PropArgs) -> Value { return c.font.size; },
     [](CommonDialog& c, PropArgs, const Value& v) {
       const float size = runtime::VarCSng(v);
       // Written as a negated test so that NaN is refused along with zero and negative sizes. It
       // comes before the assignment, so a refused size leaves the old one in place.
       if (!(size > 0)) runtime::Raise(kErrInvalidPropertyValue);
       c.font.size = size;
     }},
    {"fontbold", 0, [](const CommonDialog& c, PropArgs) -> Value { return c.font.bold; },
     [](CommonDialog& c, PropArgs, const Value& v) { c.font.bold = runtime::VarCBool(v); }},
    {"fontitalic", 0, [](const CommonDialog& c, PropArgs) -> Value { return c.font.italic; },
     [](CommonDialog& c, PropArgs, const Value& v) { c.font.italic = runtime::VarCBool(v); }},
    {"fontunderline", 0, [](const CommonDialog& c, PropArgs) -> Value { return c.font.underline; },
     [](CommonDialog& c, PropArgs, const Value& v) { c.font.underline = runtime::VarCBool(v); }},
    {"action", 0, nullptr, Setter<&CommonDialog::SetAction>},
};

}  // namespace

bool CommonDialog::GetProp(std::string_view n, PropArgs args, Value& out) const {
  return ReadProperty(kProperties, *this, n, args, out) || Control::GetProp(n, args, out);
}

bool CommonDialog::SetProp(std::string_view n, PropArgs args, const Value& v) {
  return WriteProperty(kProperties, *this, n, args, v) || Control::SetProp(n, args, v);
}

}  // namespace velto::platform
