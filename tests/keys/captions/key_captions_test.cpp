// Every caption that names a key ("[F7]", "[Ctrl+Shift+&Y]") against the
// shipped keydef.ini: the set window's menu items (the set window's screen;
// where the key is one of the set window's standard keys, which the dialogs
// keep for their lists, the browser's screen), the toolbar's menu items and
// the context-menu entries (the browser's screen) must each be bound to the
// key they name, and the keys help screen of that screen must show the key
// beside the item's caption. The sets dialog's "[F2]" button needs F2 kept
// by the dialogs, not run as a hot key.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>

#include "common/text/chunk.h"
#include "keys/keys_help.h"
#include "keys/keys_names.h"
#include "sets/menus/set_dialog.h"
#include "tests/sets/set_fixture.h"
#include "tests/support/shipped_param.h"
#include "toolbar/toolbar_frm.h"

namespace velto::testing {
namespace {

struct KeyOfCaption {
  std::int32_t code = -1;
  std::int32_t shift = 0;
};

// "Ctrl+Shift+&1" as key code and shift state; code -1 when the text names
// no key.
KeyOfCaption ParseKeyText(std::string text) {
  std::erase(text, '&');
  KeyOfCaption key;
  std::size_t at = 0;
  for (std::size_t plus; (plus = text.find('+', at)) != std::string::npos; at = plus + 1) {
    const std::string modifier = text.substr(at, plus - at);
    if (modifier == "Shift") {
      key.shift |= 1;
    } else if (modifier == "Ctrl") {
      key.shift |= 2;
    } else if (modifier == "Alt") {
      key.shift |= 4;
    } else {
      return {};
    }
  }
  for (std::int32_t code = 33; code <= 123; ++code) {
    if (KEYS_KeyName(code) == text.substr(at)) key.code = code;
  }
  return key;
}

// The keys a caption names, one per bracketed key text.
std::vector<KeyOfCaption> KeysNamed(const std::string& caption) {
  std::vector<KeyOfCaption> keys;
  static const std::regex bracket(R"(\[([^\]]+)\])");
  for (std::sregex_iterator it(caption.begin(), caption.end(), bracket), end; it != end; ++it) {
    const KeyOfCaption key = ParseKeyText((*it)[1]);
    if (key.code >= 0) keys.push_back(key);
  }
  return keys;
}

struct Captioned {
  std::string where;
  std::string code;
  std::string caption;
  std::int32_t screen;
};

// The context-menu entries of the extension's background script that send a
// page to a code, with the code each sends.
std::vector<Captioned> ContextEntries() {
  std::ifstream in(std::string(VELTO_SOURCE_DIR) + "/toolbar/extension/background.js");
  const std::string js((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::map<std::string, std::string> codes = {{"save", "EK"}, {"saveAs", "EG"}, {"grab", "EZ"}};
  std::vector<Captioned> out;
  static const std::regex entry(R"re(id: "(\w+)", title: "([^"]*)")re");
  for (std::sregex_iterator it(js.begin(), js.end(), entry), end; it != end; ++it) {
    auto code = codes.find((*it)[1]);
    if (code != codes.end()) out.push_back({"context entry " + (*it)[1].str(), code->second, (*it)[2], kKeysScreenBrowser});
  }
  return out;
}

std::vector<std::string> Columns(const std::string& row) {
  std::vector<std::string> cols;
  std::size_t at = 0;
  for (std::size_t tab; (tab = row.find('\t', at)) != std::string::npos; at = tab + 1) cols.push_back(row.substr(at, tab - at));
  cols.push_back(row.substr(at));
  return cols;
}

class KeyCaptionsTest : public SetWinTest {};

TEST_F(KeyCaptionsTest, EveryCaptionedKeyIsBoundAndShownWhereItsCaptionSaysIt) {
  prefix_.WriteFile(keydef_, ShippedParam("keydef.ini"));
  platform::ProfileClearCache();
  KEYS_BuildMap();
  auto win = NewWindow();

  std::vector<Captioned> captions;
  for (const MnuCodeDef& def : SET_MenuTable()) {
    captions.push_back({"set window menu " + std::string(def.code), std::string(def.code), std::string(def.caption),
                        kKeysScreenSet});
  }
  for (const TbMenuItem& item : TB_MenuItems()) {
    captions.push_back({"toolbar " + std::string(item.name), std::string(item.code), std::string(item.caption),
                        kKeysScreenBrowser});
  }
  // The " Menu " button's tool tip promises the menu on Ctrl+Q everywhere.
  for (std::int32_t screen : {kKeysScreenSet, kKeysScreenBrowser}) {
    captions.push_back({"the Menu button's tool tip", "RClick", "[Ctrl+Q]", screen});
  }
  const std::vector<Captioned> context = ContextEntries();
  EXPECT_EQ(context.size(), 3u);
  captions.insert(captions.end(), context.begin(), context.end());

  const std::vector<std::string> shift_names = KEYS_ShiftDescs();
  std::map<std::int32_t, std::vector<std::string>> help;
  for (std::int32_t screen : {kKeysScreenSet, kKeysScreenBrowser}) help[screen] = KEYS_HelpRows(*win, screen);
  std::size_t checked = 0;
  const std::vector<std::string> standard = KEYS_ReqdDefns();
  for (Captioned c : captions) {
    for (const KeyOfCaption& key : KeysNamed(c.caption)) {
      SCOPED_TRACE(c.where + ": " + c.caption);
      ++checked;
      // Bound there.
      const std::string& on_set = KEYS_State().KeyMap.At(key.code, kKeysScreenSet, key.shift);
      if (c.screen == kKeysScreenSet && KEYS_IsStdOnScreen(kKeysScreenSet, on_set, standard)) {
        c.screen = kKeysScreenBrowser;
      }
      EXPECT_EQ(CHUNK_Get(1, KEYS_State().KeyMap.At(key.code, c.screen, key.shift)), c.code);
      // Shown on the keys help screen: a row of that key with the code's
      // caption whose shift column names this combination.
      const std::string name = KEYS_KeyName(key.code);
      const std::string combination =
          key.shift == 0 ? name + " " : shift_names[static_cast<std::size_t>(key.shift)] + "+" + name + " ";
      const std::string caption = CHUNK_Get(1, KEYS_DescribeNoAmp(*win, c.code));
      bool shown = false;
      for (const std::string& row : help[c.screen]) {
        const std::vector<std::string> cols = Columns(row);
        if (cols.size() < 6 || cols[5] != std::to_string(key.code)) continue;
        shown = shown || (cols[2] == caption && (cols[3].find(combination) != std::string::npos ||
                                                 cols[3].starts_with("(all")));
      }
      EXPECT_TRUE(shown) << "help screen " << c.screen << " has no row for " << combination << "with " << caption;
    }
  }
  // The menus name keys 7 times, the toolbar 20 times, the context entries 3.
  EXPECT_EQ(checked, 32u);
  // The sets dialog's rename key is one the dialogs keep for their lists.
  const std::vector<KeyOfCaption> rename = KeysNamed(std::string(kSetsDlgButtons));
  ASSERT_EQ(rename.size(), 1u);
  EXPECT_EQ(rename[0].code, kSetsDlgRenameKey);
  std::int32_t shift = 0;
  std::string description, action;
  EXPECT_EQ(KEYS_FindKeyForAc("DblClick", kKeysScreenSet, shift, description, action), kSetsDlgRenameKey);
  // Show Next works from the browser, too.
  EXPECT_EQ(KEYS_State().KeyMap.At(119, kKeysScreenBrowser, 0), "-ShwNxt|True");
}

}  // namespace
}  // namespace velto::testing
