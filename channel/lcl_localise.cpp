#include "channel/lcl_localise.h"

#include <algorithm>

#include "channel/dcreq.h"
#include "channel/lcl_block.h"
#include "channel/lcl_file_read.h"
#include "channel/lcl_pageinfo.h"
#include "channel/lcl_state.h"
#include "channel/lcl_style.h"
#include "channel/lcl_want.h"
#include "common/core/host_hooks.h"
#include "common/files/fm.h"
#include "common/files/fn.h"
#include "common/files/fo.h"
#include "common/files/img.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/url.h"
#include "runtime/text.h"
#include "web/html_split.h"

namespace velto {

namespace {

constexpr std::string_view kCRLF = "\r\n";

// Extra information kinds recorded against a page.
constexpr std::int32_t kInfoCut = 4;
constexpr std::int32_t kInfoUnreadable = 7;
constexpr std::int32_t kInfoLocalise = 9;

void MarkError(std::string& mark_list, std::int32_t page_index) {
  VbBool added = kFalse;
  mark_list = CHUNK_AddItem(mark_list, std::string(kWuErrMark) + std::to_string(page_index), "|",
                            CHUNK_NoExclude,
                            1, kFalse, kFalse, added);
}

bool ValidSubType(std::string_view sub) {
  if (sub.empty() || sub.size() > kLclMaxSubTypeExt) return false;
  return std::all_of(sub.begin(), sub.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '+' || c == '-';
  });
}

// The extension of an image subtype (upper case): the subtype itself, except
// for the types whose files carry another extension ("image/svg+xml" is
// ".svg"), which a browser needs to show such a file.
std::string ExtOfSubType(const std::string& upper_sub) {
  if (upper_sub == "SVG+XML") return "SVG";
  if (upper_sub == "X-ICON" || upper_sub == "VND.MICROSOFT.ICON") return "ICO";
  return upper_sub;
}

bool InProgress(const std::string& path) {
  const auto& list = LCL_State().PagesInProgress;
  return std::any_of(list.begin(), list.end(),
                     [&](const std::string& p) { return runtime::TextEquals(p, path); });
}

// Removes the page from the pages in progress when the analysis ends, however
// it ends.
class ProgressGuard {
 public:
  explicit ProgressGuard(const std::string& path) : path_(path) {
    LCL_State().PagesInProgress.push_back(path);
  }
  ~ProgressGuard() {
    auto& list = LCL_State().PagesInProgress;
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (runtime::TextEquals(*it, path_)) {
        list.erase(it);
        break;
      }
    }
  }
  ProgressGuard(const ProgressGuard&) = delete;
  ProgressGuard& operator=(const ProgressGuard&) = delete;

 private:
  std::string path_;
};

bool ReadWhole(const std::string& path, std::string& text_OUT, std::string& reason_OUT) {
  // One open for reading where it gives what the checked opener would.
  bool head_cut = false;
  if (LCL_ReadChecked(path, 0, text_OUT, head_cut)) {
    reason_OUT.clear();
    return true;
  }
  VbBool cut = kFalse, past_end = kFalse;
  std::int32_t to_read = 0;
  std::string details = "-1";
  FO_State().FO_MissingMode = "C";
  const bool ok =
      FO_ReadText(path, 1, 0, kFalse, text_OUT, cut, to_read, reason_OUT, past_end, details) != kFalse;
  FO_State().FO_MissingMode = "E";
  // An empty file is an empty page, not a failure.
  if (!ok && past_end) {
    text_OUT.clear();
    return true;
  }
  return ok;
}

// The "<" bytes of a text. Counted in runs short enough for a byte-wide
// tally, which the compiler turns into wide compares: a page is counted at
// a fraction of an instruction per byte.
std::size_t CountOpens(std::string_view text) {
  constexpr std::size_t kRun = 255;
  std::size_t total = 0;
  while (!text.empty()) {
    const std::size_t n = std::min(text.size(), kRun);
    std::uint8_t run = 0;
    for (std::size_t i = 0; i < n; ++i) run = static_cast<std::uint8_t>(run + (text[i] == '<'));
    total += run;
    text.remove_prefix(n);
  }
  return total;
}

