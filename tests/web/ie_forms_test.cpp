// Form fields on both backends: the fake, built to mirror the page below,
// and a real headless Chromium showing that page.
#include "web/ie_forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/loop.h"
#include "testing/ie_access_fake.h"
#include "tests/support/loop_wait.h"
#include "tests/web/ie_backend_fixture.h"
#include "web/ie_objs.h"

namespace velto::web {
namespace {

// A form with every field kind; a field name holding CR LF and "=" and one
// holding "#"; a second form without an action.
const char kPage[] =
    "data:text/html,<title>F</title><form action='/post' method='post'>"
    "<input type='text' name='a%23b' value='one'>"
    "<input type='password' name='pw'><input type='hidden' name='h' value='x'>"
    "<input type='file' name='f'><input type='email' name='mail'>"
    "<input name='x&%2313;&%2310;CacheDir=C:\\'>"
    "<textarea name='area'></textarea>"
    "<select name='sel'><option value='s1'>1</option><option value='s2'>2</option></select>"
    "<input type='radio' name='g' value='yes' checked><input type='radio' name='g' value='no'>"
    "<input type='checkbox' name='c' value='on'><input type='submit'></form><form><input name='q'></form>";

bool WaitFor(const std::function<bool()>& cond) { return testing::WaitOnLoop(cond); }

JsonValue S(const char* s) { return JsonValue::Str(s); }

class IeFormsTest : public IeBackendTest {
 protected:
  // The base SetUp goes first because it installs the backend that both branches then use. Each
  // branch leaves page_ on a page with the same fields in the same order, so the cases below need
  // no branch of their own.
  void SetUp() override {
    IeBackendTest::SetUp();
    if (Real()) {
      bool created = false;
      BrowserRef own, browser;
      // The four -1 arguments leave the new window's size and position alone. An ASSERT here only
      // returns from SetUp, but gtest then skips the test body, so no case runs on a page that
      // failed to open.
      ASSERT_TRUE(IE_OpenWindow(kPage, created, own, false, false, page_, browser, "", -1, -1, -1, -1));
      // Opening returns before the page has loaded. Both halves are needed: the address shows that
      // the window has left its start page, and the busy check that loading has ended.
      ASSERT_TRUE(WaitFor([&] { return IE_DocHref(page_).rfind("data:", 0) == 0 && !IE_IsBusy(page_, true); }));
    } else {
      page_ = fake_.AddWindow("data:text/html,F");
      // These elements carry no field, so the first form does not sit at the start of the element
      // list and its index has to be a real position.
      for (const char* tag : {"HTML", "HEAD", "TITLE", "BODY"}) fake_.AddElement(page_, {{"tagname", S(tag)}});
      fake_.AddElement(page_, {{"tagname", S("FORM")}, {"Action", S("/post")}});
      auto input = [&](const char* type, const char* name, const char* value) {
        fake_.AddElement(page_, {{"tagname", S("INPUT")}, {"Type", S(type)}, {"Name", S(name)}, {"Value", S(value)}});
      };
      input("text", "a#b", "one");
      input("password", "pw", "");
      input("hidden", "h", "x");
      input("file", "f", "");
      // The page's email input appears here as plain text; either way its key is V#mail.
      input("text", "mail", "");
      // In kPage, %23 decodes to "#", which turns the name's two references into &#13; and &#10;,
      // so the real page yields this same CR LF.
      input("text", "x\r\nCacheDir=C:\\", "");
      input("textarea", "area", "");
      fake_.AddElement(page_, {{"tagname", S("SELECT")}, {"Type", S("select-one")}, {"Name", S("sel")},
                               {"Value", S("s1")}, {"ReadOnly", JsonValue::Boolean(true)}});
      fake_.AddElement(page_, {{"tagname", S("OPTION")}, {"Value", S("s1")}});
      fake_.AddElement(page_, {{"tagname", S("OPTION")}, {"Value", S("s2")}});
      input("radio", "g", "yes");
      input("radio", "g", "no");
      input("checkbox", "c", "on");
      input("submit", "", "");
      fake_.AddElement(page_, {{"tagname", S("FORM")}, {"Action", S("")}});
      input("text", "q", "");
    }
  }
  // Drops the empty slots of elements that have no key. Positions in the result therefore differ
  // from those in `fields`, and the indices in `forms` apply only to `fields`.
  std::vector<std::string> Keys(const L_ListS& fields) {
    std::vector<std::string> out;
    for (std::int32_t i = fields.Lbound(); i <= fields.Ubound(); ++i) {
      if (!fields(i).empty()) out.push_back(fields(i));
    }
    return out;
  }

