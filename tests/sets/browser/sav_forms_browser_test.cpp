// Form contents of a live page in a real headless Chromium: typed into every
// kind of field, captured by the key actions -20|-10 of the FA request the
// set window posts (run as the key-request server runs them), filed in the
// form-data store and filled back into a fresh load of the page through the
// record grid, where rows are also removed and copied into another folder's
// store. Password and hidden fields never reach a file. Skipped when
// Chromium is missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "browse/chkky_keys.h"
#include "browse/chkky_state.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "keys/chkky_reg.h"
#include "keys/chkky_tables.h"
#include "runtime/clock.h"
#include "sets/saving/sav_forms.h"
#include "tests/browse/chromium_pages.h"
#include "tests/browse/loopback_server.h"
#include "tests/sets/sav_forms_fixture.h"
#include "web/browser_host.h"

namespace velto::testing {
namespace {

using web::BrowserRef;
using web::JsonValue;

class SavFormsInChromium : public FormStoreTest {
 protected:
  void SetUp() override {
    if (::access(web::kBrowserProgram, X_OK) != 0) GTEST_SKIP() << "no Chromium at " << web::kBrowserProgram;
    FormStoreTest::SetUp();
    // The browser answers in real time.
    runtime::SetClock(nullptr);
    CHKKY_State().KeyReqIni = "C:\\Velto Data\\chkky.ini";
    CHKKY_Tables().reset();
    CHKKY_Client().DetlIni = detl_;
    CHKKY_Client().PagesFolder = "C:\\Velto Data\\pages\\";
    browser_ = std::make_unique<ChromiumPages>();
  }
  void TearDown() override {
    browser_.reset();
    CHKKY_Tables().reset();
    CHKKY_Client() = ChkClientSettings();
    FormStoreTest::TearDown();
  }

  // Sets a member of the page's field of that name (and value, for the
  // radio buttons), as the user's typing or clicking would.
  static void Type(const BrowserRef& page, const std::string& name, const std::string& member, const JsonValue& v,
                   const std::string& value = "") {
    const JsonValue all = web::IE_Access().Elements(page).result;
    for (std::size_t i = 0; i < all.Size(); ++i) {
      const JsonValue& e = all.At(i);
      if (e.Get("Name").AsString() == name && (value.empty() || e.Get("Value").AsString() == value)) {
        ASSERT_TRUE(web::IE_Access().SetElement(page, static_cast<std::int32_t>(i), member, v).ok()) << name;
        return;
      }
    }
    ADD_FAILURE() << "no field " << name;
  }
  // Every named field as the live DOM has it: "name" with its value, or
  // "name=value" for radio buttons and check boxes with "1" or "0".
  static std::map<std::string, std::string> Fields(const BrowserRef& page) {
    std::map<std::string, std::string> out;
    const JsonValue all = web::IE_Access().Elements(page).result;
    for (std::size_t i = 0; i < all.Size(); ++i) {
      const JsonValue& e = all.At(i);
      const std::string type = e.Get("Type").AsString(), name = e.Get("Name").AsString();
      if (name.empty()) continue;
      if (type == "radio" || type == "checkbox") {
        out[name + "=" + e.Get("Value").AsString()] = e.Get("CHECKED").AsBool() ? "1" : "0";
      } else {
        out[name] = e.Get("Value").AsString();
      }
    }
    return out;
  }

  // The FA request as the set window posts it, run on the page as the
  // server runs it: -20 captures the page's form contents into a new file
  // of the pages folder, -10 queues "FA" with the capture's entry section;
  // the queued FA then files it, as the queued-action runner does.
  // `capture_check` sees the capture before it is filed (and deleted).
  void SaveFormContents(const BrowserRef& page,
                        const std::function<void(const std::string&)>& capture_check = nullptr) {
    ASSERT_TRUE(CHKKY_ReqAction("FA", false, "", "", false, false));
    const std::string request = "K" + Get("Main", "MaxReq", CHKKY_State().KeyReqIni);
    ASSERT_EQ(Get(request, "Action", CHKKY_State().KeyReqIni), "-20|-10");
    CHKKY_RunKeyActions(request, true, 0, {page});
    const std::string queued = Get("Main", "SecListHoard", detl_);
    INI_PutV("Main", "SecListHoard", "", detl_);
    ASSERT_EQ(queued.rfind("{FA|PBSec", 0), 0u) << queued;
    const std::string section = CHUNK_GetX(2, queued.substr(1, queued.size() - 2), "|", CHUNK_NoExclude);
    const std::string capture = Get(section, "PList", detl_);
    ASSERT_TRUE(prefix_.Exists(capture)) << capture;
    if (capture_check) capture_check(prefix_.ReadFile(capture));
    SAV_SaveFormData(section);
    EXPECT_FALSE(prefix_.Exists(capture)) << capture;
  }

