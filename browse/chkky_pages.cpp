#include "browse/chkky_pages.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "channel/lcl_block.h"
#include "common/files/fn.h"
#include "common/files/fo.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "runtime/filesys.h"
#include "runtime/paths.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"
#include "runtime/vbfile.h"
#include "web/html_entities.h"
#include "web/ie_access.h"
#include "web/ie_forms.h"
#include "web/ie_objs.h"

namespace velto {

using web::BrowserRef;
using web::IE_Access;
using web::JsonValue;
using web::PageCall;
using FramePath = std::vector<std::int32_t>;

namespace {

constexpr const char* kSelMarker = "ORL-->\r\n<!--selectedHTML";
constexpr const char* kSelClose = "selectedHTML-->";
constexpr const char* kSelHrefKey = "SelFromFramDoc.location.href";

// A member's value as a block line writes it.
std::string ValueText(const JsonValue& v) {
  if (v.IsBool()) return v.AsBool() ? "True" : "False";
  if (v.IsNumber()) {
    const double d = v.AsNumber();
    char buf[64];
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) {
      std::snprintf(buf, sizeof buf, "%.0f", d);
    } else {
      std::snprintf(buf, sizeof buf, "%.15g", d);
    }
    return buf;
  }
  return v.AsString();
}

// Writes "key=value"; a read that failed leaves the line out.
void Line(std::int16_t n, const std::string& key, const PageCall& read) {
  if (!read.ok()) return;
  runtime::Print(n, key + "=" + LCL_BlockValue(ValueText(read.result)));
}

PageCall Browser(const BrowserRef& b, const char* member) { return IE_Access().Get(b, member); }
PageCall Doc(const BrowserRef& b, const FramePath& path, const char* member) {
  return IE_Access().FrameGet(b, path, member);
}

// The location lines, written in both kinds of file.
void LocationLines(std::int16_t n, const BrowserRef& b) {
  Line(n, "locationname", Browser(b, "LocationName"));
  Line(n, "locationurl", Browser(b, "LocationURL"));
  Line(n, "document.location.href", Browser(b, "Document.location.href"));
  Line(n, "document.title", Doc(b, {}, "Title"));
  Line(n, "document.referrer", Doc(b, {}, "referrer"));
  Line(n, "document.lastmodified", Doc(b, {}, "lastmodified"));
  Line(n, "document.selection.type", Browser(b, "Document.Selection.Type"));
  PageCall frames = Doc(b, {}, "Frames.length");
  if (frames.ok()) frames.result = JsonValue::Boolean(frames.result.AsNumber() > 0);
  Line(n, "HvFrames", frames);
}

void BrowserLines(std::int16_t n, const BrowserRef& b) {
  for (const char* m : {"MenuBar", "ToolBar", "StatusBar", "AddressBar", "TheaterMode", "FullScreen", "Height", "Left",
                        "Top", "Width", "ReadyState", "StatusText"}) {
    Line(n, m, Browser(b, m));
  }
}

// The document and body property lines. The cookie line of older files is
// not written: the cookie holds the user's session credentials.
void DocLines(std::int16_t n, const BrowserRef& b) {
  const std::pair<const char*, const char*> doc[] = {
      {"document.alinkcolor", "alinkcolor"}, {"document.vlinkcolor", "vlinkcolor"},
      {"document.bgcolor", "bgcolor"},       {"document.fgcolor", "fgcolor"},
      {"document.defaultcharset", "defaultcharset"}, {"document.charset", "Charset"},
      {"document.domain", "domain"},         {"document.body.alink", "body.alink"},
      {"document.body.vlink", "body.vlink"}, {"document.body.bottommargin", "body.bottommargin"},
      {"document.body.topmargin", "body.topmargin"}, {"document.body.leftmargin", "body.LeftMargin"},
      {"document.body.rightmargin", "body.rightmargin"}, {"document.body.lang", "body.lang"},
      {"document.body.nowrap", "body.nowrap"}, {"document.body.scroll", "body.Scroll"}};
  for (const auto& [key, member] : doc) Line(n, key, Doc(b, {}, member));
}

FramePath Child(const FramePath& path, std::int32_t i) {
  FramePath p = path;
  p.push_back(i);
  return p;
}

std::int32_t FrameCount(const BrowserRef& b, const FramePath& path) {
  PageCall r = Doc(b, path, "Frames.length");
  return r.ok() ? static_cast<std::int32_t>(r.result.AsNumber()) : 0;
}

// What the selection search ended with.
struct SelFound {
  enum Kind { kNone, kText, kDenied } kind = kNone;
  FramePath path;
};

// The access-error line for a denied read in the document at `doc_path`.
void AccessErrLine(std::int16_t n, const BrowserRef& b, const FramePath& doc_path, const PageCall& denied) {
  PageCall src = Doc(b, doc_path, "FirstFrameSrc");
  std::string s = src.ok() ? src.result.AsString() : "";
  if (s.empty()) s = ".";
  runtime::Print(n, std::string(kChkKyAccessErrKey) + "=" +
                        LCL_BlockValue("IE security problem. Usually due to frames from *DIFFERRENT* site: " +
                                       denied.message + "|" + s + ".") +
                        kChkKyAccessErrKey);
}

// The frame search of the selection (frames in order, each searched through
// before the next): the first frame document holding a text selection, or the
// first frame that denied reading its selection's type.
void SelFrameDoc(std::int16_t n, const BrowserRef& b, const FramePath& doc_path, SelFound& found) {
  const std::int32_t count = FrameCount(b, doc_path);
  for (std::int32_t i = 0; i < count && found.kind == SelFound::kNone; ++i) {
    const FramePath fp = Child(doc_path, i);
    PageCall type = Doc(b, fp, "Selection.Type");
    if (type.err == web::kErrAccessDenied) {
      AccessErrLine(n, b, doc_path, type);
      found = {SelFound::kDenied, fp};
      return;
    }
    if (type.ok() && type.result.AsString() == "Text") {
      found = {SelFound::kText, fp};
      return;
    }
    SelFrameDoc(n, b, fp, found);
  }
}

// Step 6: the selection's address, the marker and the selected HTML. The
// comment the marker opens is always closed again.
void SelectionLines(std::int16_t n, const BrowserRef& b, bool with_html) {
  auto marker = [&](const std::string& html) {
    if (!with_html) {
      runtime::Print(n, "ORL-->");
      return;
    }
    runtime::Print(n, kSelMarker);
    if (!html.empty()) runtime::Print(n, html);
    runtime::Print(n, kSelClose);
  };
  PageCall type = Browser(b, "Document.Selection.Type");
  const std::string t = type.ok() ? type.result.AsString() : "";
  if (t == "Text") {
    Line(n, kSelHrefKey, Browser(b, "Document.location.href"));
    PageCall html = Browser(b, "Document.Selection.createRange.htmlText");
    marker(html.ok() ? html.result.AsString() : "");
    return;
  }
  if (t != "None") {
    marker("");
    return;
  }
  SelFound found;
  SelFrameDoc(n, b, {}, found);
  switch (found.kind) {
    case SelFound::kText: {
      Line(n, kSelHrefKey, Doc(b, found.path, "location.href"));
      PageCall html = Doc(b, found.path, "Selection.htmlText");
      marker(html.ok() ? html.result.AsString() : "");
      return;
    }
    case SelFound::kDenied: {
      // The denied frame's further reads are tried one by one, each denial
      // noted; nothing of it is written.
      const FramePath parent(found.path.begin(), found.path.end() - 1);
      for (const char* m : {"location.href", "Selection.htmlText"}) {
        PageCall r = Doc(b, found.path, m);
        if (r.err == web::kErrAccessDenied) AccessErrLine(n, b, parent, r);
      }
      marker("");
      return;
    }
    case SelFound::kNone:
      Line(n, kSelHrefKey, Browser(b, "Document.location.href"));
      marker("");
      return;
  }
}

void CloseFile(std::int16_t n) { runtime::Close(n); }

std::string Without(std::string text, const std::string& part) {
  return runtime::Replace(text, part, "");
}

// A frame name on its one line: without the separator, control characters
// percent-encoded.
std::string FrameName(const std::string& name) {
  std::string out;
  for (unsigned char c : Without(name, kChkKyFrameSep)) {
    if (c < 0x20 || c == 0x7F) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void AddToList(std::string& list_INOUT, const std::string& path) {
  if (!list_INOUT.empty()) list_INOUT += "|";
  list_INOUT += path;
}

}  // namespace

void CHKKY_OpenSaveFile(const std::string& path, const AcReqRec& rec, std::int16_t& file_number_OUT,
                        std::string& path_OUT) {
  // 1. An existing file is appended to, replaced, or left for a new name.
  // A folder (a path ending with "\", as the program's own save requests
  // name the pages folder) always gets a file of a new name inside it.
  const bool in_folder = path.ends_with('\\');
  std::string msg;
  VbBool exists = kFalse;
  const VbBool valid = in_folder ? kFalse : PAFN_CheckFileName(path, kFalse, msg, exists, kFalse);
  bool append = false;
  bool need_name = !valid;
  if (valid && exists) {
    if (rec.AppendToFile) {
      append = true;
    } else if (rec.ReplaceFile) {
      runtime::Kill(path);
    } else {
      need_name = true;
    }
  }
  // 2. A name not yet used, in the named folder only: a page never lands in
  // a folder the caller did not name.
  path_OUT = path;
  if (need_name) {
    std::string free_name;
    if (!FN_MakeUnusedName(path, free_name, kFalse, in_folder ? kFalse : kTrue) || free_name.empty() ||
        free_name.ends_with('\\') ||
        free_name.rfind("**Error", 0) == 0) {
      runtime::Raise(kErrChkKyNoFreeName, "No free file name in the folder " + FN_Dir(path, "\\"));
    }
    path_OUT = free_name;
  }
  // 3. Opened for sequential output, private to the user.
  file_number_OUT = runtime::FreeFile();
  try {
    runtime::Open(path_OUT, append ? runtime::OpenMode::Append : runtime::OpenMode::Output, file_number_OUT);
  } catch (const runtime::VbError& e) {
    runtime::Raise(kErrChkKyCannotOpen, "Cannot open the page file " + path_OUT + ": " + e.Description());
  }
  ::chmod(runtime::ToNative(path_OUT).c_str(), 0600);
}

void CHKKY_FormContents(std::int16_t file_number, const BrowserRef& browser) {
  runtime::Print(file_number, "[FormContents]");
  PageCall all = IE_Access().Elements(browser);
  std::vector<std::string> unique;
  if (all.ok() && all.result.IsArray()) {
    for (const JsonValue& e : all.result.Items()) {
      const std::string type = web::IE_ElemType(e);
      const std::string entry = web::IE_ElemFieldEntry(type, e);
      if (entry.empty()) continue;
      // A check box or radio button gives its state, a text field its value
      // with every non-printable character as an "&#" code.
      const std::string value = (type == "radio" || type == "checkbox")
                                    ? ValueText(JsonValue::Boolean(e.Get("CHECKED").AsBool()))
                                    : HTML_EscNonPrintable(e.Get("Value").AsString(), false);
      runtime::Print(file_number, LCL_BlockKey(entry) + "=" + LCL_BlockValue(value));
      if (std::find(unique.begin(), unique.end(), entry) == unique.end()) unique.push_back(entry);
    }
  }
  VbArray<std::string> ids_array;
  ids_array.Assign(1, unique);
  const std::string ids = unique.empty() ? "" : CHUNK_JoinX(ids_array, "|", "{}", 1, false, CHUNK_EscMark);
  runtime::Print(file_number, "AllUQID=" + LCL_BlockValue(ids));
}

void CHKKY_FrameDocs(std::int16_t file_number, const BrowserRef& browser, const FramePath& doc_path,
                     const std::string& separator) {
  const std::int32_t count = FrameCount(browser, doc_path);
  // The frames of this document first, then each one's own frames.
  for (std::int32_t i = 0; i < count; ++i) {
    const FramePath fp = Child(doc_path, i);
    PageCall href = Doc(browser, fp, "location.href");
    PageCall name = Doc(browser, fp, "Name");
    PageCall html = Doc(browser, fp, "outerHTML");
    if (!href.ok() && !name.ok() && !html.ok()) continue;
    runtime::Print(file_number, separator + Without(ValueText(href.result), separator) + separator +
                                    FrameName(ValueText(name.result)) + separator +
                                    Without(ValueText(html.result), separator));
  }
  for (std::int32_t i = 0; i < count; ++i) CHKKY_FrameDocs(file_number, browser, Child(doc_path, i), separator);
}

void CHKKY_WritePageFile(const AcReqRec& rec, const BrowserRef& browser, std::string& files_OUT) {
  files_OUT.clear();
  if (!web::IE_IsResponding(browser)) return;
  std::string info_path;
  // 1. The page-info file.
  if (!rec.InfoFile.empty()) {
    std::int16_t n = 0;
    CHKKY_OpenSaveFile(rec.InfoFile, rec, n, info_path);
    runtime::Print(n, "<!--ORL");
    LocationLines(n, browser);
    if (rec.WantBrowserProps) BrowserLines(n, browser);
    if (rec.WantDocProps) DocLines(n, browser);
    if (rec.WantFormContents) CHKKY_FormContents(n, browser);
    SelectionLines(n, browser, rec.WantSelection);
    runtime::Print(n, "");
    if (rec.WantPageHtml) {
      PageCall html = Doc(browser, {}, "outerHTML");
      if (html.ok()) runtime::Print(n, html.result.AsString());
    }
    CloseFile(n);
    files_OUT = info_path;
  }
  // 2. The selection file: the location lines and the selection's address.
  if (!rec.SelTextFile.empty()) {
    std::int16_t n = 0;
    std::string sel_path;
    CHKKY_OpenSaveFile(rec.SelTextFile, rec, n, sel_path);
    AddToList(files_OUT, sel_path);
    runtime::Print(n, "<!--ORL sel text");
    LocationLines(n, browser);
    SelectionLines(n, browser, false);
    CloseFile(n);
  }
  // 3. The frames, after every separator already in the file is removed.
  if (IsTrueTxt(rec.WantFrames) && !info_path.empty()) {
    VbArray<std::string> finds, repl;
    finds.Assign(1, {kChkKyFrameSep});
    repl.Assign(1, {""});
    std::string text;
    FO_ReplaceInTextFile(info_path, finds, repl, kTrue, text);
    AcReqRec again = rec;
    again.AppendToFile = true;
    std::int16_t n = 0;
    std::string path;
    CHKKY_OpenSaveFile(info_path, again, n, path);
    CHKKY_FrameDocs(n, browser, {}, kChkKyFrameSep);
    CloseFile(n);
  }
}

void CHKKY_SavePages(const AcReqRec& rec, bool found, std::int32_t index, const std::vector<BrowserRef>& list,
                     std::string& files_OUT) {
  // 1. The mode, or the mode kept in an INI entry.
  std::string mode = rec.SaveMode;
  if (mode.rfind("i", 0) == 0) mode = INI_GetV(rec.ModeSection, rec.ModeKey, rec.ModeIni, INI_MissingMode::kEmpty);
  // 2. The out list starts empty.
  files_OUT.clear();
  const auto at = [&](std::int32_t i) -> BrowserRef {
    return i >= 0 && static_cast<std::size_t>(i) < list.size() ? list[static_cast<std::size_t>(i)] : nullptr;
  };
  if (mode == "a") {
    // 3. Every window from the index on, wrapping; an existing file is never
    // replaced by a later window's page.
    AcReqRec each = rec;
    each.ReplaceFile = false;
    std::int32_t pages = 0;
    std::string first;
    const auto n = static_cast<std::int32_t>(list.size());
    for (std::int32_t k = 0; k < n; ++k) {
      const BrowserRef b = at((std::max<std::int32_t>(index, 0) + k) % n);
      if (!b) continue;
      ++pages;
      std::string files;
      CHKKY_WritePageFile(each, b, files);
      VbArray<std::string> parts;
      CHUNK_SplitX(files, "|", CHUNK_NoExclude, parts, 1);
      for (std::int32_t j = 1; j <= parts.UBound(); ++j) {
        if (parts(j).empty() || CHUNK_InList(parts(j), files_OUT, "|", CHUNK_NoExclude, kTrue)) continue;
        if (first.empty()) first = parts(j);
        AddToList(files_OUT, parts(j));
      }
    }
    if (found) {
      VbArray<std::string> parts;
      CHUNK_SplitX(files_OUT, "|", CHUNK_NoExclude, parts, 1);
      const std::int32_t file_count = files_OUT.empty() ? 0 : parts.UBound();
      if (!rec.StatusTemplate.empty()) {
        web::IE_SetStatus(at(index), runtime::Replace(rec.StatusTemplate, "%1", first));
      } else if (rec.ShowSavedStatus) {
        web::IE_SetStatus(at(index), "Saved " + std::to_string(pages) + " page(s) to " + std::to_string(file_count) +
                                         " file(s). First File: " + first);
      }
    }
  } else if (mode == "c") {
    // 4. The window at the index, when one was found.
    if (!found) return;
    CHKKY_WritePageFile(rec, at(index), files_OUT);
    if (!rec.StatusTemplate.empty()) {
      web::IE_SetStatus(at(index), runtime::Replace(rec.StatusTemplate, "%1", files_OUT));
    } else if (rec.ShowSavedStatus) {
      web::IE_SetStatus(at(index), "Saved: " + files_OUT);
    }
  }
  // 5. Any other mode saves nothing.
}

}  // namespace velto
