// URL parts and file URLs: splitting a URL into its six parts in the order of
// the generic URL syntax (fragment, scheme, network location, query,
// parameters, path), joining them again, decoding percent escapes with a list
// of escapes to keep, and converting between Windows paths and file URLs.
// Pure text work: nothing here fails.
//
// File URLs are where paths leave the system for a real browser, so they are
// written with the native location of the file ("C:\Velto Data\x.htm" becomes
// "file:///<prefix>/drive_c/Velto%20Data/x.htm"); reading accepts both that
// form and "file:///C:/...".
#pragma once

#include <string>
#include <string_view>

namespace velto {

// Percent-encodes ("%XX", upper-case hex digits) every byte for which
// `escape(byte)` holds and copies the others: the one encoder behind file
// URLs, cleaned page URLs, form field keys and context records, each with
// its own set of bytes to escape.
template <typename Escape>
std::string URL_PercentEncode(std::string_view text, Escape escape) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (escape(c)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

struct H_URLParts {
  std::string Scheme;    // before the first ":"
  std::string Host;      // network location, without "//" and the "/" after it
  std::string Path;      // without its leading "/"
  std::string Params;    // after ";"
  std::string Query;     // after "?"
  std::string Fragment;  // after "#"
};

// The keep list the page code passes: escapes of "%", "/", ";", "?", ":",
// "@", "=", "&" and a "%" followed by two blanks stay encoded.
inline constexpr std::string_view kH_KeepReserved = "25|2f|3b|3f|3a|40|  |3d|26";

// Splits `url`; combined_OUT is Query & "?" & Params when either is not empty.
void H_SplitURL(std::string_view url, std::string& scheme_OUT, std::string& host_OUT,
                std::string& path_OUT, std::string& params_OUT, std::string& query_OUT,
                std::string& combined_OUT, std::string& fragment_OUT);
H_URLParts H_SplitURL(std::string_view url, std::string& combined_OUT);
// Scheme & "://" & Host & "/" & Path, then ";" Params, "?" Query, "#" Fragment
// for the parts that are not empty.
std::string H_JoinURL(std::string_view scheme, std::string_view host, std::string_view path,
                      std::string_view params, std::string_view query, std::string_view fragment);
std::string H_JoinURL(const H_URLParts& parts);
// The text before the first "#"; fragment_OUT gets the text after it.
std::string H_CutFragment(std::string_view text, std::string& fragment_OUT);
// Decodes the percent escapes whose two characters do not occur in `keep`
// (ignoring case); a decoded "%" is never decoded again. An escape that would
// give the NUL character stays encoded, so no NUL byte reaches a file name.
std::string H_UnEscPct(std::string& text_INOUT, std::string_view keep);
// A drive path ("X:...") becomes the file URL of its native location; any
// other text is returned unchanged.
std::string H_PathToFileURL(std::string_view text);
// The file URL of a native path the caller has already mapped.
std::string H_NativeToFileURL(std::string_view native);
// The Windows path of a file URL (native or drive form) or of a path.
std::string H_FileURLToPath(std::string_view url);
// The form two file references are compared in: decoded, "/" separators, no
// trailing ".", lower case for drive paths.
std::string H_NormFileRef(std::string_view ref);
bool H_SameFileRef(std::string_view a, std::string_view b);

// The path with its "." and ".." segments removed by the algorithm of RFC
// 3986 section 5.2.4 ("/a/b/../c" is "/a/c", "/a/./b/." is "/a/b/"); ".."
// never climbs above the top. The one rule behind the page links' resolver
// and the fetcher's redirect targets.
std::string URL_RemoveDotSegments(std::string_view in);

}  // namespace velto
