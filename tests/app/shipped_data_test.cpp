// The data folder as scripts/install lays it out from data/: every file the
// code opens from it is there, and a first start on it, the menu, Show Next,
// each options dialog and a save ask no question about a missing settings
// entry and show no "*** not found ***" value.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>

#include "app/startup.h"
#include "options/abt.h"
#include "options/opt_fetcher.h"
#include "options/opt_grab.h"
#include "options/opt_savepage.h"
#include "options/opt_view.h"
#include "pages/lst_index_page.h"
#include "platform/controls/label.h"
#include "platform/controls/text_box.h"
#include "platform/headless.h"
#include "testing/test_user.h"
#include "sets/window/blockssetfrm.h"
#include "sets/state/set_state.h"
#include "tests/app/app_fixture.h"

namespace velto::testing {
namespace {

namespace fs = std::filesystem;

// File names that appear in the code as text but are not read from the
// shipped data: files the programs make, pages of the maker's site, and
// examples in comments.
const std::map<std::string, std::string> kNotShipped = {
    {"altfiles.ini", "made when an INI file moves to an alternative file"},
    {"chkky.ini", "the key request channel, made at start"},
    {"chkkyopt.ini", "the key server's options, made when first written"},
    {"dc_fromiec.ini", "the context-command queue, made at start"},
    {"dc_get2locl.ini", "a queue file, made at start"},
    {"dc_locl2velto.ini", "a queue file, made at start"},
    {"formsinx.ini", "the form-data index, made with the first record"},
    {"hoardsvd.ini", "saved pages, made with the first save"},
    {"hoardsvdsets.ini", "saved sets, made with the first saved set"},
    {"openspiders.ini", "made when first written"},
    {"reinstall.ini", "the repair's record, made when files are restored"},
    {"veltoaddin.ini", "the add-in choice, kept in the browser profile"},
    {"xcplst.ini", "a page folder's exception list, made with its pages"},
    {"lastindex.htm", "the index page, written by \" List All \""},
    {"uninstall.htm", "a page of the maker's site"},
    {"chkversion-veltohoard2003.htm", "a page of the maker's site"},
    {"orl.ini", "the second half of the name Hoardorl.ini"},
    {"name.ini", "an example in a comment"},
    {"file0001.txt", "an example in a comment"},
    {"file.1.txt", "an example in a comment"},
    {"dc_get2locl1.2.ini", "a queue's side file, made when the queue grows"},
    {"xxxx.htm", "a stand-in name for any page"},
};

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

class ShippedDataTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    platform::HeadlessBackend::Instance().SetQuiet(true);
    user_.Reset();
  }
  void TearDown() override {
    user_.Reset();
    EndStartedVelto();
    AppFixture::TearDown();
  }
  // The questions about missing entries asked so far.
  std::vector<std::string> MissingEntryQuestions() const {
    std::vector<std::string> out;
    for (const std::string& m : messages_) {
      if (m.find("Entry or section of ini file missing") != std::string::npos) out.push_back(m);
    }
    for (const std::string& e : errors_) {
      if (e.find("INIMsg_Section_EN_Missing") != std::string::npos) out.push_back(e);
    }
    return out;
  }
  // Answers the next dialog: every text it shows is kept in shown_, then Esc.
  void ReadAndLeave() {
    user_.AnswerWith([this](platform::Form& f) {
      for (platform::Control* c : f.Controls()) {
        if (!c->IsLoaded() || !c->Visible()) continue;
        if (auto* box = dynamic_cast<platform::TextBox*>(c)) shown_.push_back(f.Caption() + ": " + box->Text());
        if (auto* label = dynamic_cast<platform::Label*>(c)) shown_.push_back(f.Caption() + ": " + label->Caption());
      }
      user_.PressKey(platform::vbKeyEscape);
    });
  }

  platform::TestUser user_;
  std::vector<std::string> shown_;
};

