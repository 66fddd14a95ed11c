#include "common/text/url.h"

#include <cctype>

#include "common/text/txt.h"
#include "runtime/paths.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace velto {

namespace {

constexpr std::string_view kFilePrefix = "file:///";

bool IsSchemeChar(unsigned char c) {
  return std::isalnum(c) != 0 || c == '+' || c == '-' || c == '.';
}

// Percent-encoding of a native path for a file URL: everything but the
// unreserved characters and "/" is escaped, so "#", "?", "%" and ";" in a
// file name never change how the URL is read.
std::string EncodePath(std::string_view native) {
  return URL_PercentEncode(native, [](unsigned char c) {
    return !(std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~' || c == '/');
  });
}

// The text after the last "file:///" (ignoring case); `found` tells whether
// there was one.
std::string AfterFilePrefix(std::string_view text, bool& found) {
  const std::string lower = runtime::LCase(text);
  const std::size_t at = lower.rfind(kFilePrefix);
  found = at != std::string::npos;
  return std::string(found ? text.substr(at + kFilePrefix.size()) : text);
}

bool HasDriveColon(std::string_view text) { return text.size() >= 2 && text[1] == ':'; }

// The decoded Windows form behind a file reference: native file URLs are
// mapped back through the prefix; drive URLs and plain texts are only decoded.
std::string DecodedRef(std::string_view ref) {
  bool found = false;
  std::string rest = AfterFilePrefix(ref, found);
  H_UnEscPct(rest, "");
  if (found && !HasDriveColon(rest)) {
    try {
      return runtime::ToWindows("/" + rest);
    } catch (const runtime::VbError&) {
      // Not mappable: keep the decoded text as it stands.
    }
  }
  return rest;
}

}  // namespace

std::string H_CutFragment(std::string_view text, std::string& fragment_OUT) {
  const std::size_t hash = text.find('#');
  if (hash == std::string_view::npos) {
    fragment_OUT.clear();
    return std::string(text);
  }
  fragment_OUT = std::string(text.substr(hash + 1));
  return std::string(text.substr(0, hash));
}

void H_SplitURL(std::string_view url, std::string& scheme_OUT, std::string& host_OUT,
                std::string& path_OUT, std::string& params_OUT, std::string& query_OUT,
                std::string& combined_OUT, std::string& fragment_OUT) {
  // 1. Clear the parts; the fragment goes first.
  scheme_OUT.clear();
  host_OUT.clear();
  path_OUT.clear();
  params_OUT.clear();
  query_OUT.clear();
  combined_OUT.clear();
  std::string work = H_CutFragment(url, fragment_OUT);
  // 2. Scheme: a non-empty run of scheme characters before the first ":".
  const std::size_t colon = work.find(':');
  if (colon != std::string::npos && colon > 0) {
    bool ok = true;
    for (std::size_t i = 0; i < colon && ok; ++i) ok = IsSchemeChar(static_cast<unsigned char>(work[i]));
    if (ok) {
      scheme_OUT = work.substr(0, colon);
      work.erase(0, colon + 1);
    }
  }
  // 3. Network location.
  if (work.compare(0, 2, "//") == 0) {
    std::string rest = work.substr(2);
    const std::size_t slash = rest.find('/');
    if (slash != std::string::npos) {
      host_OUT = rest.substr(0, slash);
      work = rest.substr(slash + 1);
    } else {
      std::size_t end = rest.find(';');
      if (end == std::string::npos) end = rest.find('?');
      if (end == std::string::npos) {
        host_OUT = rest;
        work.clear();
      } else {
        // No "/" after the host: it ends at its ";" or "?", and the rest,
        // delimiter included, still yields the parameters and the query.
        host_OUT = rest.substr(0, end);
        work = rest.substr(end);
      }
    }
  }
  // 4. Query.
  const std::size_t q = work.find('?');
  if (q != std::string::npos) {
    query_OUT = work.substr(q + 1);
    work.erase(q);
  }
  // 5. Parameters.
  const std::size_t semi = work.find(';');
  if (semi != std::string::npos) {
    params_OUT = work.substr(semi + 1);
    work.erase(semi);
  }
  // 6. Query and parameters also come joined, as query "?" parameters.
  if (!query_OUT.empty() || !params_OUT.empty()) combined_OUT = query_OUT + "?" + params_OUT;
  // 7. What is left is the path.
  path_OUT = std::move(work);
}

H_URLParts H_SplitURL(std::string_view url, std::string& combined_OUT) {
  H_URLParts p;
  H_SplitURL(url, p.Scheme, p.Host, p.Path, p.Params, p.Query, combined_OUT, p.Fragment);
  return p;
}

std::string H_JoinURL(std::string_view scheme, std::string_view host, std::string_view path,
                      std::string_view params, std::string_view query, std::string_view fragment) {
  std::string out;
  out.append(scheme).append("://").append(host).append("/").append(path);
  if (!params.empty()) out.append(";").append(params);
  if (!query.empty()) out.append("?").append(query);
  if (!fragment.empty()) out.append("#").append(fragment);
  return out;
}

std::string H_JoinURL(const H_URLParts& p) {
  return H_JoinURL(p.Scheme, p.Host, p.Path, p.Params, p.Query, p.Fragment);
}

std::string H_UnEscPct(std::string& text_INOUT, std::string_view keep) {
  std::string& s = text_INOUT;
  std::size_t pos = 0;
  for (;;) {
    // 1. The next "%".
    const std::size_t pct = s.find('%', pos);
    if (pct == std::string::npos) break;
    // 2. Fewer than two characters after it: done.
    if (s.size() - pct - 1 < 2) break;
    const std::string pair = s.substr(pct + 1, 2);
    // 3. A pair the caller keeps stays encoded.
    if (runtime::InStr(keep, pair, runtime::vbTextCompare) > 0) {
      pos = pct + 3;
      continue;
    }
    // 4. Decode the pair; a value outside 0 to 255 becomes a blank.
    double value = TXT_Val("&H" + pair);
    if (value < 0 || value > 255) value = 32;
    if (value == 0) {
      // A NUL byte would cut a file name short; the escape stays as it is.
      pos = pct + 3;
      continue;
    }
    s.replace(pct, 3, 1, static_cast<char>(static_cast<unsigned char>(value)));
    pos = pct + 1;
  }
  return s;
}

std::string H_PathToFileURL(std::string_view text) {
  if (!HasDriveColon(text)) return std::string(text);
  try {
    return "file://" + EncodePath(runtime::ToNative(text));
  } catch (const runtime::VbError&) {
    // A drive without a native location keeps the drive form.
    std::string url = "file:///" + std::string(text);
    for (char& c : url) {
      if (c == '\\') c = '/';
    }
    return url;
  }
}

std::string H_NativeToFileURL(std::string_view native) { return "file://" + EncodePath(native); }

std::string H_FileURLToPath(std::string_view url) {
  std::string fragment;
  std::string path = DecodedRef(H_CutFragment(url, fragment));
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

std::string H_NormFileRef(std::string_view ref) {
  std::string s = DecodedRef(ref);
  for (char& c : s) {
    if (c == '\\') c = '/';
  }
  while (!s.empty() && s.back() == '.') s.pop_back();
  if (HasDriveColon(s)) s = runtime::LCase(s);
  return s;
}

bool H_SameFileRef(std::string_view a, std::string_view b) { return H_NormFileRef(a) == H_NormFileRef(b); }

std::string URL_RemoveDotSegments(std::string_view in) {
  std::string out;
  while (!in.empty()) {
    if (in.starts_with("../")) {
      in.remove_prefix(3);
    } else if (in.starts_with("./")) {
      in.remove_prefix(2);
    } else if (in.starts_with("/./")) {
      in.remove_prefix(2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.starts_with("/../") || in == "/..") {
      in = in.size() == 3 ? std::string_view("/") : in.substr(3);
      const std::size_t last = out.rfind('/');
      out.erase(last == std::string::npos ? 0 : last);
    } else if (in == "." || in == "..") {
      in = {};
    } else {
      const std::size_t next = in.find('/', 1);
      const std::size_t take = next == std::string_view::npos ? in.size() : next;
      out.append(in.substr(0, take));
      in.remove_prefix(take);
    }
  }
  return out;
}


}  // namespace velto