// Whether the file is the stub of an earlier rename: from `head` when it is
// the whole file, else from the file.
bool IsImageStub(const std::string& path, const std::string& head, bool whole) {
  std::vector<std::string> keys, values;
  if (whole) {
    LCL_InfoBlockOfBytes(head, keys, values, kLclBlockFirstLines + 2);
  } else {
    LCL_ReadInfoBlock(path, keys, values, kLclBlockFirstLines + 2, false);
  }
  return !LCL_InfoGet(keys, values, kLclKeyNewImage).empty();
}

std::string EscapeText(const std::string& text) { return LCL_HtmlAttr(text); }

}  // namespace

bool LCL_SplitPage(std::string page, LclHtmlLists& lists_OUT) {
  HtmlSplitOpts opts;
  opts.TextArrOn = kTrue;
  opts.TagArrOn = kTrue;
  opts.ArrCap = LCL_MaxLenHTML();
  // Room for the elements of what the length limit lets the lists take.
  const std::size_t cap = opts.ArrCap > 0 ? static_cast<std::size_t>(opts.ArrCap) : page.size();
  const std::size_t analysed = std::min(page.size(), cap);
  const std::size_t opens = CountOpens(std::string_view(page).substr(0, analysed));
  // The lists hold the page itself; the splitter says where each element
  // ends, so no piece of the page is copied.
  lists_OUT.HoldPage(std::move(page), opens + 1);
  struct ListsSink final : HtmlElementSink {
    explicit ListsSink(LclHtmlLists& lists) : lists(lists) {}
    void Text(std::size_t length) override { lists.AddTextLength(length); }
    void Tag(std::string_view name, std::size_t length) override { lists.AddTagLength(name, length); }
    LclHtmlLists& lists;
  } sink(lists_OUT);
  HtmlSplitFlags flags;
  const bool ok = HTML_SplitInto(lists_OUT.HeldPage(), opts, flags, sink);
  lists_OUT.Truncated = !flags.TagArrLive || !flags.TextArrLive;
  // What the splitter collected is the start of the page; the rest stays.
  if (lists_OUT.Truncated) lists_OUT.KeepRest();
  return ok;
}

bool LCL_ReadAndSplit(const std::string& path, LclHtmlLists& lists_OUT, std::string& reason_OUT) {
  std::string page;
  if (!ReadWhole(path, page, reason_OUT)) return false;
  return LCL_SplitPage(std::move(page), lists_OUT);
}

void LCL_AnalysePage(const LclAnalyseRequest& req, std::string& mark_list_INOUT, LclHtmlLists& lists_INOUT,
                     LclAnalyseResult& result_INOUT) {
  result_INOUT.Summary.clear();
  result_INOUT.WrittenHead.clear();
  // 1. A page already under analysis (frames that contain each other) returns at once.
  if (InProgress(req.Path)) return;
  ProgressGuard guard(req.Path);
  // 2. The page is read and split, unless the caller already did.
  if (!result_INOUT.Analysed) {
    std::string page, reason;
    if (!ReadWhole(req.Path, page, reason)) {
      if (req.PageIndex >= 0) {
        PG_AddExtraInfo(req.PageIndex, kInfoUnreadable, reason);
        MarkError(mark_list_INOUT, req.PageIndex);
      }
      return;
    }
    const bool split = LCL_SplitPage(std::move(page), lists_INOUT);
    if (!split || lists_INOUT.Truncated) {
      if (req.PageIndex >= 0) {
        PG_AddExtraInfo(req.PageIndex, kInfoCut, std::to_string(LCL_MaxLenHTML()));
        MarkError(mark_list_INOUT, req.PageIndex);
      }
    }
    result_INOUT.Analysed = split;
  }
  // 3. The link rewriter writes the page, the selection or the base address.
  if (result_INOUT.Analysed && (req.WriteMode || req.SelectionMode || req.BaseOnlyMode)) {
    LCL_RewriteHTML(req, mark_list_INOUT, result_INOUT.BaseURL, lists_INOUT, result_INOUT.Selection,
                    result_INOUT.Summary, &result_INOUT.WrittenHead);
  }
  // 4. The lists are emptied unless the caller keeps them.
  if (!req.KeepLists) {
    lists_INOUT.Clear();
    result_INOUT.Analysed = false;
  }
}

