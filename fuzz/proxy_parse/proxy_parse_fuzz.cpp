// Reads arbitrary proxy settings from the environment: the input is the
// http_proxy value, then after a NUL byte the no_proxy value. No crash, and
// a proxy that is taken as usable always has a plain host (a name, an IPv4
// address or the inside of an IPv6 bracket) out of the input and a port from
// 1 to 65535.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "options/opt_proxy.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string proxy = input.substr(0, nul);
  const std::optional<std::string> no_proxy =
      nul == std::string::npos ? std::nullopt : std::optional<std::string>(input.substr(nul + 1));
  velto::OPT_EnvReader() = [&](const std::string& name) -> std::optional<std::string> {
    if (name == "http_proxy") return proxy;
    if (name == "no_proxy") return no_proxy;
    return std::nullopt;
  };
  const velto::OptSysProxy p = velto::OPT_SystemProxy();
  std::string address, port;
  const bool usable = velto::OPT_ParseProxy(proxy, address, port);
  if (usable != p.usable) std::abort();
  if (!usable) {
    if (!p.address.empty() || !p.port.empty()) std::abort();
    return 0;
  }
  if (address != p.address || port != p.port) std::abort();
  if (address.empty() || proxy.find(address) == std::string::npos) std::abort();
  for (const char c : address) {
    if (c == '@' || c == '/' || c == ' ' || c == '[' || c == ']' || c == '=' || c == ';') std::abort();
  }
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) std::abort();
  const long n = std::strtol(port.c_str(), nullptr, 10);
  if (n < 1 || n > 65535) std::abort();
  // A switched-off proxy is never enabled.
  if (no_proxy && *no_proxy == "*" && p.enabled) std::abort();
  return 0;
}
