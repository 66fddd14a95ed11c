// A single image or link saved by request: the Save Page Options dialog
// chooses folder and name, the request for the chosen path goes Blue into
// the set, and the real page fetcher and localiser store the item there.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/ini/ini.h"
#include "dialogs/msgbxform.h"
#include "testing/test_user.h"
#include "sets/window/blockssetfrm.h"
#include "sets/saving/sav_item.h"
#include "sets/state/set_state.h"
#include "tests/dialogs/dialog_buttons.h"
#include "tests/integration/http_server.h"
#include "tests/sets/road/set_road_fixture.h"

namespace velto::testing {
namespace {

HttpServer::Reply Items(const HttpServer::Request& req, HttpServer&) {
  HttpServer::Reply r;
  if (req.path.starts_with("/img")) {
    r.headers.push_back({"Content-Type", "image/png"});
    r.body = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, 'x');
  } else {
    r.headers.push_back({"Content-Type", "text/html"});
    r.body = "<html><body>" + req.path + "</body></html>";
  }
  return r;
}

class SavItemRoadTest : public SetRoadTest {
 protected:
  // Saves one item, the dialog answered with folder and name; the request
  // file written into the folder's "~data".
  std::string Save(platform::TestUser& user, const std::string& url, const std::string& doc_url,
                   const std::string& name, const std::string& kind) {
    user.AnswerWith([&user, name](platform::Form& f) {
      Msgbxform& d = Dlg(f);
      d.fTextBox(d.fTextBox.Exists(3) ? 3 : 0).SetText(kFolder);
      d.fTextBox(d.fTextBox.Exists(5) ? 5 : 0).SetText(name);
      user.Click(Button(f, "&OK"));
    });
    const auto before = Requests();
    SAV_SaveItem(url, "Doc", doc_url, "Saved From Doc", true, kind);
    EXPECT_EQ(user.PendingAnswers(), 0u);
    for (const std::string& r : Requests()) {
      if (!before.contains(r)) return r;
    }
    return {};
  }
  std::set<std::string> Requests() {
    std::set<std::string> out;
    const std::string dir = std::string(kFolder) + "~data\\";
    if (!prefix_.Exists(dir)) return out;
    for (const auto& e : std::filesystem::directory_iterator(prefix_.NativeExact(dir))) {
      out.insert(dir + e.path().filename().string());
    }
    return out;
  }
  static constexpr const char* kFolder = "C:\\Saved Items\\";
};

TEST_F(SavItemRoadTest, AnImageAndALinkBecomeBlueRequestsForThePathsChosenInTheDialog) {
  HttpServer server(Items);
  START_Main("");
  BlocksSetfrm& w = Window("S1", server, {"/p1"});
  SET_SetCurrentWin(wins_.back());
  SET_State().SaveSetSecName = "S1";
  prefix_.MakeDir("C:\\Saved Items");
  platform::TestUser user;
  auto items = [&] {
    std::int32_t n = 0;
    for (std::int16_t c : kColours) n += w.pUbndLst(c);
    return n;
  };
  const std::int32_t before = items();

  // An image keeps its extension and is marked as an image; a link without
  // an extension of its own gets "qimg" and no kind.
  const std::string img_req = Save(user, server.Url("/img7.png"), server.Url("/p1"), "logo", "GrabIMG");
  const std::string link_req = Save(user, server.Url("/page?x=1"), server.Url("/p1"), "page", "");
  ASSERT_FALSE(img_req.empty());
  ASSERT_FALSE(link_req.empty());
  EXPECT_EQ(items(), before + 2);
  const std::string img = std::string(kFolder) + "logo.png", link = std::string(kFolder) + "page.qimg";
  // The request's one link is the last section its list names.
  auto over = [](const std::string& req) {
    const std::string list = INI_GetV("Main", "AbsURLs", req, INI_MissingMode::kEmpty);
    return INI_GetV(list.substr(list.rfind('|') + 1), "OverrdPAFN", req, INI_MissingMode::kEmpty);
  };
  const std::string img_over = over(img_req), link_over = over(link_req);
  EXPECT_EQ(img_over.find(img), 0u) << img_over;
  EXPECT_NE(img_over.find("GrabIMG"), std::string::npos) << img_over;
  EXPECT_EQ(link_over.find(link), 0u) << link_over;
  EXPECT_EQ(link_over.find("GrabIMG"), std::string::npos) << link_over;
  for (const std::string& req : {img_req, link_req}) {
    for (const char* key : {"EM", "EN", "EP"}) EXPECT_EQ(INI_GetV("Main", key, req, INI_MissingMode::kEmpty), "True");
    EXPECT_EQ(INI_GetV("Main", "locationname", req, INI_MissingMode::kEmpty), "Doc");
  }

  // The real fetcher and localiser store both at the chosen paths, beside
  // the component folders, and the items go Green.
  ASSERT_TRUE(platform::RunNestedUntil([&] { return !Waiting("Saved From Doc"); }, kRoadWaitMs))
      << ::testing::PrintToString(errors_);
  const Paths green = Listed(w, kColGreen);
  EXPECT_EQ(green.count("Saved From Doc"), 2u) << ::testing::PrintToString(green);
  EXPECT_TRUE(Listed(w, kColRed).empty());
  EXPECT_EQ(prefix_.ReadFile(img), std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, 'x'));
  // The link is a page: stored localised, with its text.
  EXPECT_NE(prefix_.ReadFile(link).find(">/page?x=1"), std::string::npos) << prefix_.ReadFile(link);
  EXPECT_FALSE(prefix_.Exists(img + ".###"));
}

}  // namespace
}  // namespace velto::testing
