// The key map built from keydef.ini, the key vocabulary, and the writer and
// deleter of key definitions.
#include "tests/keys/keys_fixture.h"
#include "tests/support/shipped_param.h"


#include "dialogs/mb_keys.h"
#include "keys/kdef_store.h"

namespace velto::testing {
namespace {

// Follows key definitions from their text in keydef.ini to the lookup table and back.
// KEYS_BuildMap parses the KC entries into the shared KEYS_State().KeyMap, addressed by key,
// screen and shift state, where the state is the sum of 1 for Shift, 2 for Ctrl and 4 for Alt.
// KDEF_PutDef and KDEF_DeleteDef edit the text, so the tests rebuild the map before they look for
// the change in it. The remaining tests cover key names, key groups and the keypad conversion, and
// build the map from the shipped definitions.
struct Binding {
  std::int32_t key, screen, shift;
  const char* action;
};

// `last_screen` is an index, one less than the number of brace groups in "Reqd Key defns": two
// groups give 1, and a missing setting gives 0. `expect` lists just the cells that matter to the
// case.
struct MapCase {
  const char* name;
  std::string lines;
  std::int32_t last_screen;
  std::vector<Binding> expect;
};

TEST_F(KeysTest, BuildMapTable) {
  // Definitions of one key are joined by "~", the later ones wrapped in "<" and ">". An action
  // named in a screen's "Reqd Key defns" group is standard there: it takes the shift states
  // whatever its own list says, so "[ 2]" still binds 0, 3, 5 and 7. With "Process Alt for Std
  // keys=4" state 4 stays free. A standard action beats an ordinary one in either order; between
  // two ordinary ones the later wins.
  const MapCase cases[] = {
      {"later ordinary definition wins",
       "Reqd Key defns={}\r\nKC119=[-SwtchColr|True];[ 0];[ 0]~<[EIS|True];[ 0];[ 0]>\r\n", 0,
       {{119, 0, 0, "EIS|True"}, {119, 0, 1, ""}}},
      {"two shift states, blank optional on input",
       "Reqd Key defns={}\r\nKC120=[EZ|True];[0];[1|2]\r\n", 0,
       {{120, 0, 0, ""}, {120, 0, 1, "EZ|True"}, {120, 0, 2, "EZ|True"}}},
      {"standard key leaves the Alt state unbound",
       "Reqd Key defns={|DblClick|88|}|{}\r\nProcess Alt for Std keys=4\r\nKC113=[DblClick|True];[ 0];[ 2]\r\n", 1,
       {{113, 0, 0, "DblClick|True"}, {113, 0, 3, "DblClick|True"}, {113, 0, 4, ""},
        {113, 0, 5, "DblClick|True"}, {113, 0, 7, "DblClick|True"}, {113, 1, 0, ""}}},
      {"AlternativeShift binds the Alt state",
       "Reqd Key defns={|DblClick|}\r\nProcess Alt for Std keys=4\r\nKC113=[DblClick|True];[ 0];[ 0]\r\n"
       "AlternativeShiftDblClick=[X|True];[ 3];[ 4]\r\n", 0,
       {{113, 0, 4, "X|True"}, {113, 0, 0, "DblClick|True"}}},
      {"no Alt setting: all eight states",
       "Reqd Key defns={|DblClick|}\r\nProcess Alt for Std keys=3\r\nKC113=[DblClick|True];[ 0];[ 0]\r\n", 0,
       {{113, 0, 4, "DblClick|True"}}},
      {"ordinary after standard: ignored there, kept on other screens",
       "Reqd Key defns={|DblClick|}|{}\r\nKC113=[DblClick|True];[ 0];[ 0]~<[EZ|True];[ 0| 1];[ 2]>\r\n", 1,
       {{113, 0, 2, "DblClick|True"}, {113, 1, 2, "EZ|True"}}},
      {"standard overwrites an earlier ordinary one",
       "Reqd Key defns={|DblClick|}\r\nKC113=[EZ|True];[ 0];[ 0]~<[DblClick|True];[ 0];[ 0]>\r\n", 0,
       {{113, 0, 0, "DblClick|True"}, {113, 0, 6, "DblClick|True"}}},
      {"screens and shift states out of range are ignored",
       "Reqd Key defns={}|{}\r\nKC120=[EZ|True];[ 5| 1|-1];[ 0| 9]\r\n", 1,
       {{120, 1, 0, "EZ|True"}, {120, 0, 0, ""}}},
      {"a short definition clears state 0 of screen 0",
       "Reqd Key defns={}\r\nKC120=[EZ|True];[ 0];[ 0]~<[EK|True]>\r\n", 0,
       {{120, 0, 0, ""}}},
      {"missing Reqd Key defns: one screen",
       "KC120=[EZ|True];[ 0| 4];[ 0]\r\n", 0,
       {{120, 0, 0, "EZ|True"}}},
      {"multi list kept whole",
       "Reqd Key defns={}\r\nKC65=[{EM|True}|{EP|True}];[ 0];[ 1]\r\n", 0,
       {{65, 0, 1, "{EM|True}|{EP|True}"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteKeys(c.lines);
    KEYS_BuildMap();
    const KeyMapTable& map = KEYS_State().KeyMap;
    // The key range is fixed, from PageUp (33) to F12 (123), and does not depend on which keys the
    // case defines.
    EXPECT_EQ(map.LowKey(), 33);
    EXPECT_EQ(map.HighKey(), 123);
    EXPECT_EQ(map.LastScreen(), c.last_screen);
    for (const Binding& b : c.expect) {
      // An empty action is how the map shows an unbound cell.
      EXPECT_EQ(map.At(b.key, b.screen, b.shift), b.action) << b.key << "/" << b.screen << "/" << b.shift;
    }
  }
}

TEST_F(KeysTest, BuildMapTakesTheBrowserMessageFlagAndRunsTheAfterStep) {
  // The [IEMsg] value becomes a third part of the action, so "EZ|True" on screen 4 turns into
  // "EZ|True|True". KC8 lies below the lowest key, 33, and the build has to pass over it.
  WriteKeys("Reqd Key defns={}|{}|{}|{}|{}\r\nKC120=[EZ|True];[ 0| 4];[ 0]\r\nKC8=[EK|True];[ 0];[ 0]\r\n",
            "[IEMsg]\r\n120. 0_ 4. 0=True\r\n");
  int after = 0;
  // Must be set before the build, which calls it once.
  KEYS_State().AfterBuild = [&] { ++after; };
  EXPECT_FALSE(KEYS_State().KeyMap.IsDimensioned());
  KEYS_BuildMap();
  EXPECT_EQ(after, 1);
  EXPECT_EQ(KEYS_State().KeyMap.At(120, 4, 0), "EZ|True|True");
  // Backspace has no place in the map.
  EXPECT_FALSE(KEYS_State().KeyMap.Holds(8, 0, 0));
}

TEST(KeyNames, NamesGroupsAndKeypad) {
  const std::pair<std::int32_t, const char*> names[] = {
      {93, "RightClick Key"}, {33, "PageUp"}, {34, "PageDown"}, {35, "End"}, {36, "Home"},
      {37, "LeftArrow"}, {40, "DownArrow"}, {45, "Insert"}, {46, "Delete"}, {65, "A"}, {55, "7"},
      {96, "0 on keypad"}, {105, "9 on keypad"}, {106, "* on keypad"}, {111, "/ on keypad"},
      {112, "F1"}, {123, "F12"}, {200, "Key with code: 200"}, {8, "Key with code: 8"}};
  for (const auto& [code, name] : names) EXPECT_EQ(KEYS_KeyName(code), name) << code;

  // The first flag alone gives F1 to F12. In the next call the fourth and sixth flags are off,
  // which leaves out the arrows (37 to 40) and the keypad digits with their point (96 to 105 and
  // 110).
  EXPECT_EQ(KEYS_KeyGroup(true, false, false, false, false, false, false),
            "112|113|114|115|116|117|118|119|120|121|122|123");
  EXPECT_EQ(KEYS_KeyGroup(false, true, true, false, true, false, true), "33|34|35|36|45|46|106|107|109|111");
  EXPECT_EQ(KEYS_KeyGroup(false, false, false, false, false, false, false), "");
  EXPECT_EQ(KEYS_AllKeyGroups(),
            "33|34|35|36|37|38|39|40|45|46|96|97|98|99|100|101|102|103|104|105|110|106|107|109|111|"
            "112|113|114|115|116|117|118|119|120|121|122|123");

  struct Pad {
    std::int16_t key, shift, key_out, shift_out;
  };
  // Digits keep their shift state: 105 with Ctrl becomes 57 with Ctrl. For the operators and the
  // point the Shift bit is set or cleared and the others stay: 107 with Alt (4) becomes 187 with
  // 5, and 110 with 3 becomes 190 with 2. Setting it twice changes nothing, as 106 shows with
  // shift 0 and 1. Other keys pass through.
  const Pad pads[] = {{96, 0, 48, 0},  {105, 2, 57, 2},  {106, 0, 56, 1},  {106, 1, 56, 1},
                      {107, 4, 187, 5}, {109, 1, 189, 0}, {110, 3, 190, 2}, {111, 0, 220, 0},
                      {65, 1, 65, 1},  {112, 0, 112, 0}};
  for (const Pad& p : pads) {
    // Copies, because KEYS_KeypadToMain changes both arguments in place.
    std::int16_t k = p.key, s = p.shift;
    KEYS_KeypadToMain(k, s);
    EXPECT_EQ(k, p.key_out) << p.key;
    EXPECT_EQ(s, p.shift_out) << p.key;
  }
}

TEST_F(KeysTest, PutAndDeleteDefinitionTexts) {
  WriteKeys("");
  // Reads the entry afresh at each call; kMarker makes a missing entry come back as INI_NotFound,
  // which tells it from an empty one.
  auto entry = [&] { return INI_GetV("Keys", "KC65", keydef_, INI_MissingMode::kMarker); };
  KDEF_PutDef(65, "EZ|True", {0, 4}, {0, 2});
  // Numbers are padded to two characters: 0 is written as " 0", while -1 already fills the width.
  EXPECT_EQ(entry(), "[EZ|True];[ 0| 4];[ 0| 2]");
  KDEF_PutDef(65, "EK|True", {0}, {3});
  EXPECT_EQ(entry(), "[EZ|True];[ 0| 4];[ 0| 2]~<[EK|True];[ 0];[ 3]>");
  KDEF_PutDef(65, "EM|True", {1}, {-1});
  // Deleting needs the whole action: "EZ" is not "EZ|True".
  EXPECT_FALSE(KDEF_DeleteDef(65, "EZ"));
  EXPECT_TRUE(KDEF_DeleteDef(65, "EZ|True"));
  // Removing the first definition leaves the others in their angle brackets, so an entry may begin
  // with a wrapped one.
  EXPECT_EQ(entry(), "<[EK|True];[ 0];[ 3]>~<[EM|True];[ 1];[-1]>");
  EXPECT_TRUE(KDEF_DeleteDef(65, "EM|True"));
  EXPECT_EQ(entry(), "<[EK|True];[ 0];[ 3]>");
  EXPECT_TRUE(KDEF_DeleteDef(65, "EK|True"));
  EXPECT_EQ(entry(), std::string(INI_NotFound));
  // Deleting the last definition removes the whole line from the file, not just its value.
  EXPECT_EQ(Raw().find("KC65"), std::string::npos);
}

TEST_F(KeysTest, DefinitionsWithSeparatorsSurviveTheRoundTrip) {
  WriteKeys("Reqd Key defns={}\r\n");
  // These actions contain characters the format itself uses: "=" after the entry name, "~" between
  // definitions, ";" between fields, and the brackets around them.
  const std::string odd[] = {"A=B|True", "x~y<z>|True", "[q];r|True", "{EM|True}|{E=P|True}"};
  std::int32_t key = 65;
  for (const std::string& action : odd) {
    SCOPED_TRACE(action);
    KDEF_PutDef(key, "EZ|True", {0}, {1});
    // Placed between two plain definitions, so that a wrong split would also damage a neighbour on
    // one side or the other.
    KDEF_PutDef(key, action, {0}, {0});
    KDEF_PutDef(key, "EK|True", {0}, {2});
    KEYS_BuildMap();
    EXPECT_EQ(KEYS_State().KeyMap.At(key, 0, 0), action);
    EXPECT_EQ(KEYS_State().KeyMap.At(key, 0, 1), "EZ|True");
    EXPECT_EQ(KEYS_State().KeyMap.At(key, 0, 2), "EK|True");
    EXPECT_TRUE(KDEF_DeleteDef(key, action));
    // The map keeps the deleted action until it is built again; the neighbour in state 2 has to
    // survive the deletion.
    KEYS_BuildMap();
    EXPECT_EQ(KEYS_State().KeyMap.At(key, 0, 0), "");
    EXPECT_EQ(KEYS_State().KeyMap.At(key, 0, 2), "EK|True");
    // A new key for each action, 65 to 68, keeps the leftovers of one round out of the next.
    ++key;
  }
  // A lone odd definition stands alone, too.
  KDEF_PutDef(90, "p~q=r|True", {0}, {0});
  KEYS_BuildMap();
  EXPECT_EQ(KEYS_State().KeyMap.At(90, 0, 0), "p~q=r|True");
}

TEST_F(KeysTest, ShippedKeyDefinitionsBuild) {
  prefix_.WriteFile(keydef_, ShippedParam("keydef.ini"));
  // The file was replaced directly, so cached profile content is dropped before the build reads
  // it.
  platform::ProfileClearCache();
  KEYS_BuildMap();
  const KeyMapTable& map = KEYS_State().KeyMap;
  EXPECT_EQ(map.LastScreen(), 4);
  EXPECT_EQ(map.At(118, kKeysScreenBrowser, 0), "EZ|True");
  EXPECT_EQ(map.At(120, kKeysScreenBrowser, 0), "BY|True");
  EXPECT_EQ(map.At(119, 0, 2), "EON|True");
  EXPECT_EQ(map.At(113, 0, 2), "DblClick|True");
  EXPECT_EQ(map.At(113, 0, 4), "");  // standard, Alt left free
  // Being standard belongs to the screen: Ctrl+F2 is DblClick in the set window but runs EG in the
  // browser.
  EXPECT_EQ(map.At(113, kKeysScreenBrowser, 2), "EG|True");
  // The browser's keys as the extension gets them.
  const std::vector<std::string> browser = KEYS_BoundKeys(kKeysScreenBrowser);
  // Each entry has the form key:shift, so "118:0" is plain F7 and "78:3" is Shift+Ctrl+N.
  EXPECT_EQ(browser.size(), 19u);
  EXPECT_NE(std::find(browser.begin(), browser.end(), "118:0"), browser.end());
  EXPECT_NE(std::find(browser.begin(), browser.end(), "81:2"), browser.end()) << "Ctrl+Q, the menu";
  EXPECT_NE(std::find(browser.begin(), browser.end(), "78:3"), browser.end());
  EXPECT_TRUE(KEYS_BoundKeys(2).empty());
  std::vector<std::int32_t> screens;
  EXPECT_EQ(KEYS_ScreenNames(screens, " 0| 4", ", "), "Set Window, Browser Windows");
  std::vector<std::int32_t> shifts;
  EXPECT_EQ(KEYS_ShiftNames(shifts, " 0| 2| 7", "", ";"), "No Shift;Ctrl;Shift+Ctrl+Alt");
  // With "!@" the states are given as letters: 0 is "N", and 6, which is Ctrl (2) plus Alt (4), is
  // "AC". The call above spells 7 out as "Shift+Ctrl+Alt".
  EXPECT_EQ(KEYS_ShiftNames(shifts, " 0| 6", "!@", ";"), "N;AC");
}

}  // namespace
}  // namespace velto::testing