void LCL_SplitContentType(const std::string& content_type, std::string& major_OUT,
                          std::string& sub_OUT) {
  const std::size_t first = content_type.find('/');
  major_OUT = first == std::string::npos ? content_type : content_type.substr(0, first);
  const std::size_t last = content_type.rfind('/');
  sub_OUT = last == std::string::npos ? content_type : content_type.substr(last + 1);
  const std::size_t semi = sub_OUT.find(';');
  if (semi != std::string::npos) sub_OUT.erase(semi);
}

bool LCL_FixImageExt(const std::string& path, std::string& sub_type_INOUT, std::string& new_path_OUT,
                     std::string* whole_OUT) {
  // 1. The extension the file was received with.
  new_path_OUT.clear();
  if (whole_OUT) whole_OUT->clear();
  const std::string received = path;
  const std::string ext = runtime::UCase(FN_Ext(received, "\\"));
  std::string name = received;
  const bool download = name.ends_with(kLclDownloadEnding);
  if (download) name.erase(name.size() - kLclDownloadEnding.size());
  // One read of the file's head serves the stub check and the kind: the
  // opener's own way where it cannot.
  std::string head;
  bool cut = false;
  const bool read = LCL_ReadChecked(received, kLclBlockHeadBytes, head, cut);
  const bool whole = read && !cut;
  // What the file holds, for the caller, while it stays under its name.
  auto unchanged = [&] {
    if (whole && whole_OUT) *whole_OUT = std::move(head);
    return true;
  };
  // A stub of an earlier rename is not an image: renaming it would put it
  // over the image it points at.
  if (IsImageStub(received, head, whole)) return unchanged();
  // 2. The extension its content calls for.
  VbBool open_failed = kFalse;
  const std::int16_t kind = read ? IMG_KindOfBytes(head) : IMG_Kind(received, open_failed);
  auto append = [&](std::string_view e) { name += "." + std::string(e); };
  switch (kind) {
    case kImgGif:
      if (ext != "GIF") append("GIF");
      break;
    case kImgJpeg:
      if (ext != "JPG" && ext != "JPEG") append("JPG");
      break;
    case kImgPng:
      if (ext != "PNG") append("PNG");
      break;
    case kImgBmp:
      if (ext != "BMP") append("BMP");
      break;
    default: {
      if (!ValidSubType(sub_type_INOUT)) break;
      sub_type_INOUT = runtime::UCase(sub_type_INOUT);
      const std::string kind_ext = ExtOfSubType(sub_type_INOUT);
      if (kind_ext != ext && !(kind_ext == "JPG" && ext == "JPEG") && !(kind_ext == "JPEG" && ext == "JPG")) {
        append(kind_ext);
      }
    }
  }
  // 4. A name that stays is not renamed.
  if (name == received) return unchanged();
  // 3. The URL's own name (the download without ".###") may be replaced; a
  // name with an extension added may belong to another URL and is never
  // replaced: the image then takes a free variant of it.
  const std::string own = download ? received.substr(0, received.size() - kLclDownloadEnding.size())
                                   : received;
  if (name != own) {
    std::string msg;
    VbBool exists = kFalse;
    // Taken, and not by this URL's earlier renamed copy (its stub points
    // there): a free variant.
    const bool earlier_copy = download && LCL_StubNewImage(own) == name;
    if (PAFN_CheckFileName(name, kFalse, msg, exists, kFalse) && exists && !earlier_copy) {
      std::string free_name;
      if (!FN_MakeUnusedName(name, free_name, kTrue, kFalse)) return unchanged();
      name = free_name;
    } else if (exists) {
      FM_DeleteFile(name, -1, kTrue);
    }
  } else {
    FM_DeleteFile(name, -1, kTrue);
  }
  if (!FM_RenameFile(received, name, -1)) return unchanged();
  new_path_OUT = name;
  // Content that needs no stub: the download ending simply went.
  if (download && name == own) return false;
  std::string reason;
  const std::string stub_at = download ? own : received;
  if (!FO_WriteString(stub_at, LCL_ImageStub(name), reason, "D")) return false;
  const std::string type = LCL_GetContentType(received);
  if (!type.empty()) LCL_PutContentType(name, type);
  return false;
}