  BrowserRef page_;
};

// Password, hidden, file and submit inputs get no key, nor do options. Each radio button has its
// own, made of name and value, as in C#g#yes and C#g#no.
TEST_P(IeFormsTest, ReadsOneKeyPerFieldKindWithNamesEscaped) {
  L_ListS fields;
  L_ListL forms;
  IE_ReadFormFields(page_, fields, forms);
  const std::string hash_key = IE_ElemFieldEntry("text", [] {
    JsonValue e = JsonValue::MakeObject();
    e.Set("Name", JsonValue::Str("a#b"));
    return e;
  }());
  EXPECT_NE(hash_key, "V#a#b");  // the "#" in the name is escaped by the chunk trailer
  EXPECT_EQ(Keys(fields), (std::vector<std::string>{hash_key, "V#mail", "V#x%0D%0ACacheDir%3DC:\\", "V#area",
                                                     "V#sel", "C#g#yes", "C#g#no", "C#c#on", "V#q"}));
  // Only the form with an action is listed, after the placeholder.
  ASSERT_EQ(forms.Ubound(), 1);
  EXPECT_EQ(forms(0), 0);
  // A form's index points at the slot of the FORM element itself, which is empty; its first field
  // follows in the next slot.
  EXPECT_EQ(fields(forms(1)), "");
  EXPECT_EQ(fields(forms(1) + 1), hash_key);
}

TEST_P(IeFormsTest, FillSetsValuesAndReportsMissingAndRefusedKeys) {
  L_ListS fields;
  L_ListL forms;
  IE_ReadFormFields(page_, fields, forms);
  std::vector<std::string> read = Keys(fields);
  // Must stop the case on a mismatch, since read[0] is used below.
  ASSERT_EQ(read.size(), 9u);
  VbArray<std::string> keys, values;
  // Keys and values pair up by position, counted from 1, and the reports use those positions: X#q
  // is 4, V#none 5 and V#sel 6. One bad key does not stop the run, as the seventh is still filled.
  keys.Assign(1, {read[0], "C#g#no", "V#area", "X#q", "V#none", "V#sel", "V#x%0D%0ACacheDir%3DC:\\"});
  values.Assign(1, {"two", "True", "l1&#13;&#10;l2", "ignored", "v", "s9", "y"});
  std::string not_found, failed;
  EXPECT_FALSE(IE_FillFormFields(page_, fields, keys, values, not_found, failed));
  EXPECT_EQ(not_found, "4|5");  // X#q names no field's key; V#none no field at all
  EXPECT_EQ(failed, "6");       // the list has no such option
  // Reads the elements back from the page, so the checks see what the fields hold and not what the
  // fill reported.
  PageCall all = IE_Access().Elements(page_);
  ASSERT_TRUE(all.ok()) << all.message;
  std::map<std::string, JsonValue> by_key;
  for (std::size_t i = 0; i < all.result.Size(); ++i) {
    const JsonValue& e = all.result.At(i);
    // Filing elements under their rebuilt keys makes the checks independent of page order. Looking
    // up a missing key gives an empty value, which fails the check.
    by_key[IE_ElemFieldEntry(IE_ElemType(e), e)] = e;
  }
  EXPECT_EQ(by_key[read[0]].Get("Value").AsString(), "two");
  EXPECT_TRUE(by_key["C#g#no"].Get("CHECKED").AsBool());
  const std::string area = by_key["V#area"].Get("Value").AsString();
  // A browser's textarea reports its line breaks as a bare LF even when CR LF was set, so both
  // forms count as right.
  EXPECT_TRUE(area == "l1\r\nl2" || area == "l1\nl2") << area;
  EXPECT_EQ(by_key["V#x%0D%0ACacheDir%3DC:\\"].Get("Value").AsString(), "y");
}

INSTANTIATE_TEST_SUITE_P(Backends, IeFormsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Chromium" : "Fake"; });

TEST(IeFormsFakeTest, PageThatNeverFinishesGivesFalseWithoutRetryQuestion) {
  platform::ResetLoopForTest();
  // Every window the fake makes stays busy.
  struct Busy : FakeIeAccess {
    // The base class makes the window first; it is marked busy only if there is one, since a
    // failed Create leaves no page to set.
    PageCall Create(BrowserRef& page_OUT) override {
      PageCall r = FakeIeAccess::Create(page_OUT);
      if (page_OUT) Set(page_OUT, "Busy", JsonValue::Boolean(true));
      return r;
    }
  } busy;
  IE_SetAccess(&busy);
  VbArray<std::string> keys, values;
  keys.Assign(1, {"V#q"});
  values.Assign(1, {"v"});
  std::string not_found, failed;
  EXPECT_FALSE(IE_OpenAndFillForm("http://127.0.0.1/never", keys, values, "", 0.3f, not_found, failed));
  // The fields were never asked for, so the call gave up while waiting and did not fail later in
  // the fill.
  EXPECT_EQ(std::count(busy.calls.begin(), busy.calls.end(), "Elements"), 0);
  // `busy` is a local object, so the access must let go of it before the case returns.
  IE_SetAccess(nullptr);
  platform::ResetLoopForTest();
}

}  // namespace
}  // namespace velto::web
