#include "channel/lcl_rewrite.h"

#include <algorithm>
#include <iterator>

#include "channel/lcl_linkinfo.h"
#include "channel/lcl_markers.h"
#include "channel/lcl_page_fs.h"
#include "channel/lcl_state.h"
#include "channel/lcl_style.h"
#include "runtime/text.h"
#include "web/html_attrs.h"
#include "web/html_entities.h"

namespace velto {

namespace {

constexpr std::string_view kCRLF = "\r\n";
constexpr std::int32_t kNeverTick = 2147483647;
constexpr std::string_view kSelStart = "<!--selectedHTML";
constexpr std::string_view kSelEnd = "selectedHTML-->";
constexpr std::string_view kFirstNames[] = {kLclNoImages1, kLclNoScripts3, kLclNoScripts1, kLclNoObj1};
constexpr std::string_view kSecondNames[] = {kLclNoImages2, kLclNoScripts4, kLclNoScripts2, kLclNoObj2};

std::string Shown(std::string_view name) { return LCL_ShownMarker(name); }
std::string Hidden(std::string_view name) { return LCL_HiddenMarker(name); }

bool StartsWith(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }

// The openings of the marker comments an earlier run wrote around an
// element: "<!-- " and a second name, or the shown marker of a first name.
// Made once: every comment of a page is held against them.
const std::vector<std::string>& OldMarkerOpenings() {
  static const std::vector<std::string> openings = [] {
    std::vector<std::string> v;
    for (auto n : kSecondNames) v.push_back("<!-- " + std::string(n));
    for (auto n : kFirstNames) v.push_back(Shown(n));
    return v;
  }();
  return openings;
}

// A marker comment an earlier run wrote around an element (shown prefix of a
// first name, or any comment opening with a second name): dropped and made
// again.
bool IsOldMarker(std::string_view tag) {
  const auto& openings = OldMarkerOpenings();
  return std::any_of(openings.begin(), openings.end(), [&](const std::string& o) { return StartsWith(tag, o); });
}

// A commented-out element of an earlier run (hidden prefix, not shown).
bool IsHiddenElement(std::string_view tag, std::string_view first_name) {
  // Every marker comment opens so; most comments are none.
  if (!StartsWith(tag, "<!-- ")) return false;
  return StartsWith(tag, Hidden(first_name)) && !StartsWith(tag, Shown(first_name));
}

// Empty or HTML white space only (blank, tab, line breaks): a text between
// tags that a page shows as nothing.
bool IsHtmlSpaceOnly(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

bool ValidAttrName(std::string_view name) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    if (c <= 0x20 || c == 0x7F || c == '/' || c == '>' || c == '<' || c == '=' || c == '"' ||
        c == '\'') {
      return false;
    }
  }
  return true;
}

std::string QuoteValue(std::string_view value) {
  std::string out = "\"";
  for (char c : value) {
    if (c == '"') {
      out += "&quot;";
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

// An attribute value as a browser reads it as a link: quotes gone,
// references decoded, surrounding white space trimmed.
std::string LinkValue(std::string value) {
  HTML_StripQuotes(value);
  if (value == kAttrEmpty) return {};
  value = HTML_DecodeEntities(value, false, HtmlTarget::kCp1252);
  const std::size_t a = value.find_first_not_of(" \t\r\n\f");
  if (a == std::string::npos) return {};
  const std::size_t b = value.find_last_not_of(" \t\r\n\f");
  return value.substr(a, b - a + 1);
}

std::string AttrLink(std::string_view tag, std::string_view name) {
  return LinkValue(HTML_TagAttrValue(tag, name));
}

bool IsNumeric(std::string_view text) {
  const std::string t = runtime::Trim(text);
  if (t.empty()) return false;
  bool digit = false, dot = false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !dot) {
      dot = true;
    } else if ((c == '+' || c == '-') && i == 0) {
    } else {
      return false;
    }
  }
  return digit;
}

// Room kept in front of the rewritten elements for the page's head and its
// information block.
constexpr std::size_t kFrontRoom = 8192;

bool WritesNothing(std::string_view o) {
  const std::size_t a = o.find_first_not_of(' ');
  if (a == std::string_view::npos) return true;
  const std::size_t b = o.find_last_not_of(' ');
  return o.substr(a, b - a + 1) == kCRLF;
}

std::string_view CutLeadingCRLF(std::string_view text) {
  return text.starts_with(kCRLF) ? text.substr(kCRLF.size()) : text;
}

// The output of the element being handled, written straight into the page's
// body after what the elements before it wrote, so every byte is copied
// once; assigning replaces only this element's part.
class ElementOut {
 public:
  explicit ElementOut(std::string& body) : body_(body) {}
  // The next element starts at the end of the body.
  void Start() { mark_ = body_.size(); }
  std::string_view View() const { return std::string_view(body_).substr(mark_); }
  bool empty() const { return body_.size() == mark_; }
  char back() const { return body_.back(); }
  void clear() { body_.resize(mark_); }
  ElementOut& operator=(std::string_view text) {
    clear();
    body_.append(text);
    return *this;
  }
  ElementOut& assign(std::string_view text) { return *this = text; }
  ElementOut& append(std::string_view text) {
    body_.append(text);
    return *this;
  }
  ElementOut& operator+=(std::string_view text) { return append(text); }

 private:
  std::string& body_;
  std::size_t mark_ = 0;
};

class Walk {
 public:
  Walk(const LclRewriteRequest& req, std::string& mark_list, const LclHtmlLists& lists,
       std::string& selection)
      : req_(req), L_(lists), n_(lists.Count()),         consumed_(static_cast<std::size_t>(n_) + 2, false), selection_(selection) {
    LCL_InitPageContext(ctx_, req.URL);
    ctx_.MarkList = &mark_list;
    ctx_.Flags = req.Flags;
    ctx_.RequestTime = req.RequestTime;
    ctx_.PageIndex = req.PageIndex;
    ctx_.CacheFolder = req.CacheFolder;
    ctx_.Lists = &components_;
    write_mode_ = req.WriteMode;
    selection_mode_ = req.SelectionMode;
    base_only_ = req.BaseOnlyMode;
    MarkPreformatted();
  }

  // Takes the addresses of an earlier run's block, so references to local
  // copies keep the addresses they were made from.
  // The block counts by the rules of a stored page: read from the page's
  // head, it counts only where the engine writes it.
  void TakeOldBlock() {
    std::string head(L_.Text(0));
    for (std::int32_t i = 1; i <= n_; ++i) {
      if (L_.TagName(i) == "!--" && StartsWith(L_.TagText(i), kLclBlockStart)) {
        std::vector<std::string> keys, values;
        LCL_ParseInfoBlock(std::string(head).append(L_.TagText(i)), keys, values, -1);
        LCL_TakeOldAddresses(ctx_, keys, values);
        return;
      }
      if (L_.TagName(i) != "HTML") return;  // the block follows the HTML tag
      head.append(L_.TagText(i)).append(L_.Text(i));
    }
  }

  // Returns true when the walk reached the last tag.
  bool Run() {
    base_url_ = LCL_URLNoQuery(req_.URL);
    next_tick_ = req_.TickInterval < 0 ? kNeverTick : req_.TickInterval;
    TakeOldBlock();
    if (write_mode_) body_.reserve(L_.Bytes() + L_.Bytes() / 8 + kFrontRoom);
    for (std::int32_t i = 1; i <= n_; ++i) {
      if (!consumed_[i]) {
        out_.Start();
        Step(i);
        // An element that writes only blanks, or blanks around one line
        // break, leaves nothing; nothing is kept when nothing is written.
        if (!write_mode_ || WritesNothing(out_.View())) out_.clear();
      }
      if (ended_) return false;
      LCL_Tick(i, next_tick_, req_.TickInterval);
    }
    return true;
  }

  void Write(std::string& summary_OUT, std::string* written_head_OUT) {
    const ShowFlags& f = req_.Flags;
    LclOutput out(req_.Path);
    // 1. The head: the page's own HTML tag and the opening of the block.
    std::string head = (have_html_ ? html_head_ : std::string("<HTML>")) + std::string(kCRLF) +
                       std::string(kLclBlockStart) + std::string(kCRLF);
    if (f.EFK) head += "L~MaxReqNo=" + std::to_string(link_count_) + std::string(kCRLF);
    // 2. The block's information lines.
    LCL_WriteInfoBlock(out, head, components_, req_.URL, f, L_.Truncated, req_.CacheFolder);
    // 3. The link lines, then the end of the block.
    if (f.EFK) LCL_PutText(out, link_lines_);
    LCL_PutText(out, std::string(kCRLF) + std::string(kLclBlockEnd) + std::string(kCRLF));
    const std::size_t head_size = out.Text().size();
    if (!f.EP) LCL_PutText(out, std::string(kLclNoScriptsMeta) + std::string(kCRLF));
    // Text before the first tag stays (white space alone is layout).
    if (!IsHtmlSpaceOnly(L_.Text(0))) LCL_PutText(out, L_.Text(0));
    // 5. The rewritten elements, in page order, then the part of the page
    // that was not analysed, written from the lists: the page is held once.
    // A page analysed whole is written as the head followed by the elements
    // where they lie; a cut page has its rest to follow, so the head goes in
    // front of its elements (in the room kept for it).
    if (L_.Rest.empty()) {
      out.SetTail(body_);
    } else {
      std::string& text = out.Text();
      body_.reserve(text.size() + body_.size());
      body_.insert(0, text);
      text = std::move(body_);
      out.SetTail(L_.Rest);
    }
    std::string reason;
    if (!out.Commit(reason)) return;
    ++LCL_State().PagesWritten;
    if (written_head_OUT) written_head_OUT->assign(out.Text(), 0, head_size);
    // 4. The summary: whether the page has components, whether it was cut.
    summary_OUT = std::string(components_.HasKinds() ? "True" : "False") + "|" +
                  (L_.Truncated ? "True" : "False");
  }

  const std::string& base_url() const { return base_url_; }

 private:
  void Step(std::int32_t i) {
    cur_tag_ = L_.TagText(i);
    cur_text_ = L_.Text(i);
    cur_last_ = i;
    Dispatch(i, L_.TagName(i));
  }

  void Dispatch(std::int32_t i, std::string_view name) {
    cur_name_ = name;
    const std::string_view tag = cur_tag_;
    const std::string_view text = cur_text_;
    // The splitter's closing element of a page that ends in text carries
    // no tag of its own.
    if (tag.empty() && !in_skip_ && !in_selection_) {
      PlainStore(i);
      return;
    }
    // 1. Inside a skipped part, only its end counts.
    if (in_skip_) {
      if (tag.find(skip_end_) != std::string::npos) {
        in_skip_ = false;
        out_ = text;
        LineBreak(i);
      }
      return;
    }
    // 2. Inside the selection, everything is collected.
    if (in_selection_) {
      SelectionStep(i);
      return;
    }
    // 3. Each tag by its name.
    if (name == "!--") {
      Comment(i);
    } else if (name == "HTML") {
      html_head_ = LCL_HtmlHeadLine(tag, text);
      have_html_ = true;
    } else if (name == "/HEAD" || name == "A") {
      BaseStep();
      if (ended_) return;
      if (name == "A" && req_.Flags.EFK) {
        std::string element(out_.View());
        LCL_LinkInfoForAnchor(std::string(tag), element, base_url_, link_count_, link_lines_, req_.Flags.EFK != 0,
                              req_.CacheFolder);
        out_ = element;
      }
      out_.append(tag).append(text);
      LineBreak(i);
    } else if (name == "LINK") {
      const std::string rel = runtime::LCase(AttrLink(tag, "REL"));
      if (rel == "stylesheet" || rel == "alternate stylesheet") {
        BaseStep();
        if (ended_) return;
        Rewrite(i, {"HREF"}, "", "", "");
      } else {
        PlainStore(i);
      }
    } else if (name == "META") {
      Meta(i);
    } else if (name == "INPUT") {
      Rewrite(i, {"SRC", "USEMAP"}, "", "", "");
    } else if (name == "BASE") {
      if (LCL_TakeBaseHref(AttrLink(tag, "HREF"), base_url_)) base_done_ = true;
      if (base_done_ && text.empty() && tag == InsertedBase()) {
        // The BASE tag an earlier run put in front of an element stays in
        // front of it, on its line, so a page localised again keeps its
        // bytes.
        out_ = tag;
      } else {
        PlainStore(i);
      }
    } else if (name == "OBJECT" || name == "APPLET") {
      BaseStep();
      if (ended_) return;
      std::string prefix, suffix;
      LCL_MarkerComments(req_.Flags.EN != 0, kLclNoObj1, kLclNoObj2, prefix, suffix);
      object_hidden_ = !req_.Flags.EN;
      MarkerStore(i, prefix, tag, "", object_hidden_ ? Hidden(kLclNoObj1) : "", "");
      in_object_ = true;
    } else if (name == "/OBJECT" || name == "/APPLET") {
      std::string prefix, suffix;
      LCL_MarkerComments(req_.Flags.EN != 0, kLclNoObj1, kLclNoObj2, prefix, suffix);
      in_object_ = false;
      object_hidden_ = false;
      MarkerStore(i, "", tag, suffix, req_.Flags.EN ? "" : Hidden(kLclNoObj1), Shown(kLclNoObj2));
    } else if (name == "FRAME" || name == "IFRAME") {
      BaseStep();
      if (ended_) return;
      Rewrite(i, {"SRC"}, "", "", "");
    } else if (name == "SCRIPT") {
      Script(i);
    } else if (name == "IMG") {
      BaseStep();
      if (ended_) return;
      std::string prefix, suffix;
      LCL_MarkerComments(req_.Flags.EM != 0, kLclNoImages1, kLclNoImages2, prefix, suffix);
      Rewrite(i, {"SRC", "USEMAP", "LONGDESC"}, prefix, suffix, Shown(kLclNoImages2));
    } else if (name == "TABLE" || name == "TD" || name == "BODY") {
      BaseStep();
      if (ended_) return;
      Rewrite(i, {"BACKGROUND"}, "", "", "");
    } else if (name == "STYLE") {
      std::string changed(tag);
      LclPageContext style_ctx = ctx_;
      LCL_RewriteStyleURLs("STYLE", changed, style_ctx);
      out_.assign(changed).append(text);
      LineBreak(i);
    } else {
      PlainStore(i);
    }
  }

  void Comment(std::int32_t i) {
    const std::string_view tag = cur_tag_;
    const std::string_view text = cur_text_;
    // 1. The block of an earlier run: its place is taken by the new one.
    if (StartsWith(tag, kLclBlockStart)) {
      out_ = CutLeadingCRLF(text);
      return;
    }
    // 2. Link labels of an earlier run.
    if (StartsWith(tag, "<!-- ,,")) {
      if (tag.compare(5, 3, ",,1") == 0) {
        skip_end_ = ",,2 -->";
        if (tag.find(skip_end_) == std::string_view::npos) in_skip_ = true;
      }
      return;
    }
    // 3. Marker comments of an earlier run.
    if (IsOldMarker(tag)) {
      out_ = text;
      LineBreak(i);
      return;
    }
    // An image or script an earlier run commented out is handled again as
    // the element it holds, so its component is recorded and the current
    // show options apply.
    if (HiddenImage(i) || HiddenScript(i)) return;
    // 4. Inside an object only the comment goes; its text is fallback
    // content.
    if (in_object_) {
      out_ = object_hidden_ ? Reopen(text, Hidden(kLclNoObj1)) : text;
      LineBreak(i);
      return;
    }
    // 5. The start of the selection.
    if (selection_mode_ && StartsWith(tag, kSelStart)) {
      SelectionStep(i);
      return;
    }
    // 6. Anything else is kept as it is.
    PlainStore(i);
  }

  bool HiddenImage(std::int32_t i) {
    if (!IsHiddenElement(cur_tag_, kLclNoImages1)) return false;
    const std::string prefix = Hidden(kLclNoImages1);
    const std::string suffix = std::string(kLclNoImages2) + " -->";
    if (!cur_tag_.ends_with(suffix) || cur_tag_.size() < prefix.size() + suffix.size()) return false;
    cur_own_ = Unreopen(cur_tag_.substr(prefix.size(), cur_tag_.size() - prefix.size() - suffix.size()), prefix);
    cur_tag_ = cur_own_;
    Dispatch(i, "IMG");
    return true;
  }

  bool HiddenScript(std::int32_t i) {
    if (!IsHiddenElement(cur_tag_, kLclNoScripts3)) return false;
    const std::string prefix = Hidden(kLclNoScripts3);
    const std::string reopen = Hidden(kLclNoScripts1);
    const std::string suffix = std::string(kLclNoScripts2) + " -->";
    std::string all(cur_tag_);
    std::int32_t j = i;
    while (!all.ends_with(suffix) && j < n_ && L_.Text(j).empty() && L_.TagName(j + 1) == "!--" &&
           StartsWith(L_.TagText(j + 1), reopen)) {
      all += L_.TagText(++j);
    }
    if (!all.ends_with(suffix) || all.size() < prefix.size() + suffix.size()) return false;
    for (std::int32_t k = i + 1; k <= j; ++k) consumed_[k] = true;
    cur_own_ = Unreopen(std::string_view(all).substr(prefix.size(), all.size() - prefix.size() - suffix.size()),
                        reopen);
    cur_tag_ = cur_own_;
    cur_text_ = L_.Text(j);
    cur_last_ = j;
    Dispatch(i, "SCRIPT");
    return true;
  }

  static std::string Unreopen(std::string_view body, std::string_view reopen) {
    return LCL_Unreopen(body, reopen);
  }

  void Meta(std::int32_t i) {
    const std::string_view tag = cur_tag_;
    // The script guard of an earlier run is made again after the block.
    if (tag == kLclNoScriptsMeta) {
      out_ = CutLeadingCRLF(cur_text_);
      return;
    }
    if (runtime::LCase(AttrLink(tag, "HTTP-EQUIV")) == "refresh") {
      std::string content = HTML_TagAttrValue(tag, "CONTENT");
      if (content == kAttrEmpty) content.clear();
      content = HTML_DecodeEntities(content, false, HtmlTarget::kCp1252);
      if (!IsNumeric(content)) {
        std::string delay, target;
        const std::size_t at = runtime::LCase(content).find("url=");
        if (at == std::string::npos) {
          target = content;
        } else {
          delay = content.substr(0, at);
          target = content.substr(at + 4);
        }
        target = LinkValue(target);
        if (!target.empty()) {
          const std::string local =
              LCL_ComponentRef(LCL_ResolveLink(target, base_url_), "META.REFRESH", ctx_);
          out_ = "<META HTTP-EQUIV='refresh' CONTENT='" + LCL_HtmlAttr(delay) + "URL=" +
                 LCL_HtmlAttr(local) + "'>";
          out_.append(cur_text_);
          LineBreak(i);
          return;
        }
      }
    }
    PlainStore(i);
  }

  void Script(std::int32_t i) {
    BaseStep();
    if (ended_) return;
    const std::string_view tag = cur_tag_;
    const std::size_t end = LCL_OpeningTagEnd(tag);
    const std::string_view opening = end == std::string_view::npos ? tag : tag.substr(0, end + 1);
    const std::string_view body = end == std::string_view::npos ? std::string_view() : tag.substr(end + 1);
    const std::string rebuilt = RebuildTag(i, opening, {"SRC"});
    if (req_.Flags.EP) {
      // Shown: the markers stand outside the element, so the script text is
      // exactly the page's.
      MarkerStore(i, Shown(kLclNoScripts3), rebuilt + std::string(body), Shown(kLclNoScripts2), "",
                  Shown(kLclNoScripts2));
    } else {
      MarkerStore(i, Hidden(kLclNoScripts3), rebuilt + std::string(body), std::string(kLclNoScripts2) + " -->",
                  Hidden(kLclNoScripts1), "");
    }
  }

  // The BASE tag the base step inserts.
  std::string InsertedBase() const { return "<BASE HREF='" + LCL_HtmlAttr(base_url_) + "'>"; }

  void BaseStep() {
    if (!base_done_) {
      // The BASE tag stands directly in front of the element that takes it.
      out_ = InsertedBase();
      base_done_ = true;
    }
    base_only_ = false;
    if (!write_mode_ && !selection_mode_) ended_ = true;
  }

  void SelectionStep(std::int32_t i) {
    const std::string_view tag = cur_tag_;
    std::string text(cur_text_);
    // 1. The selection starts after its start mark.
    selection_ += tag;
    const std::size_t s = selection_.find(kSelStart);
    if (s != std::string::npos) selection_ = selection_.substr(s + kSelStart.size());
    // 2. The end marker closes the selection (it is not part of it).
    if (tag.find(kSelEnd) != std::string_view::npos) {
      if (const std::size_t e = selection_.rfind(kSelEnd); e != std::string::npos) selection_.erase(e);
      in_selection_ = selection_mode_ = false;
      EndCheck();
      out_ = text;
    } else if (const std::size_t e = text.find(kSelEnd); e != std::string::npos) {
      // 3. The selection ends at its end mark.
      selection_ += text.substr(0, e);
      text = text.substr(e + kSelEnd.size());
      in_selection_ = selection_mode_ = false;
      EndCheck();
      out_ = text;
    } else {
      // 4. The selection goes on past this element.
      selection_ += text;
      in_selection_ = true;
      out_.clear();
    }
    // 5. The line break of the element.
    LineBreak(i);
  }

  void EndCheck() {
    if (!write_mode_ && !base_only_ && !selection_mode_) ended_ = true;
  }

  void PlainStore(std::int32_t i) {
    if (object_hidden_) {
      out_ = Reopen(std::string(cur_tag_).append(cur_text_), Hidden(kLclNoObj1));
    } else {
      out_.assign(cur_tag_).append(cur_text_);
    }
    LineBreak(i);
  }

  // In a commented-out element every comment end reopens the comment, so
  // nothing of the element escapes it.
  static std::string Reopen(std::string_view body, std::string_view reopen) {
    return LCL_Reopen(body, reopen);
  }

  // Out(i) += prefix + body + suffix + text. In the hidden form the body's
  // comment ends reopen the comment. `old_suffix` is the shown suffix an
  // earlier run may have left right after the element: its text belongs to
  // this element.
  void MarkerStore(std::int32_t i, std::string_view prefix, std::string_view body, std::string_view suffix,
                   std::string_view body_reopen, std::string_view old_suffix) {
    std::string text(cur_text_);
    const std::int32_t next = cur_last_ + 1;
    if (!old_suffix.empty() && next <= n_ && L_.TagName(next) == "!--" &&
        L_.TagText(next) == old_suffix && IsHtmlSpaceOnly(text)) {
      consumed_[next] = true;
      text = L_.Text(next);
    }
    std::string piece(prefix);
    piece.append(Reopen(body, body_reopen)).append(suffix);
    // Inside a commented-out object everything stays inside its comment.
    const std::string object_reopen = Hidden(kLclNoObj1);
    if (object_hidden_ && body_reopen != object_reopen) piece = Reopen(piece, object_reopen);
    if (object_hidden_) text = Reopen(text, object_reopen);
    out_.append(piece).append(text);
    LineBreak(i);
  }

  std::string RebuildTag(std::int32_t /*i*/, std::string_view tag,
                         std::initializer_list<std::string_view> url_attrs) {
    L_ListS names, values, firsts;
    bool self_closing = false;
    HTML_SplitTagAttrs(tag, names, values, kAttrSep, "", false, self_closing, &firsts);
    const std::string tag_name = cur_name_;
    std::string t = "<" + tag_name + " ";
    const std::int32_t count = names.HasStorage() ? names.Ubound() : 0;
    for (std::int32_t k = 1; k <= count; ++k) {
      const std::string& name = names(k);
      const std::string value = firsts.HasStorage() && k <= firsts.Ubound() ? firsts(k) : values(k);
      const bool listed = std::find(url_attrs.begin(), url_attrs.end(), name) != url_attrs.end();
      const std::string link = listed ? LinkValue(value) : std::string();
      if (listed && !link.empty() && link[0] != '#') {
        const std::string local =
            LCL_ComponentRef(LCL_ResolveLink(link, base_url_), tag_name + "." + name, ctx_);
        t += name + "='" + LCL_HtmlAttr(local) + "' ";
        continue;
      }
      if (!ValidAttrName(name)) continue;
      std::string v = value;
      HTML_StripQuotes(v);
      if (value.empty()) {
        t += name + " ";
      } else {
        t += name + "=" + QuoteValue(v) + " ";
      }
    }
    t.pop_back();
    if (self_closing) t += " /";
    t += ">";
    return t;
  }

  void Rewrite(std::int32_t i, std::initializer_list<std::string_view> url_attrs,
               const std::string& prefix, const std::string& suffix, const std::string& old_suffix) {
    const std::string rebuilt = RebuildTag(i, cur_tag_, url_attrs);
    const bool hidden = !prefix.empty() && prefix.find("-->") == std::string::npos;
    MarkerStore(i, prefix, rebuilt, suffix, hidden ? prefix : "", old_suffix);
  }

  // The name a tag counts as for keeping images on one line: a commented-out
  // image of an earlier run is an image; marker comments of an earlier run
  // and absorbed tags are passed over.
  std::string_view NextName(std::int32_t i) const {
    for (std::int32_t j = i + 1; j <= n_; ++j) {
      if (consumed_[j]) continue;
      if (L_.TagName(j) == "!--") {
        if (IsOldMarker(L_.TagText(j)) && L_.Text(j).empty()) continue;
        if (IsHiddenElement(L_.TagText(j), kLclNoImages1)) return "IMG";
      }
      return L_.TagName(j);
    }
    return {};
  }

  // No later tag writes anything: each was taken in by an element before
  // it, or is the splitter's empty end.
  bool IsLastElement(std::int32_t i) const {
    for (std::int32_t j = i + 1; j <= n_; ++j) {
      const auto k = static_cast<std::size_t>(j);
      if (!consumed_[k] && !(L_.TagText(j).empty() && L_.Text(j).empty())) return false;
    }
    return true;
  }

  std::string_view OwnName(std::int32_t i) const {
    if (L_.TagName(i) == "!--" && IsHiddenElement(L_.TagText(i), kLclNoImages1)) return "IMG";
    return L_.TagName(i);
  }

  // The tags whose text a browser shows line for line (inside PRE, LISTING,
  // XMP, TEXTAREA or after PLAINTEXT): a break added there would show as an
  // empty line. Taken from the page's tags in order, whichever element
  // writes them.
  void MarkPreformatted() {
    static constexpr std::string_view kKeepLines[] = {"PRE", "LISTING", "XMP", "TEXTAREA", "PLAINTEXT"};
    keep_lines_.assign(static_cast<std::size_t>(n_) + 2, false);
    std::int32_t depth = 0;
    for (std::int32_t i = 1; i <= n_; ++i) {
      const std::string_view name = L_.TagName(i);
      const bool closing = name.starts_with('/');
      const std::string_view bare = closing ? name.substr(1) : name;
      if (std::find(std::begin(kKeepLines), std::end(kKeepLines), bare) != std::end(kKeepLines)) {
        depth = closing ? std::max(depth - 1, 0) : depth + 1;
      }
      keep_lines_[static_cast<std::size_t>(i)] = depth > 0;
    }
  }

  // Every element ends its own line, except adjacent images, the page's
  // last element (its last tag, or one after which no tag writes anything)
  // and elements inside preformatted text; a line that already ends gets no
  // second break.
  void LineBreak(std::int32_t i) {
    if (!out_.empty() && out_.back() == '\n') return;
    if (keep_lines_[static_cast<std::size_t>(i)]) return;
    if (OwnName(i) == "IMG" && NextName(i) == "IMG") return;
    if (IsLastElement(i)) return;
    out_ += kCRLF;
  }

  const LclRewriteRequest& req_;
  const LclHtmlLists& L_;
  std::int32_t n_;
  // The output of the elements before the one being handled, and of it.
  std::string body_;
  ElementOut out_{body_};
  std::vector<bool> consumed_;
  std::vector<bool> keep_lines_;
  std::string& selection_;
  LclComponentLists components_;
  LclPageContext ctx_;
  std::string base_url_;
  bool base_done_ = false;
  std::string html_head_;
  bool have_html_ = false;
  std::int32_t link_count_ = 0;
  std::string link_lines_;
  std::string skip_end_;
  bool in_skip_ = false, in_selection_ = false, in_object_ = false, object_hidden_ = false;
  bool write_mode_ = true, selection_mode_ = false, base_only_ = false;
  bool ended_ = false;
  std::int32_t next_tick_ = 0;
  // The element being handled: its tag, its text, its name, and the last
  // list index it covers (an element of an earlier run may span several).
  // The tag and text are views into the lists, or into cur_own_ for a tag
  // taken out of an earlier run's comment.
  std::string_view cur_tag_, cur_text_;
  std::string cur_own_, cur_name_;
  std::int32_t cur_last_ = 0;
};

}  // namespace

void LclHtmlLists::Add(std::string_view tag_name, std::string_view tag_text, std::string_view text) {
  Element e;
  e.start = static_cast<std::uint32_t>(bytes_.size());
  e.tag_len = static_cast<std::uint32_t>(tag_text.size());
  e.text_len = static_cast<std::uint32_t>(text.size());
  bytes_.append(tag_text).append(text);
  e.name_start = static_cast<std::uint32_t>(names_.size());
  names_.append(tag_name);
  e.name_len = static_cast<std::uint32_t>(tag_name.size());
  elements_.push_back(e);
}

void LclHtmlLists::AddLeadingText(std::string_view text) {
  if (elements_.size() != 1) return;
  bytes_.append(text);
  elements_[0].text_len += static_cast<std::uint32_t>(text.size());
}

void LclHtmlLists::Reserve(std::size_t bytes, std::size_t tags) {
  bytes_.reserve(bytes);
  elements_.reserve(tags + 1);
}

void LclHtmlLists::HoldPage(std::string page, std::size_t tags) {
  Clear();
  bytes_ = std::move(page);
  elements_.reserve(tags + 1);
}

void LclHtmlLists::AddTextLength(std::size_t length) {
  elements_.back().text_len += static_cast<std::uint32_t>(length);
}

void LclHtmlLists::AddTagLength(std::string_view tag_name, std::size_t length) {
  Element e;
  e.start = static_cast<std::uint32_t>(Covered());
  e.tag_len = static_cast<std::uint32_t>(length);
  e.name_start = static_cast<std::uint32_t>(names_.size());
  names_.append(tag_name);
  e.name_len = static_cast<std::uint32_t>(tag_name.size());
  elements_.push_back(e);
}

std::size_t LclHtmlLists::Covered() const {
  const Element& e = elements_.back();
  return std::size_t{e.start} + e.tag_len + e.text_len;
}

void LclHtmlLists::KeepRest() {
  const std::size_t covered = Covered();
  Rest.assign(bytes_, covered, std::string::npos);
  bytes_.resize(covered);
}

std::vector<std::string> LclHtmlLists::Texts() const {
  std::vector<std::string> v;
  for (std::int32_t i = 0; i <= Count(); ++i) v.emplace_back(Text(i));
  return v;
}

std::vector<std::string> LclHtmlLists::TagTexts() const {
  std::vector<std::string> v;
  for (std::int32_t i = 0; i <= Count(); ++i) v.emplace_back(TagText(i));
  return v;
}

std::vector<std::string> LclHtmlLists::TagNames() const {
  std::vector<std::string> v;
  for (std::int32_t i = 0; i <= Count(); ++i) v.emplace_back(TagName(i));
  return v;
}

std::size_t LCL_OpeningTagEnd(std::string_view tag) {
  char quote = 0;
  bool after_eq = false;
  for (std::size_t i = 0; i < tag.size(); ++i) {
    const char c = tag[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '>') return i;
    if ((c == '"' || c == '\'') && after_eq) {
      quote = c;
      after_eq = false;
    } else if (c == '=') {
      after_eq = true;
    } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
      after_eq = false;
    }
  }
  return std::string_view::npos;
}

std::string LCL_HtmlHeadLine(std::string_view tag, std::string_view text) {
  std::string head = std::string(tag) + std::string(text);
  for (char& c : head) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return runtime::RTrim(head);
}

void LCL_RewriteHTML(const LclRewriteRequest& req, std::string& mark_list_INOUT,
                     std::string& base_url_OUT, const LclHtmlLists& lists,
                     std::string& selection_INOUT, std::string& summary_OUT,
                     std::string* written_head_OUT) {
  summary_OUT.clear();
  if (written_head_OUT) written_head_OUT->clear();
  // The page's folders are asked once for all its names.
  LclPageFs page_fs;
  Walk walk(req, mark_list_INOUT, lists, selection_INOUT);
  const bool complete = walk.Run();
  base_url_OUT = walk.base_url();
  if (complete && req.WriteMode) walk.Write(summary_OUT, written_head_OUT);
}

}  // namespace velto
