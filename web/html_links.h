// Links of a page: every tag of one name (A for links, IMG for images) with
// its URL attribute made absolute against the page's address, its character
// references decoded, and a readable text; and the URL resolver used by the
// page saver and the localisation engine.
//
// HTML_AbsURL (link, base):
// - A link with a scheme ("http:", "mailto:", "javascript:", ...) is already
//   absolute and returned as it is.
// - Otherwise the result takes the base's scheme. A link starting with "//"
//   keeps its own host and path. A link starting with "/" keeps its path from
//   the top of the base's host. A relative path is put after the base path's
//   directory. In all three, dot segments are removed as RFC 3986 section
//   5.2.4 does ("x/../y" is "y", "./" and "." go), so one page has one
//   address; ".." never climbs above the host.
// - A link with no path (only params, a query or a fragment) takes the base's
//   path, and the base's params unless it has its own, and the base's query
//   unless it has params or a query of its own; an empty link is the base
//   without its fragment.
// - Params (after ";") are a part of their own, as in the older URL syntax
//   the system keeps: ";x" gives the base path with params x, and dot
//   segments inside params are left alone.
// - The result is always written as scheme "://" host "/" path, so "//g"
//   gives "http://g/"; a base without scheme and host gives "://" and "/".
// - Leading and trailing blanks and control characters of the link are
//   dropped, tabs and line breaks inside it are removed, and any other
//   control character is written as "%" and two hex digits: a resolved URL
//   never holds a control character.
//
// HTML_LinkListFromChunks fills four lists in step (index 0 of each holds
// one empty entry, link k is at index k): the URL (absolute, references
// decoded), the link's text, its tag, and its source (each tag text and
// following text from the link's tag to the end of its scope). A tag with
// its URL attribute twice gives one link, from the first value (as browsers
// do); an attribute present without a value gives the page's own address.
//
// Text sources: a "|" list of "TxtAfterLnk" (the text after a tag) and
// upper-case attribute names ("TITLE", "ALT"), taken in order from every
// element of the link's scope (attributes from the link's own tag only,
// unless `inner_attrs`). A link without text gets " >> Text following Link
// >> " and the first text that follows it on the page; "TxtAfterLnk" is then
// added to the sources for the rest of the call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/core/llist.h"
#include "common/core/vbtypes.h"

namespace velto {

inline constexpr std::string_view kLinkTextAfter = "TxtAfterLnk";
inline constexpr std::string_view kLinkFollowingMark = " >> Text following Link >> ";

std::string HTML_AbsURL(std::string_view link, std::string_view base);

// `tag_name` and `url_attr` in upper case; `scope`: a link covers the
// elements after its tag up to the next tag of the same name or its closing
// tag.
void HTML_LinkListFromChunks(std::string_view base, const VbArray<std::string>& tag_names,
                             const VbArray<std::string>& tag_texts,
                             const VbArray<std::string>& texts, L_ListS& urls_OUT,
                             L_ListS& link_texts_OUT, L_ListS& link_tags_OUT,
                             L_ListS& sources_OUT, std::string_view tag_name,
                             std::string_view url_attr, bool scope,
                             std::string_view text_sources, bool inner_attrs);

// What HTML_GetLinkList lists, in the order the list takes it: the page's
// address; two reserved texts callers pass empty (nothing at all happens when
// either is not); the split's arrays' limit in characters; then the tag
// name, URL attribute, scope, text sources and inner-attributes flag of
// HTML_LinkListFromChunks.
struct LinkListRequest {
  std::string base;
  std::string reserved1;
  std::string reserved2;
  std::int32_t arr_limit = 0;
  std::string tag_name;
  std::string url_attr;
  bool scope = false;
  std::string text_sources;
  bool inner_attrs = false;
};

// The four lists of HTML_LinkListFromChunks, and whether the page passed the
// arrays' limit (the links of its rest are then missing).
struct LinkListResult {
  L_ListS urls;
  L_ListS link_texts;
  L_ListS link_tags;
  L_ListS sources;
  bool cut = false;
};

// Splits chunks 1..n of a page and lists its links as above. The page's
// chunks stay beside the request, read in place. When nothing is done or the
// split fails the result is left as given.
void HTML_GetLinkList(const VbArray<std::string>& chunks, std::int16_t n,
                      const LinkListRequest& req, LinkListResult& result);

}  // namespace velto
