// The owned keys the browser keeps for itself, bound to the extension's
// spare commands in the profile's settings: which keys a command can take,
// what the settings keep and replace, the slots running out, and the spare
// commands the extension's manifest declares.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "web/json.h"
#include "web/key_commands.h"

namespace velto::web {
namespace {

JsonValue Parse(const std::string& text) {
  JsonValue v;
  std::string reason;
  EXPECT_TRUE(JsonParse(text, v, reason)) << reason;
  return v;
}

TEST(KeyCommandsTest, ShortcutsOfTheKeysACommandCanTake) {
  const std::pair<const char*, const char*> cases[] = {
      {"78:3", "Ctrl+Shift+N"},  // new private window
      {"84:2", "Ctrl+T"},        // new tab
      {"87:2", "Ctrl+W"},        // close tab
      {"78:5", "Alt+Shift+N"},   {"57:4", "Alt+9"},       {"188:2", "Ctrl+Comma"}, {"190:6", ""},
      {"40:4", "Alt+Down"},      {"34:3", "Ctrl+Shift+PageDown"},
      {"118:0", ""},   // F7 alone: the page guard's
      {"118:2", ""},   // no command takes a function key
      {"78:6", ""},    // Ctrl+Alt is AltGr
      {"78:1", ""},    // Shift alone
      {"78:0", ""},    {"78:8", ""}, {"9:2", ""}, {"bad", ""}, {"78:3\");x(", ""},
  };
  for (const auto& [key, shortcut] : cases) EXPECT_EQ(KeyCommandShortcut(key), shortcut) << key;
  EXPECT_EQ(KeyCommandName(0), "velto-key-01");
  EXPECT_EQ(KeyCommandName(kKeyCommandSlots - 1), "velto-key-48");
}

TEST(KeyCommandsTest, SettingsKeepOtherExtensionsAndReplaceOurs) {
  std::string prefs =
      R"({"browser":{"window_placement":{"left":10}},"extensions":{"settings":{"abc":{"x":1}},"commands":{)"
      R"("linux:Ctrl+Shift+Y":{"command_name":"open","extension":"other","global":false},)"
      R"("linux:Ctrl+Q":{"command_name":"velto-key-01","extension":"ours","global":false}}}})";
  std::size_t left_out = 9;
  std::string reason;
  // F7 has no shortcut; Ctrl+Shift+Y is the other extension's and stays so.
  ASSERT_TRUE(KeyCommandsIntoPrefs(prefs, {"118:0", "78:3", "89:3", "84:2"}, "ours", left_out, reason)) << reason;
  EXPECT_EQ(left_out, 0u);
  const JsonValue v = Parse(prefs);
  EXPECT_EQ(v.Get("browser").Get("window_placement").Get("left").AsNumber(), 10);
  EXPECT_EQ(v.Get("extensions").Get("settings").Get("abc").Get("x").AsNumber(), 1);
  const JsonValue& commands = v.Get("extensions").Get("commands");
  ASSERT_EQ(commands.Members().size(), 3u) << prefs;
  EXPECT_EQ(commands.Get("linux:Ctrl+Shift+Y").Get("extension").AsString(), "other");
  EXPECT_FALSE(commands.Has("linux:Ctrl+Q")) << "a key no longer owned goes back to the browser";
  EXPECT_EQ(commands.Get("linux:Ctrl+Shift+N").Get("command_name").AsString(), "velto-key-01");
  EXPECT_EQ(commands.Get("linux:Ctrl+Shift+N").Get("extension").AsString(), "ours");
  EXPECT_FALSE(commands.Get("linux:Ctrl+Shift+N").Get("global").AsBool(true));
  EXPECT_EQ(commands.Get("linux:Ctrl+T").Get("command_name").AsString(), "velto-key-02");

  // The same keys again leave the text as it is.
  const std::string once = prefs;
  ASSERT_TRUE(KeyCommandsIntoPrefs(prefs, {"118:0", "78:3", "89:3", "84:2"}, "ours", left_out, reason));
  EXPECT_EQ(prefs, once);
}

TEST(KeyCommandsTest, NoSettingsYetBrokenSettingsAndTooManyKeys) {
  // A profile never started: the settings are made.
  std::string prefs;
  std::size_t left_out = 0;
  std::string reason;
  ASSERT_TRUE(KeyCommandsIntoPrefs(prefs, {"78:3"}, "ours", left_out, reason));
  EXPECT_EQ(Parse(prefs).Get("extensions").Get("commands").Get("linux:Ctrl+Shift+N").Get("command_name").AsString(),
            "velto-key-01");
  // Settings that are no object are left alone.
  for (const std::string bad : {"{\"extensions\":", "[1,2]"}) {
    prefs = bad;
    reason.clear();
    EXPECT_FALSE(KeyCommandsIntoPrefs(prefs, {"78:3"}, "ours", left_out, reason));
    EXPECT_EQ(prefs, bad);
    EXPECT_FALSE(reason.empty());
  }
  // Beyond the spare commands, keys are counted as left out.
  std::vector<std::string> keys;
  for (int vk = 'A'; vk <= 'Z'; ++vk) {
    for (int shift : {2, 3, 4}) keys.push_back(std::to_string(vk) + ":" + std::to_string(shift));
  }
  prefs.clear();
  ASSERT_TRUE(KeyCommandsIntoPrefs(prefs, keys, "ours", left_out, reason));
  EXPECT_EQ(left_out, keys.size() - kKeyCommandSlots);
  EXPECT_EQ(Parse(prefs).Get("extensions").Get("commands").Members().size(), kKeyCommandSlots);
}

TEST(KeyCommandsTest, TheExtensionDeclaresEverySpareCommandWithoutAKey) {
  std::ifstream in(std::string(VELTO_SOURCE_DIR) + "/toolbar/extension/manifest.json", std::ios::binary);
  const JsonValue manifest = Parse(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  const JsonValue& commands = manifest.Get("commands");
  ASSERT_EQ(commands.Members().size(), kKeyCommandSlots);
  for (std::size_t slot = 0; slot < kKeyCommandSlots; ++slot) {
    const JsonValue& c = commands.Get(KeyCommandName(slot));
    ASSERT_TRUE(c.IsObject()) << KeyCommandName(slot);
    EXPECT_FALSE(c.Has("suggested_key")) << KeyCommandName(slot);
  }
}

}  // namespace
}  // namespace velto::web
