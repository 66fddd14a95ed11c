// Rewrites one long split value over and over: argv = prefix folder, INI
// file (Windows path), number of rewrites. Values alternate between a long
// and a shorter one made of one repeated letter each, so a reader can tell a
// whole value from a mix.
#include <cstdlib>
#include <string>

#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "runtime/paths.h"

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  velto::runtime::SetPrefix(argv[1]);
  velto::TXT_InitConsts();
  const std::string file = argv[2];
  const int rounds = std::atoi(argv[3]);
  for (int i = 0; i < rounds; ++i) {
    const char letter = static_cast<char>('a' + i % 26);
    const std::size_t len = i % 2 == 0 ? 200000 : 130000;
    velto::INI_PutV("Queue", "long", std::string(len, letter), file);
  }
  return 0;
}
