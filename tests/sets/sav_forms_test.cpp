// The form-data store: records filed from captures, rows that keep their
// records through Remove, records copied into another folder's store, the
// folder question and the grids answered through TestUser, and filling into
// a page of the fake browser.
#include <gtest/gtest.h>

#include "browse/chkky_state.h"
#include "common/ini/ini.h"
#include "runtime/clock.h"
#include "sets/saving/sav_forms.h"
#include "tests/sets/sav_forms_fixture.h"
#include "testing/ie_access_fake.h"

namespace velto::testing {
namespace {

using web::JsonValue;

constexpr const char* kUrlA = "http://forms.test/a?x=1";
constexpr const char* kUrlB = "http://forms.test/b";

class SavFormsTest : public FormStoreTest {
 protected:
  void SetUp() override {
    FormStoreTest::SetUp();
    web::IE_SetAccess(&fake_);
    page_ = fake_.AddWindow(kUrlA, "Form page");
    for (const char* name : {"who", "note"}) {
      fake_.AddElement(page_, {{"Type", JsonValue::Str("text")}, {"Name", JsonValue::Str(name)}});
    }
    fake_.AddElement(page_, {{"Type", JsonValue::Str("checkbox")}, {"Name", JsonValue::Str("ok")},
                             {"Value", JsonValue::Str("y")}});
    CHKKY_State().CurrentIE = page_;
  }
  void TearDown() override {
    web::IE_SetAccess(nullptr);
    FormStoreTest::TearDown();
  }

  // A capture as the key-request server writes it, the page's HTML after
  // its block.
  // `odd` adds a key of no field kind.
  std::string Capture(const std::string& name, const std::string& url, const std::string& who,
                      const std::string& note = "", bool odd = false) {
    const std::string path = "C:\\Velto Data\\pages\\" + name;
    prefix_.WriteFile(path, "<!--ORL\r\nlocationname=Form page\r\nlocationurl=" + url +
                                "\r\ndocument.title=Form page\r\nHvFrames=False\r\n[FormContents]\r\nV#who=" + who +
                                "\r\nC#ok#y=True\r\nV#note=" + note + "\r\nX#pw=secret\r\n" +
                                (odd ? "AllUQID={V#who}|{X#pw}|{C#ok#y}|{V#note}" : "AllUQID={V#who}|{C#ok#y}|{V#note}") +
                                "\r\nORL-->\r\n"
                                "<html><body><form><input name=who></form></body></html>\r\n");
    return path;
  }
  void Save(const std::vector<std::string>& captures) {
    std::string list;
    for (const std::string& c : captures) list += (list.empty() ? "" : "|") + c;
    INI_PutV("PB1", "PList", IniValue(list), detl_);
    SAV_SaveFormData("PB1");
  }
  std::string Field(std::size_t i) { return fake_.windows[0].elements[i].Get("Value").AsString(); }

