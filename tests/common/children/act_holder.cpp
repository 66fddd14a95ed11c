// A background program in miniature for the start and close tests: takes its
// caption after a delay and ends on a close request, or ignores close
// requests when asked. Configured through the environment, since programs
// are started without arguments:
//   VELTO_PREFIX            the prefix (caption registry)
//   VELTO_ACT_CAPTION       the caption to take
//   VELTO_ACT_DELAY_MS      delay before the window appears (default 0)
//   VELTO_ACT_IGNORE_CLOSE  "1": close requests are ignored
//   VELTO_ACT_GIVE_UP_MS    ends by itself after this long (default 20000)
#include <cstdlib>
#include <string>

#include "platform/loop.h"
#include "platform/process.h"
#include "platform/window.h"

using namespace velto::platform;

namespace {

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::atoi(v) : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  InitApp(argc, argv);
  const char* caption_env = std::getenv("VELTO_ACT_CAPTION");
  if (caption_env == nullptr) return 2;
  const std::string caption = caption_env;
  const bool ignore_close = EnvInt("VELTO_ACT_IGNORE_CLOSE", 0) == 1;
  return RunProgram([&] {
    static LoopTimer appear;
    appear.SetOnTick([&] {
      appear.SetEnabled(false);
      Hwnd h = CreateWindow("ActHolder", caption, [ignore_close](Hwnd hwnd, std::uint32_t msg, WParam, LParam) -> LResult {
        if (msg == WM_CLOSE && !ignore_close) {
          DestroyWindow(hwnd);
          QuitLoop(0);
        }
        return 0;
      });
      if (h == 0) EndProgram(3);
    });
    appear.SetInterval(EnvInt("VELTO_ACT_DELAY_MS", 0) > 0 ? EnvInt("VELTO_ACT_DELAY_MS", 0) : 1);
    appear.SetEnabled(true);
    static LoopTimer give_up([] { EndProgram(4); });
    give_up.SetInterval(EnvInt("VELTO_ACT_GIVE_UP_MS", 20000));
    give_up.SetEnabled(true);
  });
}
