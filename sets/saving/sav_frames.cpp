// The frames of a saved page: splitting a capture, finding FRAME tags and
// writing the frame documents into the component folder.
#include "sets/saving/sav_frames.h"

#include "channel/lcl_component.h"
#include "channel/lcl_names.h"
#include "channel/lcl_want.h"
#include "common/core/err.h"
#include "common/files/fo.h"
#include "pages/pg_saved.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"
#include "sets/saving/sav_page.h"
#include "web/html_attrs.h"
#include "web/html_entities.h"
#include "web/html_links.h"
#include "web/html_split.h"

namespace velto {

namespace {

// An attribute's first value; "" when absent or empty.
std::string Attr(const std::string& tag, std::string_view name) {
  std::string v = HTML_TagAttrValue(tag, name);
  return v == kAttrEmpty ? std::string() : v;
}

// The index of the first non-empty name equal to `name` ignoring case; -1.
std::int32_t FindName(const L_ListS& names, const std::string& name) {
  if (name.empty()) return -1;
  const std::int32_t n = L_UbndS(names, 0);
  for (std::int32_t i = 1; i <= n; ++i) {
    if (runtime::TextEquals(names(i), name)) return i;
  }
  return -1;
}

}  // namespace

SavCapture SAV_SplitCapture(const std::string& text) {
  // 1. Where the parts lie; nothing is copied yet.
  std::vector<std::string_view> parts;
  const std::string_view all(text);
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = all.find(kSavFrameSep, from);
    if (at == std::string_view::npos) {
      parts.push_back(all.substr(from));
      break;
    }
    parts.push_back(all.substr(from, at - from));
    from = at + kSavFrameSep.size();
  }
  // 2. Each document copied once, into its place. Complete triples only: a
  // cut last one is ignored.
  SavCapture out;
  out.top = std::string(parts[0]);
  out.frames.reserve((parts.size() - 1) / 3);
  for (std::size_t b = 1; b + 2 < parts.size(); b += 3) {
    out.frames.push_back({std::string(parts[b]), std::string(parts[b + 1]), std::string(parts[b + 2])});
  }
  return out;
}

void SAV_FrameLinks(const std::string& html, L_ListS& names_INOUT, L_ListS& urls_INOUT,
                    const std::string& doc_url) {
  std::string base = LCL_URLNoQuery(doc_url);
  // 1. The document's tags.
  VbArray<std::string> chunks, texts, tag_names, tag_texts;
  chunks.Assign(1, {html});
  HtmlSplitOpts opts;
  opts.TagArrOn = kTrue;
  opts.ArrCap = 2147483647;
  HtmlSplitFlags flags;
  if (!HTML_SplitArrays(chunks, 1, opts, flags, texts, tag_names, tag_texts)) return;
  // 2. BASE moves the base; each FRAME gives a name and an address.
  std::vector<std::pair<std::string, std::string>> found;
  for (std::int32_t k = 2; k <= flags.TagCount && tag_names.IsDimensioned() && k <= tag_names.UBound(); ++k) {
    const std::string& name = tag_names(k);
    if (name == "BASE") {
      const std::string href = Attr(tag_texts(k), "HREF");
      if (!href.empty()) base = HTML_AbsURL(href, base);
    } else if (name == "FRAME") {
      found.emplace_back(Attr(tag_texts(k), "NAME"), HTML_AbsURL(Attr(tag_texts(k), "SRC"), base));
    }
  }
  L_EnsureDimS(names_INOUT);
  L_EnsureDimS(urls_INOUT);
  for (const auto& [name, url] : found) {
    L_PutS(names_INOUT, -1, name);
    L_PutS(urls_INOUT, -1, url);
  }
}

bool SAV_ReadWhole(const std::string& file, std::string& text_OUT, std::string& reason_OUT) {
  FO_State().FO_MissingMode = "C";
  VbBool cut = kFalse, past_end = kFalse;
  std::int32_t to_read = 0;
  std::string details;
  std::string text;
  const bool ok = FO_ReadText(file, 1, 0, kFalse, text, cut, to_read, reason_OUT, past_end, details) != kFalse;
  FO_State().FO_MissingMode = "E";
  if (!ok || cut) {
    if (reason_OUT.empty()) reason_OUT = "The file " + file + " could not be read whole.";
    return false;
  }
  text_OUT = std::move(text);
  return true;
}

bool SAV_SaveFrames(const std::string& capture_file, const std::string& comp_dir, std::string& top_html_OUT) {
  // 1. The capture's address and its text, cut into the documents.
  std::string title, page_url, sel_url, text, reason;
  VbBool localised = kFalse, frames = kFalse;
  GRAB_PageInfo(capture_file, title, page_url, sel_url, localised, frames);
  if (!SAV_ReadWhole(capture_file, text, reason)) return false;
  SavCapture capture = SAV_SplitCapture(text);
  std::string().swap(text);  // the documents hold their own copies now
  // 2. The top document's frames.
  L_ListS names(0, 0), urls(0, 0);
  SAV_FrameLinks(capture.top, names, urls, sel_url);
  // 3. Each frame document under the address its FRAME tag gives.
  for (const SavFrameDoc& frame : capture.frames) {
    ErrTrap t("SAV_SaveFrames");
    t.SetExtra("Frame " + frame.url);
    t([&] {
      const std::int32_t i = FindName(names, frame.name);
      const std::string url = HTML_DecodeEntities(i > 0 ? urls(i) : frame.url, false);
      std::string scheme, norm, fragment;
      VbBool is_file = kFalse;
      const std::string file = LCL_LocalFileForURL(url, scheme, is_file, norm, fragment, comp_dir, kFalse, kFalse);
      if (!LCL_IsInsideFolder(file, comp_dir)) {
        WU_LogIgnoredPath("SAV_SaveFrames", "The frame file of " + url, file);
      } else {
        // Written as captured: a reference in the text stays a reference.
        std::string why;
        if (!FO_WriteString(file, frame.html, why, "D")) {
          runtime::Raise(kErrSavCannotWrite, "The frame file " + file + " could not be written. " + why);
        }
      }
    });
    // Frames inside this frame are found by the later triples.
    SAV_FrameLinks(frame.html, names, urls, frame.url);
  }
  top_html_OUT = std::move(capture.top);
  return true;
}

}  // namespace velto
