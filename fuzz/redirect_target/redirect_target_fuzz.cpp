// Location values of redirect replies and output-file names of queue entries
// come from outside. The input is a base URL, a newline and a reference;
// resolving must not crash, must give an absolute URL (an http one without
// dot segments), and resolving the result against itself must give it back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fetcher/wwwgetsub.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::size_t nl = in.find('\n');
  const std::string_view base = nl == std::string_view::npos ? std::string_view("http://a/b/c") : in.substr(0, nl);
  const std::string_view ref = nl == std::string_view::npos ? in : in.substr(nl + 1);
  velto::WGS_OutputFileOk(in);
  std::string url;
  if (!velto::WGS_ResolveReference(base, ref, url)) return 0;
  if (velto::WGS_Scheme(url).empty()) std::abort();
  // An http result holds no dot segment in its path.
  if (url.rfind("http://", 0) == 0) {
    const std::string path = url.substr(0, url.find('?'));
    const std::size_t start = path.find('/', 7);
    if (start != std::string::npos) {
      const std::string p = path.substr(start) + "/";
      if (p.find("/../") != std::string::npos || p.find("/./") != std::string::npos) std::abort();
    }
  }
  std::string again;
  if (!velto::WGS_ResolveReference(url, url, again) || again != url) std::abort();
  velto::WGS_SameOrigin(base, url);
  return 0;
}