  web::FakeIeAccess fake_;
  web::BrowserRef page_;
};

TEST_F(SavFormsTest, SavesNumberedRecordsPerUrlAndKeepsOnlyFieldKeys) {
  runtime::ScopedVirtualClock clock(46000.0 + (13 * 3600 + 7 * 60 + 42) / 86400.0);
  Save({Capture("c1.txt", kUrlA, "Ann", "a&#10;123", true), Capture("c2.txt", kUrlB, "Bea")});
  clock.clock().AdvanceSeconds(10);  // the same minute
  Save({Capture("c3.txt", kUrlA, "Bob")});

  // The index: each URL once, its data file, its last record.
  EXPECT_EQ(Get("Main", "Parm", index_), std::string(kUrlA) + "|" + kUrlB);
  EXPECT_EQ(Get("Main", "MaxNo", index_), "2");
  EXPECT_EQ(Get(kUrlA, "Parm", index_), "1");
  EXPECT_EQ(Get(kUrlB, "Parm", index_), "2");
  EXPECT_EQ(Get(kUrlA, "LastData", index_), "2|09 Dec 2025|13:07:00|Bob||");
  // The data file: its page, two records, each row led by its number.
  const std::string file = store_ + "1";
  EXPECT_EQ(Get("Main", "locationurl", file), kUrlA);
  EXPECT_EQ(Get("Main", "SelFromFramDoc.location.href", file), kUrlA);
  EXPECT_EQ(Get("Main", "locationname", file), "Form page");
  EXPECT_EQ(Get("Main", "MaxNo", file), "2");
  EXPECT_EQ(Get("Main", "Parm", file),
            "{1|09 Dec 2025|13:07:00|Ann|a&#10;123|}|{2|09 Dec 2025|13:07:00|Bob||}");
  EXPECT_EQ(Get("1", "AllUQID", file), "{V#who}|{C#ok#y}|{V#note}");
  EXPECT_EQ(Get("1", "V#note", file), "a&#10;123");
  EXPECT_EQ(Get("1", "C#ok#y", file), "True");
  EXPECT_EQ(Get("1", "dt", file), "09 Dec 2025");
  // A key of no field kind is neither listed nor stored, and is logged.
  EXPECT_EQ(prefix_.ReadFile(file).find("secret"), std::string::npos);
  EXPECT_EQ(handler_errors_, std::vector<std::string>{"SAV_StoreFormRecord: 5 A field key that is not stored was dropped: X#pw"});
  handler_errors_.clear();
  // The captures are gone; each save was told, also one that named no file.
  EXPECT_FALSE(prefix_.Exists("C:\\Velto Data\\pages\\c1.txt"));
  Save({});
  EXPECT_EQ(posted_, std::vector<std::string>(3, "Form Data Saved."));
}

// Bracketed field names, as many web forms name their fields, are filed
// and filled like any other; a key that cannot stand in the store is not.
TEST_F(SavFormsTest, BracketedFieldNamesAreKeptAndFilled) {
  fake_.AddElement(page_, {{"Type", JsonValue::Str("text")}, {"Name", JsonValue::Str("user[city]")}});
  fake_.AddElement(page_, {{"Type", JsonValue::Str("checkbox")}, {"Name", JsonValue::Str("tags[]")},
                           {"Value", JsonValue::Str("a")}});
  const std::string path = "C:\\Velto Data\\pages\\b.txt";
  prefix_.WriteFile(path, "<!--ORL\r\nlocationurl=" + std::string(kUrlA) +
                              "\r\n[FormContents]\r\nV#user[city]=Oslo\r\nC#tags[]#a=True\r\n"
                              "AllUQID={V#user[city]}|{C#tags[]#a}|{C#x#a=b}\r\nORL-->\r\n");
  Save({path});
  EXPECT_EQ(Get("1", "AllUQID", store_ + "1"), "{V#user[city]}|{C#tags[]#a}");
  EXPECT_EQ(Get("1", "V#user[city]", store_ + "1"), "Oslo");
  EXPECT_EQ(handler_errors_,
            std::vector<std::string>{"SAV_StoreFormRecord: 5 A field key that is not stored was dropped: C#x#a=b"});
  handler_errors_.clear();
  user_.AnswerWith(Press("&OK", 1));
  SAV_LoadFormData(kUrlA);
  EXPECT_EQ(Field(3), "Oslo");
  EXPECT_TRUE(fake_.windows[0].elements[4].Get("CHECKED").AsBool());
  EXPECT_EQ(user_.PendingAnswers(), 0u);
}

TEST_F(SavFormsTest, ARemovedRowLeavesEveryOtherRowWithItsOwnRecord) {
  Save({Capture("c1.txt", kUrlA, "Ann"), Capture("c2.txt", kUrlA, "Bob", "b"),
        Capture("c3.txt", kUrlA, "Cid", "line&#10;42")});
  std::vector<std::string> shown;
  user_.AnswerWith(Press("R&emove ", 2));
  user_.AnswerWith(Look([&](Msgbxform& d) { shown = Rows(d); }, Press("&OK", 2)));
  SAV_LoadFormData(kUrlA);
  EXPECT_EQ(shown, (std::vector<std::string>{"1,Ann", "3,Cid"}));
  // Row 2 is record 3: its values, the line break before the digits intact.
  EXPECT_EQ(Field(0), "Cid");
  EXPECT_EQ(Field(1), "line\n42");
  EXPECT_TRUE(fake_.windows[0].elements[2].Get("CHECKED").AsBool());
  // The record itself stays; only its row went.
  EXPECT_EQ(Get("2", "V#who", store_ + "1"), "Bob");
  EXPECT_EQ(user_.PendingAnswers(), 0u);
}

TEST_F(SavFormsTest, CopiedRowsBecomeNewRecordsOfTheOtherFoldersStore) {
  Save({Capture("c1.txt", kUrlA, "Ann"), Capture("c2.txt", kUrlA, "Bob"), Capture("c3.txt", kUrlA, "Cid"),
        Capture("c4.txt", kUrlA, "Dan")});
  // Record 2's row removed; rows 2..3 are records 3 and 4. The folder is
  // typed without its closing "\".
  user_.AnswerWith(Press("R&emove ", 2));
  user_.AnswerWith(Press("Copy to Other &Folder ...", 2, 3));
  user_.AnswerWith(Press("&OK", 0, 0, "C:\\Other Forms"));
  user_.AnswerWith(Press("&Cancel"));
  SAV_LoadFormData(kUrlA);
  const std::string other = "C:\\Other Forms\\";
  EXPECT_EQ(Get(kUrlA, "Parm", other + "formsinx.ini"), "1");
  EXPECT_EQ(Get("Main", "MaxNo", other + "1"), "2");
  EXPECT_EQ(Get("1", "V#who", other + "1"), "Cid");
  EXPECT_EQ(Get("2", "V#who", other + "1"), "Dan");
  EXPECT_EQ(Get("Main", "locationurl", other + "1"), kUrlA);
  EXPECT_EQ(Get(kUrlA, "LastData", other + "formsinx.ini"), "2|" + Get("4", "dt", store_ + "1") + "|" +
                                                                Get("4", "tm", store_ + "1") + "|Dan||");
  // Copying keeps the current store and remembers the folder.
  EXPECT_EQ(Get("Main", "FrmDataDir", settings_), "");
  EXPECT_EQ(Get("Main", "LastFrmDataDir", settings_), other);
  EXPECT_EQ(SAV_FormsState().IndexIni, index_);
  EXPECT_EQ(user_.PendingAnswers(), 0u);
}

TEST_F(SavFormsTest, LoadingWithoutDataOffersEveryUrlAndNoPageNoGrid) {
  Save({Capture("c1.txt", kUrlB, "Bea")});
  // No page: the message only.
  std::string said;
  user_.AnswerWith(Look([&](Msgbxform& d) { said = d.fMsg.Caption(); }, Press("&OK")));
  SAV_LoadFormData("");
  EXPECT_EQ(said.rfind("NO active IE window.", 0), 0u);
  // A page without data: all URLs, then the chosen URL's records.
  std::vector<std::string> urls;
  user_.AnswerWith(Press("&Yes"));
  user_.AnswerWith(Look(
      [&](Msgbxform& d) {
        for (std::int32_t r = 1; r < d.fGrid(0).Rows(); ++r) urls.push_back(d.fGrid(0).TextMatrix(r, 1));
      },
      Press("&OK", 1)));
  user_.AnswerWith(Press("&OK", 1));
  SAV_LoadFormData(kUrlA);
  EXPECT_EQ(urls, std::vector<std::string>{kUrlB});
  EXPECT_EQ(Field(0), "Bea");
  EXPECT_EQ(user_.PendingAnswers(), 0u);
}

TEST_F(SavFormsTest, TheFolderQuestionChoosesAndKeepsTheStore) {
  prefix_.MakeDir("C:\\Forms");
  struct Case {
    const char* name;
    std::string stored;        // [Main] FrmDataDir before
    std::vector<Step> steps;   // answers of the folder box
    std::string index;         // the index answered ("" none)
    std::string stored_after;  // [Main] FrmDataDir after
  };
  const std::vector<Case> cases = {
      {"typed folder gets its closing separator", "", {Press("&OK", 0, 0, "C:\\Forms")},
       "C:\\Forms\\formsinx.ini", "C:\\Forms\\"},
      {"program folder is the data folder's svdforms", "C:\\Forms\\", {Press("Use &Program Dir")},
       index_, ""},
      {"cancel changes nothing", "C:\\Forms\\", {Press("&Cancel")}, "", "C:\\Forms\\"},
      {"the same folder changes nothing", "C:\\Forms", {Press("&OK", 0, 0, "C:\\Forms\\")}, "", "C:\\Forms"},
      {"a bad name asks again", "",
       {Press("&OK", 0, 0, "Forms"), Press("&OK"), Press("&OK", 0, 0, "C:\\Forms\\New")},
       "C:\\Forms\\New\\formsinx.ini", "C:\\Forms\\New\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    INI_PutV("Main", "FrmDataDir", IniValue(c.stored), settings_);
    SAV_FormsState().reset();
    for (const Step& s : c.steps) user_.AnswerWith(s);
    std::string index;
    EXPECT_EQ(SAV_FormDataDir(true, true, index), c.stored);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(Get("Main", "FrmDataDir", settings_), c.stored_after);
    if (!c.index.empty()) EXPECT_EQ(SAV_FormsState().IndexIni, c.index);
    EXPECT_EQ(user_.PendingAnswers(), 0u);
  }
  EXPECT_TRUE(prefix_.Exists("C:\\Forms\\New"));
  // Without a question: the stored folder, given its closing separator.
  INI_PutV("Main", "FrmDataDir", IniValue("C:\\Forms"), settings_);
  std::string index;
  SAV_FormDataDir(false, true, index);
  EXPECT_EQ(index, "C:\\Forms\\formsinx.ini");
  EXPECT_EQ(SAV_FormsState().Dir, "C:\\Forms\\");
}

}  // namespace
}  // namespace velto::testing
