/*
 * Runs LST_ChooseColour over a table of items and checks both of its results: the colour returned
 * and the item string, which the call may extend in place. With the page present, component
 * entries are added to the item and a negative one turns it amber. With it absent, a local file
 * gives red and any other blue, and the components are not added.
 */
#include "pages/lst_colour.h"

#include <gtest/gtest.h>

namespace velto::testing {
namespace {

TEST(LstChooseColourTest, ColourAndEntriesFollowTheCheck) {
  struct Case {
    const char* name;
    bool is_local;
    bool present;
    const char* comp;
    const char* item;
    std::int16_t colour;
    const char* item_after;
  } cases[] = {
      {"present, nothing asked", false, true, "", "7|1|0;3", kClrGreen, "7|1|0;3"},
      {"a pending component", false, true, "5|-6", "7|1|0;3", kClrAmber, "7|1|0;3|5|-6|"},
      {"all components present", false, true, "5", "7|1|0;3", kClrGreen, "7|1|0;3|5|"},
      {"an error does not change the colour", false, true, "5|::ERR::7", "7|1|0;3", kClrGreen,
       "7|1|0;3|5|::ERR::7|"},
      {"an entry the item holds is not added again", false, true, "5|-6", "7|1|0;3|5|", kClrAmber,
       "7|1|0;3|5||-6|"},
      // The link index 2 and the request index 0 are no component entries.
      {"a head number is no component entry", false, true, "2|0", "7|2|0;3", kClrGreen, "7|2|0;3|2|0|"},
      {"a missing local file", true, false, "", "7|1|0;3", kClrRed, "7|1|0;3|13"},
      {"a missing local file with marks", true, false, "-7", "7|1|0;3", kClrRed, "7|1|0;3|13"},
      {"waiting for the fetcher", false, false, "-7", "7|1|0;3", kClrBlue, "7|1|0;3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case works on its own copy, since the call changes the string passed to it.
    std::string item = c.item;
    EXPECT_EQ(LST_ChooseColour(c.is_local, c.present, c.comp, item), c.colour);
    EXPECT_EQ(item, c.item_after);
  }
}

}  // namespace
}  // namespace velto::testing
