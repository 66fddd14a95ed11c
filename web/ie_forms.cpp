#include "web/ie_forms.h"

#include "common/core/host_hooks.h"
#include "common/text/chunk.h"
#include "common/text/url.h"
#include "common/ui/act.h"
#include "web/html_entities.h"
#include "web/ie_access.h"
#include "web/ie_objs.h"

namespace velto::web {

std::string IE_ElemType(const JsonValue& element) {
  const std::string& type = element.Get("Type").AsString();
  return type.empty() ? element.Get("ClassName").AsString() : type;
}

std::string IE_FieldKeyName(const std::string& name) {
  return URL_PercentEncode(name, [](unsigned char u) { return u < 32 || u == 127 || u == '=' || u == '%'; });
}

std::string IE_ElemFieldEntry(const std::string& element_type, const JsonValue& element) {
  VbArray<std::string> parts;
  if (element_type == "radio" || element_type == "checkbox") {
    parts.Assign(1, {"C", IE_FieldKeyName(element.Get("Name").AsString()), element.Get("Value").AsString()});
  } else if (element_type == "text" || element_type == "textarea" || element_type == "select-one") {
    parts.Assign(1, {"V", IE_FieldKeyName(element.Get("Name").AsString())});
  } else {
    return {};
  }
  return CHUNK_JoinX(parts, "#", CHUNK_NoExclude, 1, false, CHUNK_EscMark);
}

std::string IE_TagName(const JsonValue& element) { return element.Get("tagname").AsString(); }
std::string IE_FormAction(const JsonValue& element) { return element.Get("Action").AsString(); }

namespace {

// The elements of the window's All collection; an empty array when unreadable.
JsonValue ReadElements(const BrowserRef& browser) {
  if (!browser) return JsonValue::MakeArray();
  PageCall r = IE_Access().Elements(browser);
  return r.ok() && r.result.IsArray() ? r.result : JsonValue::MakeArray();
}

void ReadFields(const JsonValue& all, L_ListS& fields_OUT, L_ListL& forms_OUT) {
  // 1. The form list starts with its placeholder.
  forms_OUT.ReDim(0, 0);
  forms_OUT(0) = 0;
  if (all.Size() == 0) {
    fields_OUT.Erase();
    return;
  }
  fields_OUT.ReDim(0, static_cast<std::int32_t>(all.Size()) - 1);
  // 2. A key per element; FORM elements with an action join the form list.
  for (std::size_t i = 0; i < all.Size(); ++i) {
    const JsonValue& e = all.At(i);
    fields_OUT(static_cast<std::int32_t>(i)) = IE_ElemFieldEntry(IE_ElemType(e), e);
    if (IE_TagName(e) == "FORM" && !IE_FormAction(e).empty()) {
      const std::int32_t n = forms_OUT.Ubound() + 1;
      forms_OUT.ReDimPreserve(n);
      forms_OUT(n) = static_cast<std::int32_t>(i);
    }
  }
}

void Append(std::string& list, std::int32_t k) {
  if (!list.empty()) list += "|";
  list += std::to_string(k);
}

}  // namespace

void IE_ReadFormFields(const BrowserRef& browser, L_ListS& fields_OUT, L_ListL& forms_OUT) {
  ReadFields(ReadElements(browser), fields_OUT, forms_OUT);
}

bool IE_FillFormFields(const BrowserRef& browser, const L_ListS& fields, const VbArray<std::string>& keys,
                       const VbArray<std::string>& values, std::string& not_found_OUT, std::string& failed_OUT) {
  // 1. Nothing reported yet.
  not_found_OUT.clear();
  failed_OUT.clear();
  if (!keys.IsDimensioned()) return true;
  for (std::int32_t k = 1; k <= keys.UBound(); ++k) {
    // 2. The first field whose key is the whole key.
    std::int32_t index = -1;
    if (fields.HasStorage()) {
      for (std::int32_t i = fields.Lbound(); i <= fields.Ubound(); ++i) {
        if (!keys(k).empty() && fields(i) == keys(k)) {
          index = i;
          break;
        }
      }
    }
    if (index < 0) {
      Append(not_found_OUT, k);
      continue;
    }
    // 3. C sets the check state, V the decoded value; any other kind nothing.
    const std::string value = values.IsDimensioned() && k <= values.UBound() ? values(k) : std::string();
    const std::string kind = CHUNK_GetX(1, keys(k), "#", CHUNK_NoExclude);
    PageCall r;
    if (kind == "C") {
      r = IE_Access().SetElement(browser, index, "CHECKED", JsonValue::Boolean(IsTrueTxt(value) != 0));
    } else if (kind == "V") {
      r = IE_Access().SetElement(browser, index, "Value",
                                 JsonValue::Str(HTML_DecodeEntities(value, false, HtmlTarget::kUtf8)));
    }
    // 4. A refused value is reported; the next key follows.
    if (!r.ok()) Append(failed_OUT, k);
  }
  return not_found_OUT.empty() && failed_OUT.empty();
}

bool IE_OpenAndFillForm(const std::string& address, const VbArray<std::string>& keys,
                        const VbArray<std::string>& values, const std::string& retry_question, float wait_seconds,
                        std::string& not_found_OUT, std::string& failed_OUT) {
  // 1. The work area in pixels.
  float width = 0, height = 0;
  WRK_AreaSize(width, height, 3);
  while (true) {
    // 2. A new window of its own, 10 % in, 80 % of the area.
    bool created = false;
    BrowserRef own, result, browser;
    if (IE_OpenWindow(address, created, own, true, true, result, browser, "", height * 0.8f, width * 0.8f,
                      height * 0.1f, width * 0.1f)) {
      // 3. Once the page is ready: read and fill.
      if (IE_WaitNotBusy(result, 0.1f, wait_seconds) && !IE_IsBusy(result, false)) {
        L_ListS fields;
        L_ListL forms;
        IE_ReadFormFields(result, fields, forms);
        if (IE_FillFormFields(result, fields, keys, values, not_found_OUT, failed_OUT)) return true;
      }
    }
    // 4. Asked whether to try again in a further window.
    if (retry_question.empty()) return false;
    if (MB_Msg(retry_question, "4", "", "") == 2) return false;
  }
}

}  // namespace velto::web
