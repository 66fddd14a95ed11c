// Reads a queue as the programs do (read, erase, mark finished) until it has
// seen the end marker of the given number of writers, and writes one line per
// entry ("<channel> <number> <text>") to the output file. Between reads it
// checks that no channel's MaxNo ever goes back ("BACK" line).
// Arguments: prefix folder, queue path, writers, output file (native),
// time limit in seconds. Exits 4 on the time limit.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "channel/queue.h"
#include "common/text/chunk.h"
#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "runtime/clock.h"
#include "runtime/paths.h"

int main(int argc, char** argv) {
  using namespace velto;
  if (argc != 6) return 2;
  runtime::SetPrefix(argv[1]);
  TXT_InitConsts();
  const std::string queue = argv[2];
  const int writers = std::atoi(argv[3]);
  std::ofstream out(argv[4]);
  const double limit = runtime::MonoSeconds() + std::atof(argv[5]);

  QueueReader reader;
  Q_LoadReader(reader, queue);
  std::vector<long> last_max(16, 0);
  int ends = 0;
  while (ends < writers) {
    if (runtime::MonoSeconds() > limit) return 4;
    QueueReadOptions plain;
    plain.handle_ctl = false;
    const QueueEntry e = Q_ReadNext(queue, reader.NextToRead, kQSideFileSize, plain);
    if (e.found) {
      const std::string& text = e.text;
      const std::int32_t ch = e.ch, n = e.n;
      out << ch << ' ' << n << ' ' << text << '\n';
      Q_EraseEntry(queue, n, ch, kQSideFileSize);
      Q_PutNextNo(reader, ch, n, queue);
      if (text.size() > 4 && text.compare(text.size() - 4, 4, "|END") == 0) ++ends;
      continue;
    }
    const std::string max_no = INI_GetV("Main", "MaxNo", queue, INI_MissingMode::kEmpty);
    for (std::size_t c = 1; c < last_max.size(); ++c) {
      const long v = static_cast<long>(TXT_Val(CHUNK_Get(static_cast<std::int32_t>(c), max_no)));
      if (v < last_max[c]) out << "BACK " << c << ' ' << last_max[c] << ' ' << v << '\n';
      if (v > last_max[c]) last_max[c] = v;
    }
  }
  return 0;
}