  LoopbackServer server_;
  std::unique_ptr<ChromiumPages> browser_;
};

TEST_F(SavFormsInChromium, EveryFieldKindIsSavedAndFilledIntoAFreshLoadButNoSecret) {
  server_.Add(0, "/form.htm",
              {"<html><head><title>Order</title></head><body><form action='/post' method='post'>"
               "<input name='who'><input type='email' name='mail'><input name='user[city]'>"
               "<input type='password' name='pw'><input type='hidden' name='tag' value='orig'>"
               "<input type='checkbox' name='ok' value='y'><input type='radio' name='size' value='s' checked>"
               "<input type='radio' name='size' value='l'><select name='pick'><option>one</option>"
               "<option>two</option></select><select name='many' multiple><option>a</option><option>b</option>"
               "</select><textarea name='note'></textarea></form></body></html>"});
  const std::string url = server_.Origin(0) + "/form.htm";
  const BrowserRef page = browser_->Open(url);
  ASSERT_TRUE(page);
  handler_errors_.clear();  // as root the start logs that the sandbox is off
  // Quotes and trailing blanks, which settings files tend to lose, stay.
  Type(page, "who", "Value", JsonValue::Str("\"Ann Lee\"  "));
  Type(page, "mail", "Value", JsonValue::Str("ann@h.test"));
  Type(page, "user[city]", "Value", JsonValue::Str("Oslo"));
  Type(page, "pw", "Value", JsonValue::Str("hunter2secret"));
  Type(page, "tag", "Value", JsonValue::Str("hiddenvalue"));
  Type(page, "ok", "CHECKED", JsonValue::Boolean(true));
  Type(page, "size", "CHECKED", JsonValue::Boolean(true), "l");
  Type(page, "pick", "Value", JsonValue::Str("two"));
  Type(page, "many", "Value", JsonValue::Str("b"));
  Type(page, "note", "Value", JsonValue::Str("first line\n123 second"));
  const auto typed = Fields(page);
  ASSERT_EQ(typed.at("note"), "first line\n123 second");

  // Neither the capture nor the store ever holds the password or the
  // hidden field.
  std::string capture;
  SaveFormContents(page, [&](const std::string& text) { capture = text; });
  const std::string data = prefix_.ReadFile(store_ + "1");
  EXPECT_NE(capture.find("Ann Lee"), std::string::npos) << capture;
  EXPECT_NE(data.find("Ann Lee"), std::string::npos) << data;
  for (const char* secret : {"hunter2secret", "hiddenvalue", "#pw", "#tag"}) {
    EXPECT_EQ(capture.find(secret), std::string::npos) << secret;
    EXPECT_EQ(data.find(secret), std::string::npos) << secret;
    EXPECT_EQ(prefix_.ReadFile(index_).find(secret), std::string::npos) << secret;
  }
  EXPECT_EQ(posted_, std::vector<std::string>{"Form Data Saved."});

  // A fresh load of the page, filled from the record the grid offers for
  // the page the current window shows.
  const BrowserRef fresh = browser_->Open(url);
  ASSERT_TRUE(fresh);
  CHKKY_State().CurrentIE = fresh;
  std::vector<std::string> rows;
  user_.AnswerWith(Look([&](Msgbxform& d) { rows = Rows(d); }, Press("&OK", 1)));
  SAV_LoadFormData(CHKKY_CurIEHref());
  EXPECT_EQ(rows, std::vector<std::string>{"1,\"Ann Lee\"  "});
  // Every stored field reads back from the live page as stored, the line
  // break before the digits included.
  auto filled = Fields(fresh);
  EXPECT_EQ(Get("1", "V#note", store_ + "1"), "first line&#10;123 second");
  for (const std::string& key : {"who", "mail", "user[city]", "pick", "note"}) EXPECT_EQ(filled[key], typed.at(key)) << key;
  EXPECT_EQ(filled["ok=y"], "1");
  EXPECT_EQ(filled["size=l"], "1");
  EXPECT_EQ(filled["size=s"], "0");
  // What is not stored keeps the fresh page's own value: the password
  // empty, the hidden field as served, the many-choice list untouched.
  EXPECT_EQ(filled["pw"], "");
  EXPECT_EQ(filled["tag"], "orig");
  EXPECT_EQ(filled["many"], "");
  filled["pw"] = typed.at("pw");
  filled["tag"] = typed.at("tag");
  filled["many"] = typed.at("many");
  EXPECT_EQ(filled, typed);
  EXPECT_EQ(user_.PendingAnswers(), 0u);
}

// Four saves from the live page; in the grid the second row is removed and
// the rows after it copied into another folder's store. The rows keep
// their records: the second row now fills the third record into a fresh
// load, and the other store, made the current one, fills its copy of the
// fourth.
TEST_F(SavFormsInChromium, RemovedAndCopiedRowsFillTheirOwnRecords) {
  server_.Add(0, "/f.htm",
              {"<html><head><title>Notes</title></head><body><form><input name='who'>"
               "<input type='checkbox' name='ok' value='y'><textarea name='note'></textarea></form></body></html>"});
  const std::string url = server_.Origin(0) + "/f.htm";
  const BrowserRef page = browser_->Open(url);
  ASSERT_TRUE(page);
  handler_errors_.clear();
  struct Typed {
    const char* who;
    bool ok;
    const char* note;
  };
  const std::vector<Typed> saves = {
      {"Ann", false, "a"}, {"Bob", true, "b"}, {"Cid", true, "line\n42"}, {"Dan", false, "x\r\n7 y"}};
  for (const Typed& t : saves) {
    Type(page, "who", "Value", JsonValue::Str(t.who));
    Type(page, "ok", "CHECKED", JsonValue::Boolean(t.ok));
    Type(page, "note", "Value", JsonValue::Str(t.note));
    SaveFormContents(page);
  }
  ASSERT_EQ(Get("Main", "MaxNo", store_ + "1"), "4");

  const BrowserRef fresh = browser_->Open(url);
  ASSERT_TRUE(fresh);
  CHKKY_State().CurrentIE = fresh;
  std::vector<std::string> shown;
  user_.AnswerWith(Press("R&emove ", 2));
  user_.AnswerWith(Press("Copy to Other &Folder ...", 2, 3));
  user_.AnswerWith(Press("&OK", 0, 0, "C:\\Other Forms"));
  user_.AnswerWith(Look([&](Msgbxform& d) { shown = Rows(d); }, Press("&OK", 2)));
  SAV_LoadFormData(CHKKY_CurIEHref());
  EXPECT_EQ(shown, (std::vector<std::string>{"1,Ann", "3,Cid", "4,Dan"}));
  auto filled = Fields(fresh);
  EXPECT_EQ(filled["who"], "Cid");
  EXPECT_EQ(filled["ok=y"], "1");
  EXPECT_EQ(filled["note"], "line\n42");

  // The other folder made the current store: its own rows 1 and 2 are the
  // copies of records 3 and 4; the second fills Dan's values.
  user_.AnswerWith(Press("Change &Directory ..."));
  user_.AnswerWith(Press("&OK", 0, 0, "C:\\Other Forms"));
  user_.AnswerWith(Look([&](Msgbxform& d) { shown = Rows(d); }, Press("&OK", 2)));
  SAV_LoadFormData(CHKKY_CurIEHref());
  EXPECT_EQ(shown, (std::vector<std::string>{"1,Cid", "2,Dan"}));
  filled = Fields(fresh);
  EXPECT_EQ(filled["who"], "Dan");
  EXPECT_EQ(filled["ok=y"], "0");
  // A textarea gives its line breaks as LF.
  EXPECT_EQ(filled["note"], "x\n7 y");
  EXPECT_EQ(SAV_FormsState().Dir, "C:\\Other Forms\\");
  EXPECT_EQ(user_.PendingAnswers(), 0u);
}

}  // namespace
}  // namespace velto::testing