TEST_F(ShippedDataTest, EveryFileTheCodeOpensFromTheDataFolderIsShipped) {
  // The files, at the paths the code itself builds.
  std::vector<std::string> paths = {ABT_StartTemplate(), ABT_StartPage()};
  for (std::string_view name : {kIdxTop, kIdxSumHeader, kIdxSumLine, kIdxListHeader, kIdxEntry, kIdxListEnd, kIdxEof}) {
    paths.push_back(PAFN_DataPath(std::string(name), "param", kFalse));
  }
  for (const std::string& p : paths) EXPECT_TRUE(prefix_.Exists(p)) << p;

  // Every other file name the code spells out is shipped under data/, or is
  // a file the programs make themselves.
  std::set<std::string> shipped;
  for (const auto& e : fs::recursive_directory_iterator(std::string(VELTO_SOURCE_DIR) + "/data")) {
    if (e.is_regular_file()) shipped.insert(Lower(e.path().filename().string()));
  }
  const std::regex literal(R"re("([A-Za-z0-9_.\-]+\.(ini|txt|htm))")re");
  std::set<std::string> unknown;
  for (const char* dir : {"app", "browse", "channel", "common", "dialogs", "fetcher", "keys", "localiser", "options",
                          "pages", "sets", "toolbar", "web"}) {
    for (const auto& e : fs::recursive_directory_iterator(std::string(VELTO_SOURCE_DIR) + "/" + dir)) {
      const std::string ext = e.path().extension().string();
      if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      std::ifstream in(e.path());
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      for (std::sregex_iterator m(text.begin(), text.end(), literal), end; m != end; ++m) {
        const std::string name = Lower((*m)[1].str());
        if (!shipped.contains(name) && !kNotShipped.contains(name)) unknown.insert(name + " (" + e.path().string() + ")");
      }
    }
  }
  EXPECT_TRUE(unknown.empty()) << ::testing::PrintToString(unknown);
}

TEST_F(ShippedDataTest, AFirstStartTheMenuShowNextTheOptionsAndASaveAskNothing) {
  InstallPrograms(VELTO_PAGEGRABBER_EXE, VELTO_LOCALISER_EXE);
  ::setenv("VELTO_PREFIX", prefix_.root().c_str(), 1);
  PAFN_State().reset();
  START_Paths().reset();
  START_Main("");
  EXPECT_TRUE(MissingEntryQuestions().empty()) << ::testing::PrintToString(MissingEntryQuestions());
  BlocksSetfrm* win = SET_CurrentWin();
  ASSERT_NE(win, nullptr);

  // The menu, then Show Next on the new, empty set.
  user_.AnswerPopup("");
  win->DoMnuKeys("RClick", "-1", false);
  win->DoMnuKeys("-ShwNxt", "-1", false);
  user_.Reset();

  // Each options dialog, left with Esc.
  const std::vector<std::pair<std::string, std::function<void()>>> dialogs = {
      {"page fetcher", [] { OPT_PgFetchDlg(); }},
      {"general", [] { OPT_GeneralDlg(); }},
      {"cache folder", [] { OPT_CacheDirDlg(); }},
      {"grab", [] { OPT_GrabOptsDlg(); }},
      {"link filter", [win] { OPT_LnkFltrDlg(win); }},
      {"view", [] { OPT_ViewDlg(nullptr); }},
      {"list", [] { OPT_ListShowDlg(); }},
      {"new-set defaults", [] { OPT_NewSetDfltDlg(); }},
      {"save page", [] {
         std::string section = "==";
         OPT_SavePgDlg(section);
       }},
  };
  for (const auto& [name, open] : dialogs) {
    SCOPED_TRACE(name);
    ReadAndLeave();
    open();
    EXPECT_EQ(user_.PendingAnswers(), 0u) << "the dialog did not show";
    user_.Reset();
  }
  for (const std::string& s : shown_) EXPECT_EQ(s.find(INI_NotFound), std::string::npos) << s;

  // A save of the page in front: the save-page options of the set for saved
  // pages, then the save.
  win->DoMnuKeys("EK", "-1", false);
  user_.Reset();

  EXPECT_TRUE(MissingEntryQuestions().empty()) << ::testing::PrintToString(MissingEntryQuestions());
}

}  // namespace
}  // namespace velto::testing
