// A page saved from the browser with its components: the captured page is
// written into the chosen folder, its request goes into the set, and the
// real page fetcher and localiser fetch the style sheet, the image and the
// inline frame's document into the component folder; the page file then
// names those local files, so it opens from disk without the network.
#include <gtest/gtest.h>

#include <regex>

#include "browse/chkky_pages.h"
#include "channel/fetcherr.h"
#include "channel/lcl_names.h"
#include "channel/lcl_state.h"
#include "common/files/fn.h"
#include "common/ini/ini.h"
#include "common/text/url.h"
#include "platform/loop.h"
#include "runtime/text.h"
#include "sets/grab/grab_links.h"
#include "sets/window/run_msg.h"
#include "sets/saving/sav_page.h"
#include "tests/sets/road/set_road_fixture.h"
#include "tests/sets/save_answers.h"
#include "testing/ie_access_fake.h"

namespace velto::testing {
namespace {

const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, 'p');

HttpServer::Reply Site(const HttpServer::Request& req, HttpServer&) {
  HttpServer::Reply r;
  if (req.path == "/site/img.png") {
    r.headers.push_back({"Content-Type", "image/png"});
    r.body = kPng;
  } else if (req.path == "/site/s.css") {
    r.headers.push_back({"Content-Type", "text/css"});
    r.body = "p { color: red }";
  } else {
    r.headers.push_back({"Content-Type", "text/html"});
    r.body = "<html><body><p>inner frame</p><img src=\"img.png\"></body></html>";
  }
  return r;
}

class SavPageRoadTest : public SetRoadTest {
 protected:
  void TearDown() override {
    web::IE_SetAccess(nullptr);
    SetRoadTest::TearDown();
  }
  // The browser shows the page; its capture is listed in section PB1 as the
  // key-request server lists it.
  void Show(const std::string& url, const std::string& title, const std::string& html) {
    web::BrowserRef b = fake_.AddWindow(url, title);
    web::JsonValue top = web::JsonValue::MakeObject();
    top.Set("Frames.length", web::JsonValue::Num(0));
    top.Set("Title", web::JsonValue::Str(title));
    top.Set("outerHTML", web::JsonValue::Str(html));
    fake_.frames[""] = top;
    web::IE_SetAccess(&fake_);
    AcReqRec rec;
    rec.SaveMode = "c";
    rec.InfoFile = LCL_State().gPAFN_DirPages + "~saved\\cap.htm";
    rec.WantFrames = "False";
    prefix_.MakeDir(FN_Dir(rec.InfoFile));
    std::string files;
    CHKKY_WritePageFile(rec, b, files);
    ASSERT_FALSE(files.empty());
    INI_PutV("PB1", "PList", files, GRAB_State().DetlIni);
  }
  web::FakeIeAccess fake_;
};

TEST_F(SavPageRoadTest, ComponentsOfASavedPageAreFetchedIntoItsComponentFolder) {
  HttpServer server(Site);
  START_Main("");
  BlocksSetfrm& w = Window("S1", server, {"/site/f.htm"});
  SET_SetCurrentWin(wins_.back());
  SET_State().SaveSetSecName = "S1";
  if (GRAB_State().DetlIni.empty()) GRAB_State().DetlIni = std::string(kDataDir) + "\\param\\Hoarddetl.ini";
  const std::string dir = "C:\\Saved Pages\\";
  prefix_.MakeDir(dir);
  AnsweringSaveUi save_ui;
  save_ui.dir = dir;
  save_ui.name = "Saved";
  save_ui.complete = true;
  save_ui.set_win = &w.View();
  std::vector<std::string> messages;
  ScopedRunMessages run_messages([&](const std::string& text) { messages.push_back(text); });
  Show(server.Url("/site/page.htm"), "Saved",
       "<html><head><title>Saved</title><link rel=\"stylesheet\" href=\"s.css\"></head>"
       "<body><p>outer text</p><img src=\"img.png\"><iframe src=\"f.htm\"></iframe></body></html>");
  SAV_SavePage("PB1", false);
  EXPECT_TRUE(messages.empty()) << ::testing::PrintToString(messages);
  const std::string page = dir + "Saved.htm", comp = dir + "Saved\\";
  ASSERT_TRUE(prefix_.Exists(page));

  // The saved page's item waits until its components are there.
  ASSERT_TRUE(platform::RunNestedUntil([&] { return !Waiting("Saved"); }, kRoadWaitMs))
      << ::testing::PrintToString(errors_);
  EXPECT_EQ(Listed(w, kColGreen).count("Saved"), 1u) << ::testing::PrintToString(Listed(w, kColGreen));

  // Each component is in the component folder, with its bytes.
  auto local = [&](const std::string& path) {
    std::string scheme, norm, fragment;
    VbBool is_file = kFalse;
    return LCL_LocalFileForURL(server.Url(path), scheme, is_file, norm, fragment, comp, kTrue, kFalse);
  };
  EXPECT_EQ(prefix_.ReadFile(local("/site/img.png")), kPng);
  EXPECT_NE(prefix_.ReadFile(local("/site/s.css")).find("color: red"), std::string::npos);
  const std::string frame = prefix_.ReadFile(local("/site/f.htm"));
  EXPECT_NE(frame.find("inner frame"), std::string::npos);
  // The frame's own image is the page's: one local file for both.
  EXPECT_NE(frame.find(FN_FileName(local("/site/img.png"))), std::string::npos) << frame;

  // The page file names those files: every src and href of the image, the
  // style sheet and the frame resolves to a file on disk.
  const std::string text = prefix_.ReadFile(page);
  EXPECT_NE(text.find("outer text"), std::string::npos);
  const std::regex attr(R"re(<(img|link|iframe)\b[^>]*?\b(src|href)\s*=\s*["']?([^"' >]+))re", std::regex::icase);
  std::set<std::string> tags;
  for (std::sregex_iterator it(text.begin(), text.end(), attr), end; it != end; ++it) {
    const std::string tag = (*it)[1], ref = (*it)[3];
    SCOPED_TRACE(tag + " " + ref);
    tags.insert(runtime::LCase(tag));
    EXPECT_EQ(ref.find("http"), std::string::npos);
    std::string windows = ref;
    if (windows.starts_with("file:")) {
      windows = H_FileURLToPath(windows);
    } else {
      windows = dir + runtime::Replace(windows, "/", "\\");
    }
    EXPECT_TRUE(prefix_.Exists(windows)) << windows;
  }
  EXPECT_EQ(tags, (std::set<std::string>{"iframe", "img", "link"})) << text;
}

}  // namespace
}  // namespace velto::testing
