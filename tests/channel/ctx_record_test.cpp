/*
 * Checks that a page grab survives being written as one line of text and read back, and which
 * command lines are let through. The builder escapes the values, so the parser can split at raw
 * separators and then restore what was inside them. Round trips pair the two, while a table of
 * handwritten lines exercises the command check.
 */
#include "channel/ctx_record.h"

#include <gtest/gtest.h>

#include <string>

namespace velto {
namespace {

TEST(CtxRecord, SeparatorsInsidePageValuesCannotShiftFields) {
  CtxGrabRecord in;
  in.image = false;
  in.save_as = true;
  in.target = "http://[::1]:8080/a|b::c";
  in.page_url = "http://h/p?q=\"x\" --y";
  in.link_text = "<b>A::B|C</b> 100%";
  in.title = "T|itle::x\r\n";
  const std::string record = CTX_BuildRecord(in);
  EXPECT_EQ(record.rfind("Grab|SvAs|", 0), 0u) << record;
  // Exactly the three separators of the form, nothing from the values.
  std::size_t seps = 0;
  // Stepping by two counts each pair once: "::::" gives 2, where a step of one would give 3.
  for (std::size_t at = record.find("::"); at != std::string::npos; at = record.find("::", at + 2)) ++seps;
  EXPECT_EQ(seps, 3u) << record;
  EXPECT_EQ(record.find_first_of("\"\r\n "), std::string::npos) << record;
  CtxGrabRecord out;
  std::string reason;
  ASSERT_TRUE(CTX_ParseRecord(record, out, reason)) << reason;
  EXPECT_FALSE(out.image);
  EXPECT_TRUE(out.save_as);
  EXPECT_EQ(out.target, in.target);
  EXPECT_EQ(out.page_url, in.page_url);
  EXPECT_EQ(out.link_text, in.link_text);
  EXPECT_EQ(out.title, in.title);

  in.image = true;
  in.save_as = false;
  in.link_text = "dropped for images";
  const std::string image = CTX_BuildRecord(in);
  EXPECT_EQ(image.rfind("Grab|::GrabIMG|", 0), 0u) << image;
  // out still holds the link parsed above, so the empty link_text below also proves that parsing
  // overwrites old values.
  ASSERT_TRUE(CTX_ParseRecord(image, out, reason)) << reason;
  EXPECT_TRUE(out.image);
  EXPECT_EQ(out.link_text, "");
  EXPECT_EQ(out.title, in.title);
}

TEST(CtxRecord, LongValuesAreCutAndOverlongFieldsRefused) {
  CtxGrabRecord in;
  in.target = "http://h/";
  // The builder drops the 100 extra characters without an error, so the record still parses.
  in.title = std::string(kCtxFieldMax + 100, 'x');
  CtxGrabRecord out;
  std::string reason;
  ASSERT_TRUE(CTX_ParseRecord(CTX_BuildRecord(in), out, reason)) << reason;
  EXPECT_EQ(out.title.size(), kCtxFieldMax);
  const std::string forged = "Grab||http://h/::u::t::" + std::string(kCtxFieldMax + 1, 'y');
  EXPECT_FALSE(CTX_ParseRecord(forged, out, reason));
}

TEST(CtxRecord, AcceptedCommands) {
  struct Case {
    const char* command;
    bool accepted;
  };
  // In the accepted GrabIMG line, "::::" is two separators around an empty link text, which an
  // image must have. Matching is exact: "ek" fails where "EK" passes.
  const Case cases[] = {
      {"", true},                                   // start Velto
      {"EK", true},
      {"-GrabAll", true},
      {"EOXXT", true},
      {"Grab||http%3A//h/::http%3A//h/::a::t", true},
      {"Grab|SvAs::GrabIMG|http%3A//h/i.png::http%3A//h/::::t", true},
      {"EOXXI", false},                             // a hidden option screen
      {"EK|Force", false},
      {"ek", false},
      {"Grab||http://h/::u::a::t", false},          // raw ":" in a field
      {"Grab||x::u::a", false},                     // three fields
      {"Grab||x::u::a::t::extra", false},           // a raw "::" left over
      {"Grab|Other|x::u::a::t", false},
      {"Grab|::GrabIMG|x::u::text::t", false},      // image with link text
      {"Grab||%zz::u::a::t", false},
      {"Grab||%4::u::a::t", false},
      {"Grab||::u::a::t", false},                   // no address
  };
  for (const Case& c : cases) {
    // Fresh for each case, so an earlier refusal's text cannot satisfy the check below.
    std::string reason;
    EXPECT_EQ(CTX_IsAcceptedCommand(c.command, reason), c.accepted) << c.command;
    if (!c.accepted) EXPECT_FALSE(reason.empty()) << c.command;
  }
}

}  // namespace
}  // namespace velto
