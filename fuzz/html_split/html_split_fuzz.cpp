// Splits arbitrary bytes as a page, whole and cut into chunks at places the
// input chooses: no crash, the arrays join back to the page, and the cut does
// not change them. The page split into a receiver gives the arrays'
// elements, at a length cap the input chooses too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "web/html_split.h"

namespace {

struct Result {
  std::string joined;
  std::vector<std::string> tags;
};

Result Run(const std::string& page, const std::vector<std::size_t>& cuts, bool streams_on) {
  using namespace velto;
  HtmlSplitOpts opts;
  opts.Sep = " ";
  opts.TextArrOn = kTrue;
  opts.TagArrOn = kTrue;
  opts.ArrCap = 2147483647;
  opts.StreamCap = 4096;
  HtmlSplitFlags flags;
  if (!streams_on) {
    HTML_ListStreamsOff(flags);
    flags.CodeFull = kTrue;
  }
  HtmlStreams streams;
  HtmlTokState state;
  const HtmlDelimTable delims = {{"0"}, {"2", " ", ">"}, {"2", " ", "\""}};
  std::vector<std::int32_t> marks;
  VbArray<std::string> texts, names, tags;
  VbArray<std::string> chunks(1, static_cast<std::int32_t>(cuts.size()) + 1);
  std::size_t from = 0;
  for (std::size_t k = 0; k < cuts.size(); ++k) {
    chunks(static_cast<std::int32_t>(k) + 1) = page.substr(from, cuts[k] - from);
    from = cuts[k];
  }
  chunks(static_cast<std::int32_t>(cuts.size()) + 1) = page.substr(from);
  HTML_SplitStreams(chunks, static_cast<std::int16_t>(cuts.size() + 1), true, opts, flags, streams,
                    state, delims, marks, texts, names, tags, true);
  Result r;
  r.joined = texts(1);
  for (std::int32_t k = 2; k <= flags.TagCount; ++k) {
    r.joined += tags(k) + texts(k);
    r.tags.push_back(tags(k));
  }
  return r;
}

// The elements as names and lengths, from the arrays or from a receiver.
struct Bounds {
  std::vector<std::string> names;
  std::vector<std::size_t> lengths;  // text 1, then tag and text of each element
  bool operator==(const Bounds&) const = default;
};

Bounds ArrayBounds(const std::string& page, std::int32_t cap, velto::HtmlSplitFlags& flags) {
  using namespace velto;
  HtmlSplitOpts opts;
  opts.TextArrOn = kTrue;
  opts.TagArrOn = kTrue;
  opts.ArrCap = cap;
  VbArray<std::string> chunks(1, 1), texts, names, tags;
  chunks(1) = page;
  HTML_SplitArrays(chunks, 1, opts, flags, texts, names, tags);
  Bounds b;
  b.lengths.push_back(texts(1).size());
  for (std::int32_t k = 2; k <= flags.TagCount; ++k) {
    b.names.push_back(names(k));
    b.lengths.push_back(tags(k).size());
    b.lengths.push_back(texts(k).size());
  }
  return b;
}

struct BoundsSink final : velto::HtmlElementSink {
  Bounds b{{}, {0}};
  void Text(std::size_t length) override { b.lengths.back() += length; }
  void Tag(std::string_view name, std::size_t length) override {
    b.names.emplace_back(name);
    b.lengths.push_back(length);
    b.lengths.push_back(0);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte chooses the chunk length (1 to 256 bytes) and the streams.
  const std::size_t step = static_cast<std::size_t>(data[0]) + 1;
  const bool streams_on = (data[0] & 1) != 0;
  const std::string page(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::size_t> cuts;
  for (std::size_t at = step; at < page.size() && cuts.size() < 30000; at += step) cuts.push_back(at);
  const Result whole = Run(page, {}, streams_on);
  if (whole.joined != page) std::abort();
  const Result chunked = Run(page, cuts, streams_on);
  if (chunked.joined != page || chunked.tags != whole.tags) std::abort();
  // A cap from none to beyond the page, chosen by the last byte.
  const std::int32_t cap = static_cast<std::int32_t>(page.size() * data[size - 1] / 128);
  velto::HtmlSplitFlags array_flags, sink_flags;
  const Bounds arrays = ArrayBounds(page, cap, array_flags);
  BoundsSink sink;
  velto::HtmlSplitOpts opts;
  opts.TextArrOn = velto::kTrue;
  opts.TagArrOn = velto::kTrue;
  opts.ArrCap = cap;
  velto::HTML_SplitInto(page, opts, sink_flags, sink);
  if (!(sink.b == arrays) || sink_flags.TagCount != array_flags.TagCount ||
      sink_flags.TagArrLive != array_flags.TagArrLive || sink_flags.TextArrLive != array_flags.TextArrLive) {
    std::abort();
  }
  return 0;
}
