// Chunk strings read from queue files and INI values are outside input. On
// any text the reader must not crash, a get must agree with the split, and
// the chunks it reads must be written and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "runtime/vb_error.h"

namespace {

struct Mode {
  std::string_view sep;
  std::string_view exclude;
};

// Plain mode with separators whose characters a token can never hold and
// that cannot overlap themselves, so that written texts are unambiguous;
// bracket mode takes any separator.
constexpr Mode kModes[] = {
    {"|", velto::CHUNK_NoExclude}, {";", velto::CHUNK_NoExclude}, {", ", velto::CHUNK_NoExclude},
    {"|", "{}"}, {"|~~|", "{}"}, {";", "[]"}, {"|", "(("},
};

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Mode& mode = kModes[data[0] % std::size(kModes)];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  velto::VbArray<std::string> chunks;
  velto::CHUNK_SplitX(text, mode.sep, mode.exclude, chunks, 1);
  const std::int32_t count = text.empty() ? 0 : chunks.Count();
  for (std::int32_t n = 1; n <= count + 1; ++n) {
    const std::string got = velto::CHUNK_GetX(n, text, mode.sep, mode.exclude);
    Check(got == (n <= count ? chunks(n) : std::string()));
  }
  if (mode.sep == "|" && mode.exclude == velto::CHUNK_NoExclude) {
    Check(velto::CHUNK_Count(text) == count);
  }

  // Written again, the chunks read back unchanged.
  const std::string written = velto::CHUNK_JoinX(chunks, mode.sep, mode.exclude, chunks.LBound(), false);
  velto::VbArray<std::string> again;
  velto::CHUNK_SplitX(written, mode.sep, mode.exclude, again, chunks.LBound());
  Check(again.Items() == chunks.Items());

  // Line joining picks a token from the same text.
  try {
    velto::TXT_JoinLines(text, 2, "", velto::kTrue, velto::kFalse);
  } catch (const velto::runtime::VbError& e) {
    Check(e.Number() == velto::kErrNoFreeToken);
  }
  return 0;
}