std::string LCL_ImagePageHTML(const std::string& image_path, const std::string& content_type,
                              const std::string& verb, const std::string& url) {
  const std::string product = "Velto";
  return "<HTML><TITLE>" + EscapeText(verb) + " image: " + EscapeText(url) +
         "</TITLE><CENTER><IMG ALT='Image " + EscapeText(verb) + " using " + product + "' src='" +
         EscapeText(H_PathToFileURL(image_path)) + "'></A><BR><BR><BR> An image of type " +
         EscapeText(content_type) + " was " + EscapeText(verb) + " using " + product +
         ".<BR><BR>" + product + " keeps web pages for reading offline: <A HREF='" +
         std::string(kLclProductSite) + "'>" + std::string(kLclProductSite) + "</A>";
}

namespace {

// Whether content of this type is localised as HTML when it was requested as
// a page.
bool LocaliseAsHTML(const std::string& major, const std::string& sub) {
  if (runtime::LCase(major) == "image") return false;
  const std::string queue = DC_ReqQueuePath();
  if (queue.empty()) return true;
  const std::string key = "localiseiflink";
  auto missing = [](const std::string& v) { return v.starts_with(INI_NotFound); };
  const std::string in_major = INI_GetV(major, key, queue, INI_MissingMode::kMarker);
  if (missing(in_major)) {
    const std::string dflt = INI_GetV("Media Types Dflt", key, queue, INI_MissingMode::kMarker);
    return missing(dflt) || IsTrueTxt(dflt);
  }
  const std::string in_sub = INI_GetV(sub, key, queue, INI_MissingMode::kMarker);
  return IsTrueTxt(missing(in_sub) ? in_major : in_sub) != kFalse;
}

// Wraps content that is not HTML in a container page; clears `html_INOUT`
// when the content is not to be localised as HTML.
void WrapInContainer(const std::string& path, const std::string& url, const std::string& content_type,
                     std::int32_t page_index, std::string& container_path_INOUT, bool& wrapped_OUT,
                     bool& html_INOUT, bool& image_fixed_INOUT, std::string& new_image_path_OUT) {
  // 1, 2. Content localised as HTML needs no container.
  std::string major, sub;
  LCL_SplitContentType(content_type, major, sub);
  if (LocaliseAsHTML(major, sub)) return;
  html_INOUT = false;
  // 3. The file counts as wrapped; an existing container page is kept.
  wrapped_OUT = true;
  if (!container_path_INOUT.empty()) return;
  // 4. What the container shows: the image under its fixed name, or the file itself.
  std::string shown = path;
  const bool image = runtime::LCase(major) == "image";
  if (image && !image_fixed_INOUT) {
    image_fixed_INOUT = true;
    std::string new_path;
    if (!LCL_FixImageExt(path, sub, new_path) && !new_path.empty()) {
      shown = new_path;
      new_image_path_OUT = new_path;
    }
  }
  auto report = [&](const char* code) {
    if (page_index >= 0) PG_AddExtraInfo(page_index, kInfoLocalise, code);
  };
  // 5. The container folder beside the file.
  const std::string folder = FN_Dir(path, "\\") + std::string(kLclContainerFolder);
  VbBool created = kFalse;
  if (!FM_MakeDirs(folder, 0, created, -1)) {
    report("70");
    return;
  }
  std::string container;
  if (!FN_MakeUnusedName(folder + FN_FileName(path, "\\") + ".html", container, kTrue, kFalse)) {
    report("71");
    return;
  }
  // 6. The body: an image view or a link to the file.
  std::string body;
  if (image) {
    body = LCL_ImagePageHTML(shown, content_type, "downloaded", url);
  } else {
    const std::string file_url = EscapeText(H_PathToFileURL(shown));
    const std::string link = EscapeText(url);
    body = "<META HTTP-EQUIV='Refresh' CONTENT='3;URL=" + file_url + "'> Content of type " +
           (content_type.empty() ? std::string("** unknown **") : EscapeText(content_type)) +
           " was downloaded.<BR><BR>This page will be refreshed with content automatically or "
           "click <A HREF='" +
           file_url + "'>here</A><BR>To get again from the site, click <A HREF='" + link +
           "'>here</A> [" + link + "]<BR><BR>See Velto help for more info.";
  }
  // 7. The container page is written whole.
  std::string reason;
  const std::string text = "<HTML>" + std::string(kCRLF) + LCL_ContainerBlock(url, shown) + body;
  if (!FO_WriteString(container, text, reason, "D")) {
    report("73");
    return;
  }
  // 8. The file's record names its container page.
  container_path_INOUT = container;
  ++LCL_State().ContainersWritten;
  LCL_PutContainerPage(path, container);
}

}  // namespace

