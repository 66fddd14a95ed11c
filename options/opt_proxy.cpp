#include "options/opt_proxy.h"

#include <cctype>
#include <cstdlib>
#include <memory>
#include <vector>

#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "dialogs/mb_wrappers.h"
#include "options/opt_files.h"
#include "runtime/text.h"
#include "runtime/variant.h"

namespace velto {

namespace {

constexpr const char* kScratchSection = "TmpVals";
constexpr const char* kScratchAddress = "31";
constexpr const char* kScratchPort = "32";
constexpr std::int32_t kButtonOK = 1;
constexpr std::int32_t kButtonCancel = 2;
constexpr std::int32_t kButtonCopy = 3;
constexpr long kMaxPort = 65535;

bool IsHostChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.' || c == '_';
}
bool IsV6Char(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.'; }

bool ValidPort(std::string_view port) {
  if (port.empty() || port.size() > 5) return false;
  for (char c : port) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) return false;
  }
  const long n = std::strtol(std::string(port).c_str(), nullptr, 10);
  return n >= 1 && n <= kMaxPort;
}

// One proxy of the form [scheme://][user@]host[:port][/path].
bool ParseOne(std::string_view text, std::string& address_OUT, std::string& port_OUT) {
  std::string_view rest = text;
  // 1. A scheme: an http one gives the URL's default port when none is written.
  std::string default_port;
  if (const auto p = rest.find("://"); p != std::string_view::npos) {
    if (runtime::LowerAscii(rest.substr(0, p)) == "http") default_port = "80";
    rest.remove_prefix(p + 3);
  }
  // 2. The path, then the user part (a login is never carried over).
  if (const auto p = rest.find('/'); p != std::string_view::npos) rest = rest.substr(0, p);
  if (const auto p = rest.rfind('@'); p != std::string_view::npos) rest.remove_prefix(p + 1);
  // 3. Host and port; an IPv6 address is written in brackets.
  std::string_view host;
  std::string_view port;
  if (!rest.empty() && rest.front() == '[') {
    const auto close = rest.find(']');
    if (close == std::string_view::npos) return false;
    host = rest.substr(1, close - 1);
    const std::string_view after = rest.substr(close + 1);
    if (!after.empty() && after.front() != ':') return false;
    if (!after.empty()) port = after.substr(1);
    if (host.empty() || host.find(':') == std::string_view::npos) return false;
    for (char c : host) {
      if (!IsV6Char(c)) return false;
    }
  } else {
    const auto colon = rest.find(':');
    host = rest.substr(0, colon);
    if (colon != std::string_view::npos) port = rest.substr(colon + 1);
    if (host.empty()) return false;
    for (char c : host) {
      if (!IsHostChar(c)) return false;
    }
  }
  std::string port_text = port.empty() ? default_port : std::string(port);
  if (!ValidPort(port_text)) return false;
  address_OUT = std::string(host);
  port_OUT = port_text;
  return true;
}

std::string EnvValue(const char* lower, const char* upper) {
  for (const char* name : {lower, upper}) {
    const auto v = OPT_EnvReader()(name);
    if (v && !runtime::Trim(*v).empty()) return runtime::Trim(*v);
  }
  return {};
}

void ToScratch(const std::string& address, const std::string& port) {
  INI_PutV(kScratchSection, kScratchAddress, address, OPT_ScreensIni());
  INI_PutV(kScratchSection, kScratchPort, port, OPT_ScreensIni());
}

// 5. The scratch values become the page fetcher's proxy.
void FromScratch() {
  OPT_CopyEntry(kScratchSection, kScratchAddress, OPT_ScreensIni(), "Main", "ProxyAddress", OPT_ReqQueue());
  OPT_CopyEntry(kScratchSection, kScratchPort, OPT_ScreensIni(), "Main", "ProxyPort", OPT_ReqQueue());
}

}  // namespace

OptEnvReader& OPT_EnvReader() {
  static OptEnvReader reader = [](const std::string& name) -> std::optional<std::string> {
    const char* v = std::getenv(name.c_str());
    if (v == nullptr) return std::nullopt;
    return std::string(v);
  };
  return reader;
}

