// How fast the file layer reads and searches files, against a plain peer on
// the same file in the same run: FN_FindInFile (64,000-byte blocks, one block
// held at a time) against reading the whole file with std::ifstream and
// std::string::find, and FO_ReadText against std::ifstream alone. The
// counter "bytes_per_second" gives the throughput; compare the pairs as a
// ratio, not as absolute times.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "common/files/fn.h"
#include "common/files/fo.h"
#include "runtime/paths.h"
#include "tests/support/temp_prefix.h"

namespace {

constexpr std::size_t kFileSize = 8 * 1000 * 1000;
const std::string kFile = "C:\\bench\\big.htm";

velto::testing::TempPrefix& Prefix() {
  static velto::testing::TempPrefix* prefix = [] {
    auto* p = new velto::testing::TempPrefix();
    std::string data(kFileSize, 'x');
    for (std::size_t i = 0; i < data.size(); i += 97) data[i] = '<';
    const std::string marks = "<!--START-->info<!--END";
    data.replace(data.size() - 40, marks.size(), marks);
    p->WriteFile(kFile, data);
    return p;
  }();
  return *prefix;
}

std::string Native() { return velto::runtime::ToNative(kFile); }

// The peer's read: the whole file in one call into a presized text.
std::string ReadWhole(const std::string& native) {
  std::ifstream in(native, std::ios::binary | std::ios::ate);
  std::string all(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(all.data(), static_cast<std::streamsize>(all.size()));
  return all;
}

void BM_FindInFile(benchmark::State& state) {
  Prefix();
  velto::FN_State().FN_FindTimeout = 2147483647;
  for (auto _ : state) {
    velto::FindInFileResult found;
    const auto ok = velto::FN_FindInFile({.file = kFile,
                                          .start_text = "<!--START-->",
                                          .end_text = "<!--END",
                                          .start_byte = 1,
                                          .case_flag = velto::kTrue,
                                          .show = velto::kFalse},
                                         found);
    if (!ok || found.text != "info") state.SkipWithError("not found");
    benchmark::DoNotOptimize(found.text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFileSize);
}
BENCHMARK(BM_FindInFile)->Unit(benchmark::kMillisecond);

void BM_PeerWholeFileFind(benchmark::State& state) {
  Prefix();
  const std::string native = Native();
  for (auto _ : state) {
    const std::string all = ReadWhole(native);
    const auto s = all.find("<!--START-->");
    const auto e = all.find("<!--END", s);
    std::string text = all.substr(s + 12, e - s - 12);
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFileSize);
}
BENCHMARK(BM_PeerWholeFileFind)->Unit(benchmark::kMillisecond);

void BM_ReadText(benchmark::State& state) {
  Prefix();
  for (auto _ : state) {
    std::string text, reason, details;
    velto::VbBool cut, past_end;
    std::int32_t to_read = 0;
    velto::FO_ReadText(kFile, 1, 0, velto::kFalse, text, cut, to_read, reason, past_end, details);
    if (text.size() != kFileSize) state.SkipWithError("short read");
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFileSize);
}
BENCHMARK(BM_ReadText)->Unit(benchmark::kMillisecond);

void BM_PeerReadWhole(benchmark::State& state) {
  Prefix();
  const std::string native = Native();
  for (auto _ : state) {
    std::string all = ReadWhole(native);
    benchmark::DoNotOptimize(all);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFileSize);
}
BENCHMARK(BM_PeerReadWhole)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
