// Appends numbered entries to one channel of a queue at full speed for a
// while (and at least kMinEntries of them, so that a slow, loaded machine
// still interleaves both writers with the reader), then an end marker. Exits 3 when an append got a number other than
// the next one of its channel (a number used twice, or MaxNo gone back).
// Arguments: prefix folder, queue path, channel, seconds.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "channel/queue.h"
#include "common/text/txt.h"
#include "runtime/clock.h"
#include "runtime/paths.h"

int main(int argc, char** argv) {
  using namespace velto;
  if (argc != 5) return 2;
  runtime::SetPrefix(argv[1]);
  TXT_InitConsts();
  const std::string queue = argv[2];
  const int ch = std::atoi(argv[3]);
  const double seconds = std::atof(argv[4]);
  const double end = runtime::MonoSeconds() + seconds;
  constexpr int kMinEntries = 30;
  int k = 0;
  while (k < kMinEntries || runtime::MonoSeconds() < end) {
    ++k;
    const std::int32_t n = Q_Append(queue, "W" + std::to_string(ch) + "|" + std::to_string(k), ch, kQSideFileSize);
    if (n != k) {
      std::fprintf(stderr, "channel %d: append %d got number %d\n", ch, k, n);
      return 3;
    }
  }
  ++k;
  if (Q_Append(queue, "W" + std::to_string(ch) + "|END", ch, kQSideFileSize) != k) return 3;
  return 0;
}
