// velto-ietoolbar: the native messaging host of Velto's browser toolbar. The
// browser starts it when the toolbar extension connects and ends its input
// when the extension disconnects; in between it reads one framed JSON message
// at a time from standard input and answers on standard output. Diagnostics
// go to standard error, which the browser keeps.
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/ui/err_handler.h"
#include "common/core/program_info.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "platform/process.h"
#include "runtime/paths.h"
#include "toolbar/buttons.h"
#include "toolbar/native_host.h"
#include "toolbar/tb_log.h"
#include "runtime/dev_log.h"

namespace {

// The exit code of a start without a data folder, as Velto's own.
constexpr int kExitNoDataFolder = 2;

bool WriteAll(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(1, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto code = velto::PI_AnswerInfoArgs(
          argc, argv, "velto-ietoolbar",
          "velto-ietoolbar: the native messaging host of Velto's browser toolbar. The browser\n"
          "starts it for the toolbar extension; it reads framed JSON messages (a 4-byte length,\n"
          "then the text) on standard input and starts Velto with \"/FromIEContext/<code>\".\n"
          "\n" +
              std::string(velto::kPI_InfoOptions) +
              "\n"
              "Environment:\n"
              "  VELTO_PREFIX  the folder that stands for drive C: (default: ~/.velto)\n")) {
    return *code;
  }
  velto::platform::InitApp(argc, argv);
  velto::ERR_InstallHooks();
  velto::ERR_State().Err_Silent = true;
  velto::INI_State().IniHideMsgs = true;
  // Without its data folder the host can do nothing: one line on standard
  // error says why (the browser keeps it), and the host ends, which the
  // extension sees as its connection closing.
  velto::TXT_InitConsts();
  if (const std::string problem = velto::PAFN_DataDirProblem(); !problem.empty()) {
    velto::runtime::DEV_Log(velto::runtime::DevLevel::kError, "no data folder. " + problem + ". The prefix is " +
                                                                  velto::runtime::Prefix() +
                                                                  " (VELTO_PREFIX). Run scripts/install, or correct that entry.");
    return kExitNoDataFolder;
  }
  velto::TB_Main();

  velto::NativeHost host([](const std::string& json) {
    if (!WriteAll(velto::NativeFrame(json))) velto::TB_Log("cannot write to the browser");
  });
  host.Connect();
  velto::NativeFrameReader reader;
  std::vector<velto::NativeFrameReader::Event> events;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(0, buffer, sizeof buffer);
    if (n <= 0) break;  // the extension disconnected
    events.clear();
    reader.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), events);
    for (const auto& e : events) {
      if (!e.ok) {
        velto::TB_Log("message refused: " + e.text);
        continue;
      }
      host.HandleMessage(e.text);
    }
  }
  host.Disconnect();
  return 0;
}
