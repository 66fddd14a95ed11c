// The proxy options: the page fetcher's proxy in [Main] "ProxyAddress" and
// "ProxyPort" of the request queue, edited in a dialog, and the system's
// proxy taken over from the environment (http_proxy, then HTTP_PROXY; a
// no_proxy or NO_PROXY of "*" switches it off).
//
// Contract:
// - The dialog edits scratch copies in screens.ini [TmpVals] "31" and "32",
//   bound by the options definition [Main] "POpt" of screens.ini; only OK
//   copies them to the request queue. Cancel and Esc change nothing there.
// - A proxy setting missing before the dialog stays missing unless the user
//   typed a value: the missing-entry marker is never copied.
// - The system value is read in every usual form: "host:port",
//   "http://user:secret@host:port/" (the user part is dropped, never
//   stored), "[::1]:3128", and the per-protocol list
//   "http=host:port;https=host:port" (the http entry, else the first). A
//   value without a usable host and port is not taken over.
// - The silent take-over (Silent not 0) copies the system proxy only when it
//   is switched on and usable; otherwise nothing is written.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velto {

struct OptSysProxy {
  std::string text;      // the value as found
  bool enabled = false;  // set and not switched off
  bool usable = false;   // parsed into address and port
  std::string address;
  std::string port;
};

// Reads one environment value; nullopt when it is not set. Tests replace it.
using OptEnvReader = std::function<std::optional<std::string>(const std::string& name)>;
OptEnvReader& OPT_EnvReader();

// True with the address and port of a proxy value in any form above.
bool OPT_ParseProxy(std::string_view text, std::string& address_OUT, std::string& port_OUT);
OptSysProxy OPT_SystemProxy();

void OPT_ProxyDlg(std::int16_t silent);

}  // namespace velto