void LCL_LocaliseFile(const LclLocaliseRequest& req, std::string& mark_list_INOUT, LclHtmlLists& lists_INOUT,
                      LclLocaliseResult& result_INOUT) {
  const std::string& path = req.Path;
  result_INOUT.NewImagePath.clear();
  result_INOUT.Summary.clear();
  result_INOUT.WrittenHead.clear();
  result_INOUT.Wrapped = false;
  // 1. The kinds the file was requested under.
  VbArray<std::string> kinds;
  CHUNK_SplitX(req.KindList, ",", CHUNK_NoExclude, kinds, 0, CHUNK_EscMark);
  bool image = false, grab = false, html = false, style = false;
  std::string type = req.ContentType;
  if (kinds.IsDimensioned()) {
    for (const std::string& k : kinds.Items()) {
      if (k == "GrabIMG") {
        image = grab = true;
        if (type.empty()) type = "image/local-or-unknown";
      } else if (k == "IMG.SRC" || k == "TABLE.BACKGROUND" || k == "TD.BACKGROUND" ||
                 k == "OBJECT.SRC" || k == "STYLE.background" || k == "STYLE.background-image" ||
                 k == "STYLE.list-style-image") {
        image = true;
      } else if (k == "HTML" || k == "FRAME.SRC" || k == "IFRAME.SRC" || k == "META.REFRESH") {
        html = true;
      } else if (k == "LINK.HREF" || k == "STYLE.@import") {
        style = true;
      }
    }
  }
  // 2. Content that is not HTML, or a grab, gets a container page.
  bool image_fixed = false;
  if ((!req.ContentType.empty() && html) || grab) {
    WrapInContainer(path, req.URL, type, req.PageIndex, result_INOUT.ContainerPath, result_INOUT.Wrapped, html,
                    image_fixed, result_INOUT.NewImagePath);
  }
  // 3. HTML is analysed and rewritten.
  if (html) {
    const LclAnalyseRequest analyse{.Path = path,
                                    .URL = req.URL,
                                    .Flags = req.Flags,
                                    .KeepLists = true,
                                    .WriteMode = true,
                                    .RequestTime = req.RequestTime,
                                    .PageIndex = req.PageIndex,
                                    .TickInterval = 100,
                                    .CacheFolder = req.CacheFolder};
    LclAnalyseResult analysed;
    analysed.BaseURL = std::move(result_INOUT.BaseURL);
    LCL_AnalysePage(analyse, mark_list_INOUT, lists_INOUT, analysed);
    result_INOUT.BaseURL = std::move(analysed.BaseURL);
    result_INOUT.Summary = std::move(analysed.Summary);
    result_INOUT.WrittenHead = std::move(analysed.WrittenHead);
  }
  // 4. A style sheet has its addresses rewritten (the file changes again).
  if (style) {
    LCL_LocaliseStyleFile(path, req.URL, mark_list_INOUT, req.Flags, req.RequestTime, req.PageIndex,
                          req.CacheFolder, result_INOUT.Summary, &result_INOUT.WrittenHead);
  }
  // 5. Once per file: a container may have renamed it already.
  if (image && !image_fixed) {
    // The file may be renamed and a stub put in its place.
    result_INOUT.WrittenHead.clear();
    std::string major, sub;
    LCL_SplitContentType(req.ContentType, major, sub);
    std::string new_path;
    if (!LCL_FixImageExt(path, sub, new_path, &result_INOUT.WrittenHead) && !new_path.empty()) {
      result_INOUT.NewImagePath = new_path;
    }
  }
}

}  // namespace velto
