#include "web/html_links.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "common/files/fn.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "common/text/url.h"
#include "runtime/text.h"
#include "web/html_attrs.h"
#include "web/html_entities.h"
#include "web/html_split.h"

namespace velto {

namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Leading and trailing blanks and controls go, tabs and line breaks inside
// are removed, other controls are percent-encoded.
std::string CleanUrl(std::string_view url) {
  while (!url.empty() && (url.front() == ' ' || IsControl(static_cast<unsigned char>(url.front())))) {
    url.remove_prefix(1);
  }
  while (!url.empty() && (url.back() == ' ' || IsControl(static_cast<unsigned char>(url.back())))) {
    url.remove_suffix(1);
  }
  // Most links hold no control character: they are the trimmed text as it is.
  if (std::none_of(url.begin(), url.end(), [](char ch) { return IsControl(static_cast<unsigned char>(ch)); })) {
    return std::string(url);
  }
  std::string kept;
  kept.reserve(url.size());
  for (char ch : url) {
    if (ch != '\t' && ch != '\r' && ch != '\n') kept += ch;
  }
  return URL_PercentEncode(kept, IsControl);
}

// A path without its leading "/", dot segments removed.
std::string CleanPath(std::string_view path) {
  const std::string with_slash = "/" + std::string(path);
  std::string out = URL_RemoveDotSegments(with_slash);
  if (!out.empty() && out[0] == '/') out.erase(0, 1);
  return out;
}

std::string ReplaceBreaksByBlanks(std::string text) {
  for (char& c : text) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

const std::string& GetOr(const VbArray<std::string>& a, std::int32_t i) {
  static const std::string kEmpty;
  if (!a.IsDimensioned() || i < a.LBound() || i > a.UBound()) return kEmpty;
  return a(i);
}

// The attributes of one tag, read once.
struct TagAttrs {
  L_ListS names, values, firsts;
  explicit TagAttrs(std::string_view tag) {
    bool self_closing = false;
    HTML_SplitTagAttrs(tag, names, values, kAttrSep, kAttrEmpty, true, self_closing, &firsts);
  }
};

// For each element from `first` to `last`: the first element at or after it
// whose text, decoded, holds a non-blank character (-1 when none).
std::vector<std::int32_t> NextTextTable(const VbArray<std::string>& texts, std::int32_t first,
                                        std::int32_t last) {
  std::vector<std::int32_t> next(static_cast<std::size_t>(last - first + 2), -1);
  for (std::int32_t k = last; k >= first; --k) {
    const std::string& text = GetOr(texts, k);
    bool has_text = text.find_first_not_of(' ') != std::string::npos;
    if (has_text && text.find('&') != std::string::npos) {
      has_text = HTML_DecodeEntities(text, false).find_first_not_of(' ') != std::string::npos;
    }
    const auto at = static_cast<std::size_t>(k - first);
    next[at] = has_text ? k : next[at + 1];
  }
  return next;
}

class LinkLister {
 public:
  LinkLister(const VbArray<std::string>& tag_texts, const VbArray<std::string>& texts,
             std::vector<std::string>& sources)
      : tag_texts_(tag_texts), texts_(texts), sources_(sources) {}

  // Taking text from element k: each source in order, attributes only with
  // the own-tag flag; decoded pieces joined by a blank and a CR.
  void TakeText(std::int32_t k, bool own_tag, std::string& link_text) const {
    std::unique_ptr<TagAttrs> attrs;
    for (const std::string& source : sources_) {
      std::string piece;
      if (source == kLinkTextAfter) {
        piece = GetOr(texts_, k);
      } else if (own_tag) {
        if (!attrs) attrs = std::make_unique<TagAttrs>(GetOr(tag_texts_, k));
        const std::int32_t at = L_FindS(attrs->names, source, 0, kCaseIgnore);
        piece = at >= 0 ? L_GetS(attrs->values, at, "") : std::string();
      } else {
        continue;
      }
      piece = HTML_DecodeEntities(piece, false);
      if (piece.empty()) continue;
      if (!link_text.empty()) link_text += " \r";
      link_text += piece;
    }
  }

 private:
  const VbArray<std::string>& tag_texts_;
  const VbArray<std::string>& texts_;
  std::vector<std::string>& sources_;
};

// The split's three arrays, kept from page to page on each thread. A
// link-dense page needs arrays of tens of thousands of elements; fresh ones
// for every page would map and fault in megabytes each time, where kept ones
// are already in place. After a page the texts go and only the arrays' own
// storage stays, up to kScratchKeptElements elements each.
constexpr std::size_t kScratchKeptElements = std::size_t{1} << 16;

struct SplitScratch {
  VbArray<std::string> texts, names, tags;
  void Empty() {
    for (VbArray<std::string>* arr : {&texts, &names, &tags}) {
      std::vector<std::string>& items = arr->Items();
      if (items.capacity() > kScratchKeptElements) {
        std::vector<std::string>().swap(items);
      } else {
        items.clear();
      }
      arr->Erase();
    }
  }
};

SplitScratch& ThreadScratch() {
  thread_local SplitScratch scratch;
  return scratch;
}

}  // namespace

std::string HTML_AbsURL(std::string_view link_in, std::string_view base) {
  const std::string link = CleanUrl(link_in);
  // 1. A link with a scheme is absolute.
  std::string combined;
  const H_URLParts l = H_SplitURL(link, combined);
  if (!l.Scheme.empty()) return link;
  // 2. The base's scheme and the link's parts.
  const H_URLParts b = H_SplitURL(base, combined);
  H_URLParts r = l;
  r.Scheme = b.Scheme;
  // 3. Relative to the base.
  if (l.Host.empty() || l.Host == "." || l.Host == "..") {
    r.Host = b.Host;
    if (!link.empty() && link[0] == '/') {
      r.Path = CleanPath(std::string_view(l.Path).substr(l.Path.empty() ? 0 : 1));
    } else if (!l.Path.empty()) {
      r.Path = CleanPath(FN_Dir(b.Path, "/") + l.Path);
    } else {
      r.Path = b.Path;
      if (l.Params.empty()) {
        r.Params = b.Params;
        if (l.Query.empty()) r.Query = b.Query;
      }
    }
  } else {
    // A network-path reference keeps its host; its path loses dot segments.
    r.Path = CleanPath(l.Path);
  }
  // 4. Joined, with no control character from the base either.
  return CleanUrl(H_JoinURL(r));
}

void HTML_LinkListFromChunks(std::string_view base, const VbArray<std::string>& tag_names,
                             const VbArray<std::string>& tag_texts,
                             const VbArray<std::string>& texts, L_ListS& urls_OUT,
                             L_ListS& link_texts_OUT, L_ListS& link_tags_OUT,
                             L_ListS& sources_OUT, std::string_view tag_name,
                             std::string_view url_attr, bool scope,
                             std::string_view text_sources, bool inner_attrs) {
  // 1. The text sources from index 1; each output list one empty entry.
  VbArray<std::string> split;
  CHUNK_Split(text_sources, split, 1);
  std::vector<std::string> sources;
  if (split.IsDimensioned()) {
    for (std::int32_t k = 1; k <= split.UBound(); ++k) sources.push_back(split(k));
  }
  for (L_ListS* list : {&urls_OUT, &link_texts_OUT, &link_tags_OUT, &sources_OUT}) {
    list->ReDim(0, 0);
  }
  if (!tag_names.IsDimensioned()) return;
  LinkLister lister(tag_texts, texts, sources);
  const std::int32_t last = tag_names.UBound();
  const std::string closing = "/" + std::string(tag_name);
  std::vector<std::int32_t> next_text;
  // 2. Every tag of the name.
  for (std::int32_t i = tag_names.LBound(); i <= last; ++i) {
    if (tag_names(i) != tag_name) continue;
    // 2.1 Its attributes.
    const std::string& tag_text = GetOr(tag_texts, i);
    const TagAttrs attrs(tag_text);
    // 2.2 - 2.3 The scope walk: the link's text and source.
    std::string link_text, source;
    std::int32_t stop = i;
    for (std::int32_t j = i; j <= last; ++j) {
      stop = j + 1;
      if (j > i && (tag_names(j) == tag_name || tag_names(j) == closing)) {
        stop = j;
        break;
      }
      lister.TakeText(j, j == i || inner_attrs, link_text);
      source += GetOr(tag_texts, j);
      source += GetOr(texts, j);
      if (!scope) break;
    }
    // 2.4 Tabs and line breaks read as blanks.
    link_text = ReplaceBreaksByBlanks(std::move(link_text));
    // 2.5 No text: the first text that follows the link.
    if (runtime::Trim(link_text).empty()) {
      bool has_after = false;
      for (const std::string& s : sources) {
        if (runtime::LCase(s) == runtime::LCase(kLinkTextAfter)) has_after = true;
      }
      std::int32_t from = stop;
      if (!has_after) {
        sources.emplace_back(kLinkTextAfter);
        from = i;
      }
      if (inner_attrs) {
        for (std::int32_t k = from; k <= last && runtime::Trim(link_text).empty(); ++k) {
          lister.TakeText(k, true, link_text);
        }
      } else {
        // Only following texts count here, and the blank ones the walk
        // passes over are trimmed away below: the first text with a
        // non-blank character is the link's text. Looking it up in a table
        // keeps a page of many text-less images linear.
        link_text.clear();
        const bool takes_text = std::find(sources.begin(), sources.end(), kLinkTextAfter) != sources.end();
        if (takes_text) {
          if (next_text.empty()) next_text = NextTextTable(texts, tag_names.LBound(), last);
          if (from >= tag_names.LBound() && from <= last) {
            const std::int32_t m = next_text[static_cast<std::size_t>(from - tag_names.LBound())];
            if (m >= 0) link_text = HTML_DecodeEntities(GetOr(texts, m), false);
          }
        }
      }
      link_text = TXT_JoinLines(link_text, 0, "", kFalse, kFalse);
      link_text = runtime::Trim(ReplaceBreaksByBlanks(std::move(link_text)));
      link_text = std::string(kLinkFollowingMark) + link_text;
    }
    // 2.6 The URL: the first value of the attribute, made absolute, then
    // decoded.
    for (std::int32_t a = 1; a <= attrs.names.Ubound(); ++a) {
      if (attrs.names(a) != url_attr) continue;
      std::string value = L_GetS(attrs.firsts, a, "");
      if (value == kAttrEmpty) value.clear();
      const std::string url = CleanUrl(HTML_DecodeEntities(HTML_AbsURL(value, base), false));
      L_PutS(urls_OUT, -1, url);
      L_PutS(link_texts_OUT, -1, link_text);
      L_PutS(link_tags_OUT, -1, tag_text);
      L_PutS(sources_OUT, -1, source);
    }
  }
}

void HTML_GetLinkList(const VbArray<std::string>& chunks, std::int16_t n,
                      const LinkListRequest& req, LinkListResult& result) {
  // 1. Callers pass the reserved texts empty.
  if (!req.reserved1.empty() || !req.reserved2.empty()) return;
  // 2. Split with the arrays only.
  HtmlSplitOpts opts;
  opts.StripSlash = kTrue;
  opts.TextArrOn = kTrue;
  opts.TagArrOn = kTrue;
  opts.ArrCap = req.arr_limit;
  HtmlSplitFlags flags;
  SplitScratch& scratch = ThreadScratch();
  struct EmptyAfter {
    SplitScratch& s;
    ~EmptyAfter() { s.Empty(); }
  } empty_after{scratch};
  // 3. A failed split leaves everything as it was.
  if (!HTML_SplitArrays(chunks, n, opts, flags, scratch.texts, scratch.names, scratch.tags)) return;
  // 4. The cut flag, then the links.
  result.cut = !(flags.TagArrLive && flags.TextArrLive);
  HTML_LinkListFromChunks(req.base, scratch.names, scratch.tags, scratch.texts, result.urls, result.link_texts,
                          result.link_tags, result.sources, req.tag_name, req.url_attr, req.scope,
                          req.text_sources, req.inner_attrs);
}

}  // namespace velto
