// One of several processes writing the same INI file at once.
// Arguments: prefix folder, INI path, writer number, writer count, key count.
// Phase one writes the first four fifths of this writer's keys; after a
// barrier, phase two writes the rest and deletes the next writer's phase-one
// keys whose number leaves 1 when divided by 5. Ten times along the way it
// raises the shared counter [Count] n under a held lock.
// Exit codes: 0 fine, 2 barrier timed out, 3 a key read back wrong, 4 a
// write failed, 5 bad arguments.
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/profile.h"
#include "runtime/paths.h"

namespace vp = velto::platform;

namespace {

std::string Section(int w, int j) { return j % 3 == 0 ? "Shared" + std::to_string(j % 4) : "W" + std::to_string(w); }
std::string Key(int w, int j) { return "w" + std::to_string(w) + "k" + std::to_string(j); }
std::string Value(int w, int j) { return "v" + std::to_string(w) + "." + std::to_string(j); }

bool Write(const std::string& ini, const std::string& s, const std::string& k, vp::ProfileText v) {
  return vp::WritePrivateProfileStringA(s, k, v, ini) != 0;
}

bool RaiseCounter(const std::string& ini) {
  vp::ProfileLock lock(ini);
  if (!lock.held()) return false;
  int n = std::atoi(vp::ProfileGet("Count", "n", ini).value_or("0").c_str());
  return Write(ini, "Count", "n", std::to_string(n + 1));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) return 5;
  velto::runtime::SetPrefix(argv[1]);
  const std::string ini = argv[2];
  const int w = std::atoi(argv[3]);
  const int writers = std::atoi(argv[4]);
  const int keys = std::atoi(argv[5]);
  const int phase_one = keys * 4 / 5;

  for (int j = 0; j < phase_one; ++j) {
    if (!Write(ini, Section(w, j), Key(w, j), Value(w, j))) return 4;
    if (j % (keys / 10) == 0 && !RaiseCounter(ini)) return 4;
  }

  if (!Write(ini, "Ready", "w" + std::to_string(w), "1")) return 4;
  for (int waited = 0; vp::ProfileKeyNames("Ready", ini).size() < static_cast<std::size_t>(writers); ++waited) {
    if (waited > 6000) return 2;
    usleep(5000);
  }

  const int next = (w + 1) % writers;
  std::vector<int> to_delete;
  for (int j = 1; j < phase_one; j += 5) to_delete.push_back(j);
  for (int j = phase_one; j < keys || !to_delete.empty(); ++j) {
    if (j < keys) {
      if (!Write(ini, Section(w, j), Key(w, j), Value(w, j))) return 4;
      if (j % (keys / 10) == 0 && !RaiseCounter(ini)) return 4;
    }
    if (!to_delete.empty()) {
      int d = to_delete.back();
      to_delete.pop_back();
      if (!Write(ini, Section(next, d), Key(next, d), std::nullopt)) return 4;
    }
  }

  // What this writer wrote and nobody deletes must be there now (one
  // snapshot of the file, read from disk under the folder's lock as every
  // reader reads it: a write that grows the file is made in place).
  vp::ProfileForget(ini);
  auto doc = vp::ProfileDocument(ini);
  for (int j = 0; j < keys; ++j) {
    if (j < phase_one && j % 5 == 1) continue;
    if (doc->Find(Section(w, j), Key(w, j)) != Value(w, j)) return 3;
  }
  return 0;
}