bool OPT_ParseProxy(std::string_view text, std::string& address_OUT, std::string& port_OUT) {
  const std::string trimmed = runtime::Trim(text);
  if (trimmed.empty()) return false;
  if (trimmed.find('=') == std::string::npos) return ParseOne(trimmed, address_OUT, port_OUT);
  // A per-protocol list: the http entry, else the first entry that parses.
  std::vector<std::string> values;
  std::string http_value;
  std::size_t start = 0;
  while (start <= trimmed.size()) {
    std::size_t end = trimmed.find(';', start);
    if (end == std::string::npos) end = trimmed.size();
    const std::string item = runtime::Trim(std::string_view(trimmed).substr(start, end - start));
    if (const auto eq = item.find('='); eq != std::string::npos) {
      const std::string proto = runtime::LowerAscii(runtime::Trim(item.substr(0, eq)));
      const std::string value = runtime::Trim(item.substr(eq + 1));
      if (proto == "http" && http_value.empty()) http_value = value;
      values.push_back(value);
    }
    start = end + 1;
  }
  if (!http_value.empty()) return ParseOne(http_value, address_OUT, port_OUT);
  for (const std::string& v : values) {
    if (ParseOne(v, address_OUT, port_OUT)) return true;
  }
  return false;
}

OptSysProxy OPT_SystemProxy() {
  OptSysProxy p;
  p.text = EnvValue("http_proxy", "HTTP_PROXY");
  const std::string no_proxy = EnvValue("no_proxy", "NO_PROXY");
  p.enabled = !p.text.empty() && no_proxy != "*";
  p.usable = OPT_ParseProxy(p.text, p.address, p.port);
  if (!p.usable) {
    p.address.clear();
    p.port.clear();
  }
  return p;
}

void OPT_ProxyDlg(std::int16_t silent) {
  // 1. The system's proxy and, when it is off, the warning line.
  const OptSysProxy sys = OPT_SystemProxy();
  const std::string warning =
      sys.enabled ? std::string()
                  : "** NB \"Use a proxy server\" is *NOT* checked in Windows Internet Options **" + gCR();
  // 2. Silent: taken over only when it is switched on and holds a usable proxy.
  if (silent != 0) {
    if (!sys.enabled || !sys.usable) return;
    ToScratch(sys.address, sys.port);
    FromScratch();
    return;
  }
  // 3. The current settings into the scratch entries the dialog edits.
  OPT_CopyEntry("Main", "ProxyAddress", OPT_ReqQueue(), kScratchSection, kScratchAddress, OPT_ScreensIni());
  OPT_CopyEntry("Main", "ProxyPort", OPT_ReqQueue(), kScratchSection, kScratchPort, OPT_ScreensIni());
  // 4. The dialog until OK or Cancel.
  const std::string msg = "Enter Proxy Settings and press OK to save them." + gCR() +
                          "Clear address if no proxy is used." + gCR() + gCR() + "Windows Internet Options are:" +
                          gCR() + "../Address: " + sys.address + gCR() + "../Port: " + sys.port + gCR() + warning;
  for (;;) {
    std::string notice, val_file = OPT_ScreensIni(), val_section, details;
    std::int32_t validate = -1;
    std::shared_ptr<Msgbxform> dialog;
    const std::int32_t r = MB_DialogValidated(
        msg, runtime::Variant(std::string("&OK|&Cancel|Cop&y Windows Internet Options")),
        runtime::Variant(std::string("DfltButton=1|Esc=2|")), "- Proxy Options", "Main", "POpt", OPT_ScreensIni(),
        notice, val_file, val_section, validate, details, dialog);
    if (r == kButtonOK) break;
    if (r == kButtonCancel) return;
    // The system's values into the fields; a proxy that cannot be used leaves them.
    if (r == kButtonCopy && sys.usable) ToScratch(sys.address, sys.port);
  }
  FromScratch();
}

}  // namespace velto
