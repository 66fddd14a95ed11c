// The HTML link rewriter: turns a cached page, split into tags and texts,
// into its offline form. Every reference to a frame, image, background,
// input image, image map, long description, script file, style sheet or
// refresh target points at the local copy (and the host checks or fetches the
// component); a BASE tag keeps the links that stay on the web resolvable;
// images, scripts and objects are bracketed by marker comments, shown or
// commented out as the show options say; the page gets its information block
// after its HTML tag. Two further modes write nothing: base-only finds the
// page's base address, selection mode extracts a marked selection.
//
// Output rules that hold for every page:
// - Every value the rewriter writes into HTML is escaped (& ' " < >); a
//   rebuilt tag writes each kept attribute as one double-quoted value, and
//   drops attributes whose names a browser would read as something else.
// - A page shown without scripts runs none: its scripts are commented out
//   (a "-->" or "--!>" inside reopens the comment), and a
//   Content-Security-Policy META that forbids scripts (inline, event handlers
//   and "javascript:" URLs included) follows the block. The "scripts shown"
//   markers stand outside the SCRIPT element.
// - Inside OBJECT and APPLET only comments are dropped; fallback content stays.
// - Text before the first tag is kept; a page cut at the length limit keeps
//   the part that was not analysed, unchanged, after the rewritten part.
// - Rewriting a rewritten page changes nothing: the old block, markers, link
//   labels and script guard are recognised and made again identically, and
//   line breaks are added only where a line does not already end.
// - Preformatted text (PRE, LISTING, XMP, TEXTAREA, after PLAINTEXT) keeps
//   its lines: no break is added inside it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/showflags.h"

namespace velto {

// Marker names.
inline constexpr std::string_view kLclNoImages1 = "NoImages1";
inline constexpr std::string_view kLclNoImages2 = "NoImages2";
inline constexpr std::string_view kLclNoScripts1 = "NoScripts1";
inline constexpr std::string_view kLclNoScripts2 = "NoScripts2";
inline constexpr std::string_view kLclNoScripts3 = "NoScripts3";
inline constexpr std::string_view kLclNoScripts4 = "NoScripts4";
inline constexpr std::string_view kLclNoObj1 = "NoObj1";
inline constexpr std::string_view kLclNoObj2 = "NoObj2";
// The script guard of a page shown without scripts.
inline constexpr std::string_view kLclNoScriptsMeta =
    "<META HTTP-EQUIV=\"Content-Security-Policy\" CONTENT=\"script-src 'none'\">";

// A page split into tags and texts: Text(0) is the text before the first
// tag; tag i (from 1) is TagName(i) (upper case, "!--" for a comment, an end
// tag keeps its "/") and TagText(i) (the whole tag; a SCRIPT or STYLE element
// up to its end tag), followed by Text(i). TagName(0) and TagText(0) are
// empty.
//
// The pieces are kept as one text in page order (each tag followed by its
// text) and one text of the names, with a small record per element pointing
// into them, so a page of many tags costs little more than its own size; the
// views the readers give stay valid until the lists change.
class LclHtmlLists {
 public:
  LclHtmlLists() { Add("", "", ""); }
  std::string_view Text(std::int32_t i) const {
    const Element& e = At(i);
    return std::string_view(bytes_).substr(e.start + e.tag_len, e.text_len);
  }
  std::string_view TagText(std::int32_t i) const {
    const Element& e = At(i);
    return std::string_view(bytes_).substr(e.start, e.tag_len);
  }
  std::string_view TagName(std::int32_t i) const {
    const Element& e = At(i);
    return std::string_view(names_).substr(e.name_start, e.name_len);
  }
  std::int32_t Count() const { return static_cast<std::int32_t>(elements_.size()) - 1; }
  // The bytes of all the tags and texts together.
  std::size_t Bytes() const { return bytes_.size(); }
  // Appends the next tag with its name and the text after it.
  void Add(std::string_view tag_name, std::string_view tag_text, std::string_view text);
  // Adds to the text before the first tag (only while no tag was added).
  void AddLeadingText(std::string_view text);
  // Room for the pieces of a page of `bytes` bytes and about `tags` tags.
  void Reserve(std::size_t bytes, std::size_t tags);
  // Empties the lists and takes the whole page as their text: the elements
  // then only mark where its pieces end, as the splitter finds them
  // (AddTextLength, AddTagLength); no piece is copied.
  void HoldPage(std::string page, std::size_t tags);
  // Lengthens the last element's text by `length` bytes of the held page.
  void AddTextLength(std::size_t length);
  // Appends the next tag, the `length` bytes of the held page after the last
  // element, with an empty text.
  void AddTagLength(std::string_view tag_name, std::size_t length);
  // The held page (all of it until KeepRest).
  std::string_view HeldPage() const { return bytes_; }
  // Where the last element ends in the held page.
  std::size_t Covered() const;
  // The held page beyond the elements becomes Rest (the page was cut).
  void KeepRest();
  // Every element's piece as a string, from element 0.
  std::vector<std::string> Texts() const;
  std::vector<std::string> TagTexts() const;
  std::vector<std::string> TagNames() const;
  // The page was longer than the length limit; Rest is what the splitter
  // did not take (the page goes on with it unchanged).
  bool Truncated = false;
  std::string Rest;
  void Clear() { *this = LclHtmlLists(); }

 private:
  struct Element {
    std::uint32_t start = 0;  // of the tag text in bytes_; its text follows it
    std::uint32_t tag_len = 0;
    std::uint32_t text_len = 0;
    std::uint32_t name_start = 0;
    std::uint32_t name_len = 0;
  };
  const Element& At(std::int32_t i) const { return elements_[static_cast<std::size_t>(i)]; }
  std::string bytes_;
  std::string names_;
  std::vector<Element> elements_;
};

// What the link rewriter (and the analysis driver before it) is asked: the
// page and its address, the show flags, whether the analysis driver's caller
// keeps the split lists afterwards (the rewriter itself does not read it), the
// write, selection and base-only modes, the request time, the page index, the
// tick interval and the cache folder.
struct LclRewriteRequest {
  std::string Path;
  std::string URL;
  ShowFlags Flags;
  bool KeepLists = false;
  bool WriteMode = true;
  bool SelectionMode = false;
  bool BaseOnlyMode = false;
  double RequestTime = 0;
  std::int32_t PageIndex = -1;
  std::int32_t TickInterval = 100;
  std::string CacheFolder;
};

// Runs the walk. BaseURL receives the base address used, Selection the
// extracted selection; Summary ("True|False" style: components found, page
// truncated) is set when the page was written, and then `written_head_OUT`
// (when given) receives the head of the file as written: its first line and
// its information block, up to and with the closing line. Readers of the
// block take it from there instead of reading the file again; it is emptied
// when nothing was written.
void LCL_RewriteHTML(const LclRewriteRequest& req, std::string& mark_list_INOUT,
                     std::string& base_url_OUT, const LclHtmlLists& lists,
                     std::string& selection_INOUT, std::string& summary_OUT,
                     std::string* written_head_OUT = nullptr);

// The end of a tag's opening part: the index of its first ">" outside a
// quoted value.
std::size_t LCL_OpeningTagEnd(std::string_view tag);
// The page's HTML tag and the text after it, on one line.
std::string LCL_HtmlHeadLine(std::string_view tag, std::string_view text);

}  // namespace velto
