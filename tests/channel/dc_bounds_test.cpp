// Making a record fit one queue entry: the follow-up texts are cut first,
// lists at a whole item, and a record whose own texts are too long fails
// with code 4; every cut is said.
#include "channel/dc_bounds.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/channel/channel_test_support.h"

namespace velto::testing {
namespace {

// Fit() holds the checks that apply to any record, cut or not; the tests add what each cut must
// leave behind.
class DcBoundsTest : public ChannelTest {
 protected:
  static DCReqRec Finished() {
    DCReqRec r;
    r.ReqId = 12;
    r.LastEvent = kDCEventComplete;
    r.HttpStatus = 200;
    r.URL = "http://a.test/page.htm";
    r.OutFile = "C:\\Velto Data\\pages\\a.test\\page.htm";
    r.ClientID = "Hoard1";
    r.Opts.CacheFolder = "gPAFN_DirPages";
    r.State.FollowUp = kDCFollowFinished | kDCFollowLocalised;
    r.State.Summary = "True|False";
    return r;
  }
  // Fits the record; the text must read back as the record and fit.
  static std::string Fit(DCReqRec& r) {
    // DC_FitRecord shortens r itself and appends nothing to cuts when all fits, so callers inspect
    // r afterwards and must copy beforehand any value they want to compare.
    std::string cuts;
    const std::string text = DC_FitRecord(r, cuts);
    EXPECT_LE(DC_StoredSize(text), kDCResultMaxStored);
    EXPECT_TRUE(Q_EntryFits(text));
    // Compared with r after the cut: the returned text and the record in memory must have lost
    // exactly the same parts.
    EXPECT_EQ(DC_TextToRec(text), r);
    return cuts;
  }
};

TEST_F(DcBoundsTest, ARecordThatFitsStaysAsItIs) {
  DCReqRec r = Finished();
  r.State.Missing = "{IMG.SRC1}|{::URL::http://c.test/x.png}";
  const DCReqRec before = r;
  EXPECT_EQ(Fit(r), "");
  EXPECT_EQ(r, before);
}

TEST_F(DcBoundsTest, FollowUpListsAreCutAtAWholeItemAndTheRecordStaysComplete) {
  // One item is 223 characters, so 400 of them with 399 bars make 89599, too long for one entry.
  const std::string item = "{::URL::http://c.test/" + std::string(200, 'p') + "}";
  struct Case {
    const char* name;
    std::string missing, extra;
    std::string cut_says;
  } cases[] = {
      {"many missing components", [&] {
         std::string list;
         for (int i = 0; i < 400; ++i) list += (i ? "|" : "") + item;
         return list;
       }(), "", "missing-component list"},
      {"one missing component of a megabyte", "{::URL::http://c.test/" + std::string(1 << 20, 'm') + "}", "",
       "missing-component list 0 of"},
      {"extra information", "", [] {
         // Items here are joined by ",,", while the single comma after the 2 belongs to the item
         // and is no place to cut.
         std::string extra;
         for (int i = 0; i < 4000; ++i) {
           extra += (i ? ",," : "") + std::string("2,a note of some length ") + std::to_string(i);
         }
         return extra;
       }(), "extra information"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    DCReqRec r = Finished();
    r.State.Missing = c.missing;
    r.State.ExtraInfo = c.extra;
    const std::string cuts = Fit(r);
    EXPECT_NE(cuts.find(c.cut_says), std::string::npos) << cuts;
    // Losing follow-up text must not turn a finished download into a failed one.
    EXPECT_EQ(r.LastEvent, kDCEventComplete);
    EXPECT_EQ(r.URL, "http://a.test/page.htm");
    // Whole items only: the list ends where an item ends.
    if (!r.State.Missing.empty()) EXPECT_EQ(r.State.Missing.back(), '}');
    if (!r.State.ExtraInfo.empty()) {
      // The original must continue with ",," right after the kept part. For "a,,b,,c" cut to
      // "a,,b", the first 6 characters are "a,,b,,". An uncut list would fail too, as no separator
      // follows its end.
      EXPECT_TRUE(c.extra.substr(0, r.State.ExtraInfo.size() + 2) == r.State.ExtraInfo + ",,");
    }
  }
}

TEST_F(DcBoundsTest, ARecordWhoseOwnAddressIsTooLongFailsWithCodeFourAndSaysWhy) {
  for (const bool unclosed : {false, true}) {
    SCOPED_TRACE(unclosed);
    DCReqRec r = Finished();
    r.ReqId = -1;
    r.State.FollowUp = kDCFollowComponent | kDCFollowRepost;
    // The address is 19 + 1048576 = 1048595 characters, and that total must appear in the cut
    // message. The second pass fills it with quote marks and expects the same outcome.
    const std::string url = "http://a.test/x.png" + std::string(1 << 20, unclosed ? '"' : 'a');
    r.URL = url;
    const std::string cuts = Fit(r);
    // Finished() set the event to complete, so the failure seen here comes from DC_FitRecord.
    EXPECT_EQ(r.LastEvent, kDCEventFailed);
    EXPECT_EQ(r.ErrCode, kDCFailTooLong);
    EXPECT_EQ(r.URL, url.substr(0, kDCResultCutField));
    EXPECT_NE(cuts.find("URL " + std::to_string(kDCResultCutField) + " of " + std::to_string(url.size())),
              std::string::npos)
        << cuts;
  }
}

}  // namespace
}  // namespace velto::testing
