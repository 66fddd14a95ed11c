/*
 * Feeds framed bytes and JSON commands to the toolbar's host side and checks what comes out. The
 * framing test runs a reader by itself. The host tests share one NativeHost whose reply callback
 * parses the JSON it is given into a list, so a test calls Connect, then HandleMessage, and then
 * looks at the newest reply and at the fixture's list of recorded program starts. The last test
 * needs no host: it goes through the menu table and asks the command check about the codes that
 * are sent.
 */
#include "toolbar/native_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "channel/ctx_record.h"
#include "tests/toolbar/toolbar_fixture.h"
#include "web/json.h"

namespace velto::testing {
namespace {

TEST(NativeFrameReader, SplitAtAnyByteAndTooLongFramesSkipped) {
  // Four frames: a good one, one that is a single byte over the limit, an empty one and another
  // good one.
  const std::string stream = NativeFrame("{\"a\":1}") + NativeFrame(std::string(kNativeMessageMax + 1, 'x')) +
                             NativeFrame("") + NativeFrame("[2]");
  // The cut moves in steps of seven bytes from 0, where the first Feed gets nothing. Both calls
  // add to the same event list, so a frame cut in two must be kept inside the reader until its
  // rest arrives.
  for (std::size_t cut = 0; cut <= stream.size(); cut += 7) {
    NativeFrameReader reader;
    std::vector<NativeFrameReader::Event> events;
    reader.Feed(std::string_view(stream).substr(0, cut), events);
    reader.Feed(std::string_view(stream).substr(cut), events);
    ASSERT_EQ(events.size(), 4u) << cut;
    EXPECT_TRUE(events[0].ok);
    EXPECT_EQ(events[0].text, "{\"a\":1}");
    // A frame over the limit yields an event with ok false and the reason as its text. The two
    // events after it show that its body was passed over and the stream stayed in step.
    EXPECT_FALSE(events[1].ok);
    EXPECT_NE(events[1].text.find("too long"), std::string::npos);
    EXPECT_TRUE(events[2].ok);
    EXPECT_EQ(events[2].text, "");
    EXPECT_EQ(events[3].text, "[2]");
  }
}

class NativeHostTest : public ToolbarFixture {
 protected:
  // The band lets go of its command window (and frees the procedure it kept)
  // before the fixture forgets every window.
  void TearDown() override {
    // One test has already disconnected when this runs, so Disconnect has to bear a second call.
    host_.Disconnect();
    ToolbarFixture::TearDown();
  }
  std::vector<web::JsonValue> replies_;
  // Built with the test object, before SetUp has run the toolbar's start-up, which is why the
  // tests call Connect themselves. A reply that does not parse fails the test and is not added to
  // the list.
  NativeHost host_{[this](const std::string& json) {
    web::JsonValue v;
    std::string reason;
    ASSERT_TRUE(web::JsonParse(json, v, reason)) << json;
    replies_.push_back(v);
  }};
  // Gives empty text when there is no reply at all, so a check for a non-empty error also proves
  // that a reply came.
  std::string Last(const char* name) {
    return replies_.empty() ? std::string() : replies_.back().Get(name).AsString();
  }
};

TEST_F(NativeHostTest, RefusesWhatTheToolbarDoesNotHave) {
  host_.Connect();
  const char* refused[] = {
      "not json",
      "[1]",
      "{\"cmd\":3}",
      "{\"cmd\":\"shell\",\"line\":\"rm -rf /\"}",
      "{\"cmd\":\"button\",\"id\":7}",
      "{\"cmd\":\"button\",\"id\":\"1\"}",
      "{\"cmd\":\"item\",\"id\":99}",
      "{\"cmd\":\"item\",\"id\":103}",  // a separator
      "{\"cmd\":\"context\",\"entry\":\"run\"}",
      "{\"cmd\":\"context\",\"entry\":\"link\"}",  // no address
      "{\"cmd\":\"context\",\"entry\":\"link\",\"href\":5}",
      "{\"cmd\":\"item\",\"id\":101,\"url\":[]}",
  };
  for (const char* text : refused) {
    // Without this an error left from the message before would satisfy the check for this one.
    replies_.clear();
    EXPECT_FALSE(host_.HandleMessage(text)) << text;
    EXPECT_FALSE(Last("error").empty()) << text;
  }
  EXPECT_TRUE(StartedPrograms().empty());
}

TEST_F(NativeHostTest, ButtonsItemsAndContextEntriesReachVelto) {
  host_.Connect();
  // The Grab button shows the Grab menu with its items' identifiers.
  ASSERT_TRUE(host_.HandleMessage("{\"cmd\":\"button\",\"id\":2}"));
  ASSERT_EQ(replies_.back().Get("menu").AsString(), "Grab");
  // The identifier is read from the menu reply and sent back, as a client would do it, so the test
  // does not depend on its number.
  std::int64_t first = 0;
  ASSERT_TRUE(replies_.back().Get("items").At(0).Get("id").AsInt(first));
  EXPECT_EQ(replies_.back().Get("items").At(0).Get("caption").AsString(), "Grab &Selected Links");
  // Choosing it sends its code.
  ASSERT_TRUE(host_.HandleMessage("{\"cmd\":\"item\",\"id\":" + std::to_string(first) + "}"));
  ASSERT_EQ(StartedPrograms().size(), 1u);
  EXPECT_EQ(StartedPrograms()[0].args, std::vector<std::string>({"/FromIEContext/-GrabSel"}));
  EXPECT_EQ(Last("status"), "Sent. Request: Grab Selected Links");

  // A link whose text and title hold the separators travels as one argument
  // whose record reads back to the same values.
  ASSERT_TRUE(host_.HandleMessage(
      R"({"cmd":"context","entry":"linkAs","href":"http://[::1]/a|b","pageUrl":"http://h/","text":"x::y","title":"t|u"})"));
  ASSERT_EQ(StartedPrograms().size(), 2u);
  ASSERT_EQ(StartedPrograms()[1].args.size(), 1u);
  const std::string arg = StartedPrograms()[1].args[0];
  ASSERT_EQ(arg.rfind("/FromIEContext/Grab|SvAs|", 0), 0u) << arg;
  CtxGrabRecord record;
  std::string reason;
  // "/FromIEContext/" is 15 characters long, so the record handed to the parser starts at
  // "Grab|SvAs|".
  ASSERT_TRUE(CTX_ParseRecord(arg.substr(15), record, reason)) << reason;
  EXPECT_EQ(record.target, "http://[::1]/a|b");
  EXPECT_EQ(record.link_text, "x::y");
  EXPECT_EQ(record.title, "t|u");
  EXPECT_EQ(Last("status"), "Sent. Request: V Save Link As");

  ASSERT_TRUE(host_.HandleMessage(R"({"cmd":"context","entry":"save"})"));
  EXPECT_EQ(StartedPrograms().back().args, std::vector<std::string>({"/FromIEContext/EK"}));
  host_.Disconnect();
  EXPECT_FALSE(host_.HandleMessage("{\"cmd\":\"button\",\"id\":1}"));
}

TEST(ToolbarCodes, EverySentCodeIsOneVeltoAccepts) {
  for (const auto& item : TB_MenuItems()) {
    // Items of other kinds are passed over; the check is for codes that leave the toolbar.
    if (item.kind != TbItemKind::kSend && item.kind != TbItemKind::kSendOptions) continue;
    std::string reason;
    EXPECT_TRUE(CTX_IsAcceptedCommand(item.code, reason)) << item.name;
  }
}

}  // namespace
}  // namespace velto::testing
