// Splits, joins and decodes arbitrary URL text: no crash, and the split and
// decode keep their promises on every input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/text/url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string combined;
  const velto::H_URLParts parts = velto::H_SplitURL(text, combined);
  // Every part is a piece of the input.
  if (parts.Scheme.size() + parts.Host.size() + parts.Path.size() + parts.Params.size() +
          parts.Query.size() + parts.Fragment.size() > size) {
    std::abort();
  }
  (void)velto::H_JoinURL(parts);
  std::string decoded = text;
  velto::H_UnEscPct(decoded, velto::kH_KeepReserved);
  if (decoded.size() > size) std::abort();
  std::string all = text;
  velto::H_UnEscPct(all, "");
  if (all.find('\0') != std::string::npos && text.find('\0') == std::string::npos) std::abort();
  const std::string path = velto::H_FileURLToPath(text);
  if (path.find('\0') != std::string::npos && text.find('\0') == std::string::npos) std::abort();
  (void)velto::H_NormFileRef(text);
  return 0;
}
