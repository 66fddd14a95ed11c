#include "web/key_commands.h"

#include <cstdio>
#include <cstdlib>

#include "platform/forms/input_codes.h"
#include "web/json.h"
#include "web/key_guard.h"

namespace velto::web {

namespace {

// The browser's name of a key a command may take; empty for any other.
std::string KeyName(int vk) {
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return std::string(1, static_cast<char>(vk));
  switch (vk) {
    case 188: return "Comma";
    case 190: return "Period";
    case 36: return "Home";
    case 35: return "End";
    case 33: return "PageUp";
    case 34: return "PageDown";
    case 45: return "Insert";
    case 46: return "Delete";
    case 37: return "Left";
    case 38: return "Up";
    case 39: return "Right";
    case 40: return "Down";
    default: return {};
  }
}

}  // namespace

std::string KeyCommandName(std::size_t slot) {
  char name[24];
  std::snprintf(name, sizeof name, "velto-key-%02zu", slot + 1);
  return name;
}

std::string KeyCommandShortcut(const std::string& key) {
  if (!KeyGuardKeyValid(key)) return {};
  const std::size_t colon = key.find(':');
  const int vk = std::atoi(key.substr(0, colon).c_str());
  const int shift = std::atoi(key.substr(colon + 1).c_str());
  // Ctrl or Alt, not both (the browser refuses Ctrl+Alt, which is AltGr on
  // many keyboards), and nothing beyond the three modifiers.
  const bool ctrl = (shift & platform::vbCtrlMask) != 0, alt = (shift & platform::vbAltMask) != 0;
  if (shift > (platform::vbShiftMask | platform::vbCtrlMask | platform::vbAltMask) || ctrl == alt) return {};
  const std::string name = KeyName(vk);
  if (name.empty()) return {};
  return std::string(ctrl ? "Ctrl+" : "Alt+") + ((shift & platform::vbShiftMask) != 0 ? "Shift+" : "") + name;
}

bool KeyCommandsIntoPrefs(std::string& prefs_INOUT, const std::vector<std::string>& keys,
                          const std::string& extension_id, std::size_t& left_out_OUT, std::string& reason_OUT) {
  left_out_OUT = 0;
  // 1. The settings as they stand; none yet is an empty object.
  JsonValue prefs = JsonValue::MakeObject();
  if (!prefs_INOUT.empty()) {
    std::string why;
    if (!JsonParse(prefs_INOUT, prefs, why) || !prefs.IsObject()) {
      reason_OUT = "the browser profile's settings cannot be read (" + (why.empty() ? "not an object" : why) + ")";
      return false;
    }
  }
  JsonValue extensions = prefs.Get("extensions");
  if (!extensions.IsObject()) extensions = JsonValue::MakeObject();
  // 2. Every shortcut of another extension stays; this extension's go.
  JsonValue commands = JsonValue::MakeObject();
  const JsonValue& old = extensions.Get("commands");
  if (old.IsObject()) {
    for (const auto& [shortcut, binding] : old.Members()) {
      if (binding.Get("extension").AsString() != extension_id) commands.Set(shortcut, binding);
    }
  }
  // 3. Each owned key with a shortcut takes the next spare command, unless
  // another extension holds that shortcut.
  std::size_t slot = 0;
  for (const std::string& key : keys) {
    const std::string shortcut = KeyCommandShortcut(key);
    if (shortcut.empty()) continue;
    const std::string name = "linux:" + shortcut;
    if (commands.Has(name)) continue;
    if (slot == kKeyCommandSlots) {
      ++left_out_OUT;
      continue;
    }
    JsonValue binding = JsonValue::MakeObject();
    binding.Set("command_name", JsonValue::Str(KeyCommandName(slot++)));
    binding.Set("extension", JsonValue::Str(extension_id));
    binding.Set("global", JsonValue::Boolean(false));
    commands.Set(name, std::move(binding));
  }
  // 4. Unchanged bindings leave the text as it was, byte for byte.
  if (old.IsObject() && JsonWrite(old) == JsonWrite(commands)) return true;
  extensions.Set("commands", std::move(commands));
  prefs.Set("extensions", std::move(extensions));
  prefs_INOUT = JsonWrite(prefs);
  return true;
}

}  // namespace velto::web
