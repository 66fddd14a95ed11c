// The form fields of the page a browser window shows: read into a list of
// keys that name each field, filled again from keys and values, and a page
// opened in a new window with its form filled.
//
// A field's key (FormFieldKey) is a "#" chunk text: C#name#value for a radio
// button or check box, V#name for a text field, text area or one-choice
// list, empty for any other element. Control characters, "=" and "%" in the
// name are written as "%" and two hex digits, so a page's field name can
// never add a line or a key to the settings files the keys are stored in;
// reading and filling build keys the same way, so they still match.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/llist.h"
#include "common/core/vbtypes.h"
#include "web/browser_host.h"
#include "web/json.h"

namespace velto::web {

// The element's Type, else its ClassName, else "".
std::string IE_ElemType(const JsonValue& element);
// The element's key as above.
std::string IE_ElemFieldEntry(const std::string& element_type, const JsonValue& element);
std::string IE_TagName(const JsonValue& element);
std::string IE_FormAction(const JsonValue& element);
// A field name as it stands in a key.
std::string IE_FieldKeyName(const std::string& name);

// Fills the field list (one key per element of the All collection, from 0)
// and the form list (entry 0 a placeholder 0, then the indexes of the FORM
// elements with an action). A document that cannot be read gives empty
// lists: the field list with no entry, the form list with its placeholder.
void IE_ReadFormFields(const BrowserRef& browser, L_ListS& fields_OUT, L_ListL& forms_OUT);

// Fills the fields named by keys(1..) with values(1..). not_found_OUT and
// failed_OUT list the 1-based positions ("|" joined) of keys with no field
// and of fields that refused the value. True when both are empty.
bool IE_FillFormFields(const BrowserRef& browser, const L_ListS& fields, const VbArray<std::string>& keys,
                       const VbArray<std::string>& values, std::string& not_found_OUT, std::string& failed_OUT);

// Opens the address in a new window (10 % in, 80 % of the work area), waits
// up to wait_seconds for the page, then reads and fills its fields. On a
// failure asks `retry_question` (Yes/No) when it is not empty, and on Yes
// tries again in a further new window.
bool IE_OpenAndFillForm(const std::string& address, const VbArray<std::string>& keys,
                        const VbArray<std::string>& values, const std::string& retry_question, float wait_seconds,
                        std::string& not_found_OUT, std::string& failed_OUT);

}  // namespace velto::web
