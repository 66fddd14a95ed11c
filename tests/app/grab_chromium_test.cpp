// The grab on a real headless Chromium: a frameset from two loopback sites
// whose same-site frame holds the selection, saved by the key actions -20 and
// -10 through the key channel, then the queued-action runner and the grab
// with the program's own page check: the request file, the items on a set
// window, the page table and one fetch request per page.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <utility>

#include "browse/chkky_keys.h"
#include "browse/chkky_state.h"
#include "channel/dcreq.h"
#include "channel/fetcherr.h"
#include "channel/lcl_names.h"
#include "common/core/llist.h"
#include "common/files/fn.h"
#include "common/text/url.h"
#include "keys/kreq_client.h"
#include "pages/pg_check.h"
#include "pages/sets_settings.h"
#include "pages/uau_results.h"
#include "pages/uau_table.h"
#include "keys/chkky_poll.h"
#include "platform/key_state.h"
#include "platform/notice.h"
#include "sets/window/run_msg.h"
#include "testing/test_user.h"
#include "sets/window/blockssetfrm.h"
#include "sets/grab/grab_links.h"
#include "sets/saving/sav_frames.h"
#include "sets/store/set_intake.h"
#include "sets/state/set_state.h"
#include "sets/window/set_win_view.h"
#include "tests/app/app_fixture.h"
#include "tests/browse/loopback_server.h"
#include "tests/support/loop_wait.h"
#include "tests/dialogs/dialog_buttons.h"
#include "tests/keys/status_line_recorder.h"
#include "tests/sets/save_answers.h"
#include "web/browser_host.h"
#include "web/ie_access.h"
#include "web/ie_objs.h"

namespace velto::testing {
namespace {

using web::BrowserRef;
using web::JsonValue;

bool WaitFor(const std::function<bool()>& cond) { return testing::WaitOnLoop(cond); }

// The fetch and localisation of a saved page's components, bounded with
// room for a loaded two-core machine.
constexpr std::int64_t kFetchWaitMs = 180000;

// The address and text of every frame of a page, the top document first,
// then depth first in document order. Each frame is read in an isolated
// world of its own, so the frames of a page opened from disk (each a
// separate origin) are read like those of a web page.
struct FramesShown {
  std::vector<std::string> urls, texts;
};
FramesShown ShownFrames(const BrowserRef& page) {
  web::BrowserHost& host = web::BrowserHost::Get();
  FramesShown out;
  std::function<void(const web::JsonValue&)> walk = [&](const web::JsonValue& node) {
    out.urls.push_back(node.Get("frame").Get("url").AsString());
    web::JsonValue world = web::JsonValue::MakeObject();
    world.Set("frameId", node.Get("frame").Get("id"));
    const web::PageCall made = host.Call(page, "Page.createIsolatedWorld", world);
    web::JsonValue eval = web::JsonValue::MakeObject();
    eval.Set("expression", web::JsonValue::Str("document.body ? document.body.innerText : ''"));
    eval.Set("contextId", made.result.Get("executionContextId"));
    eval.Set("returnByValue", web::JsonValue::Boolean(true));
    const web::PageCall text = host.Call(page, "Runtime.evaluate", eval);
    out.texts.push_back(made.ok() && text.ok() ? text.result.Get("result").Get("value").AsString()
                                               : "(unread: " + made.message + text.message + ")");
    const web::JsonValue& children = node.Get("childFrames");
    for (std::size_t i = 0; i < children.Size(); ++i) walk(children.At(i));
  };
  walk(host.Call(page, "Page.getFrameTree", web::JsonValue::MakeObject()).result.Get("frameTree"));
  return out;
}

// A 1x1 GIF.
const std::string kGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
                       "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02"
                       "D\x01\x00;",
                       43);

class GrabChromiumTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    LoadScheduler();
    UAU_Init();
    UAU_InstallCheck();
    SET_InstallServices();
    LCL_State().gPAFN_DirPages = std::string(kDataDir) + "\\pages\\";
    prefix_.MakeDir(LCL_State().gPAFN_DirPages + "~saved");
    win_ = platform::NewForm<BlocksSetfrm>();
    win_->dSetSecName = "1";
    win_->Load();
    SET_SetCurrentWin(win_);
    GRAB_InstallUi(&ui_);
    INI_PutV("Main", "ES", "True", MainIni());
    INI_PutV("Main", "EL", "False", MainIni());
    CHKKY_State().reset();
    CHKKY_Hooks().reset();
    web::BrowserLaunch launch;
    launch.headless = true;
    web::BrowserHost::Get().SetLaunch(launch);
    web::IE_SetAccess(nullptr);
  }
  void TearDown() override {
    web::BrowserHost::Get().WatchEvents(nullptr);
    web::BrowserHost::Get().Stop();
    if (helpers_) EndStartedVelto();
    GRAB_InstallUi(nullptr);
    CHKKY_State().reset();
    win_.reset();
    AppFixture::TearDown();
  }

  // A text of the run with what varies per run (the loopback origins and
  // their ports) replaced by fixed names.
  std::string Normalise(std::string text) const {
    for (int o : {0, 1}) {
      const std::string origin = server_.Origin(o);
      const std::string port = origin.substr(origin.rfind(':') + 1);
      const std::string name = o == 0 ? "A" : "B";
      for (const auto& [from, to] : {std::pair{origin, "http://" + name + ".test"}, std::pair{port, "PORT" + name}}) {
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
          text.replace(at, from.size(), to);
        }
      }
    }
    return text;
  }
  static std::string Golden(const std::string& name) {
    std::ifstream in(std::string(VELTO_SOURCE_DIR) + "/tests/app/golden/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The real page fetcher and localiser, started as the start-up starts
  // them, with this run registered as their client and their results taken
  // into the page table and the set windows.
  void StartHelpers() {
    InstallPrograms(VELTO_PAGEGRABBER_EXE, VELTO_LOCALISER_EXE);
    ::setenv("VELTO_PREFIX", prefix_.root().c_str(), 1);
    helpers_ = true;
    DC_InitHelpers("", true);
    DC_State().client_id = "HoardChromiumTest";
    INI_PutV("Main", DC_State().client_id, DC_Sup().get2locl, DC_State().req_queue, kIniWriteDefault);
    DC_Intake().apply = UAU_TakeResult;
    SET_InstallIntake();
  }
  // Pumps the loop, taking the localiser's results, until `cond` holds.
  static bool WaitTaking(const std::function<bool()>& cond) {
    platform::LoopTimer look([] {});
    look.SetInterval(50);
    look.SetEnabled(true);
    return platform::RunNestedUntil(
        [&] {
          while (DC_TakeLoclResult()) {
          }
          return cond();
        },
        kFetchWaitMs);
  }

  // F2 as the key channel runs it: the page captured with its frames into
  // "pages\~saved\<name>.htm", then saved through the runner's EK.
  // Returns the run's details log.
  std::string PressSaveKeys(const std::string& name, const BrowserRef& page) {
    AcReqRec rec;
    rec.SaveMode = "c";
    rec.InfoFile = std::string(kDataDir) + "\\pages\\~saved\\" + name + ".htm";
    rec.WantDocProps = true;
    rec.WantFrames = "True";
    const std::string detl = START_Paths().detl;
    CHKKY_State().KeyReqIni = std::string(kDataDir) + "\\keyreq.ini";
    prefix_.WriteFile(CHKKY_State().KeyReqIni, "[K1]\r\nAction=-20|-10\r\nAcParm0=" + DC_AcRecToText(rec) +
                                                   "\r\nAcParm1=Main|SecListHoard|" + detl + "|EK\r\n");
    CHKKY_RunKeyActions("K1", true, 0, {page});
    return detl;
  }

  std::shared_ptr<BlocksSetfrm> win_;
  bool helpers_ = false;
  LoopbackServer server_;
  std::vector<std::string> status_, shown_;
  StatusLineRecorder status_line_{status_};
  // The user goes on past the link limit; the other questions are the grab's own.
  struct GoOnPastLimit : GrabDialogs {
    bool ConfirmLimit(double, SetWin*, const std::string&, std::string&, const std::string&, bool&) override {
      return true;
    }
  } ui_;
  ScopedRunMessages run_messages_{[this](const std::string& s) { shown_.push_back(s); }};
};

TEST_F(GrabChromiumTest, SelectedLinksOfAFrameBecomeItemsPagesAndFetches) {
  const std::string a = server_.Origin(0), b = server_.Origin(1);
  server_.Add(0, "/top.htm",
              {"<html><head><title>Frames</title></head><frameset cols='50%,50%'><frame src='/links.htm'>"
               "<frame src='" + b + "/other.htm'></frameset></html>"});
  server_.Add(0, "/links.htm",
              {"<html><head><title>Links</title><base href='" + a + "/dir/'></head>"
               "<body onload='getSelection().selectAllChildren(document.body)'>"
               "<a href='one.htm'>One</a> <a href='/abs.htm'>Abs</a> <a href='javascript:void(0)'>Js</a> "
               "<a href='mailto:x@h.test'>Mail</a> <a href='file:///etc/passwd'>File</a> "
               "<a href='" + b + "/two.htm'>Two</a> <A class=velto_cache HREF='/cached.htm'>Cached</a> "
               "<a href='one.htm#again'>One again</a> <img src='pic.gif'><img srcset='set.gif 2x'></body></html>"});
  server_.Add(1, "/other.htm", {"<html><body><a href='/hidden.htm'>Hidden</a></body></html>"});
  bool created = false;
  BrowserRef own, page, browser;
  ASSERT_TRUE(web::IE_OpenWindow(a + "/top.htm", created, own, false, false, page, browser, "", -1, -1, -1, -1));
  ASSERT_TRUE(WaitFor([&] { return web::IE_DocHref(page) == a + "/top.htm" && !web::IE_IsBusy(page, true); }));
  ASSERT_TRUE(WaitFor([&] { return web::IE_Access().FrameGet(page, {0}, "Selection.Type").result.AsString() == "Text"; }));

  // -20|-10: the page saved, the grab queued; the queue runs at once.
  AcReqRec rec;
  rec.SaveMode = "c";
  rec.InfoFile = std::string(kDataDir) + "\\pages\\~saved\\grab.htm";
  rec.WantSelection = rec.WantDocProps = rec.WantBrowserProps = true;
  rec.WantFrames = "True";
  const std::string detl = START_Paths().detl;
  CHKKY_State().KeyReqIni = std::string(kDataDir) + "\\keyreq.ini";
  prefix_.WriteFile(CHKKY_State().KeyReqIni, "[K1]\r\nAction=-20|-10\r\nAcParm0=" + DC_AcRecToText(rec) +
                                                 "\r\nAcParm1=Main|SecListHoard|" + detl + "|EZ\r\n");
  CHKKY_RunKeyActions("K1", true, 0, {page});

  // The request: the frame's selected links from 2 on (resolved against the
  // frame's address), the later of two links to one page, no script, mail,
  // file or cache link, no image.
  const std::string sets = SET_State().HoardSetsIni;
  const std::string req = INI_GetV("1", "SrcPAFNs4Hoardix", sets, INI_MissingMode::kEmpty);
  ASSERT_FALSE(req.empty()) << prefix_.ReadFile(detl);
  const std::vector<std::string> urls = {a + "/abs.htm", b + "/two.htm", a + "/one.htm#again"};
  EXPECT_EQ(Normalise(prefix_.ReadFile(req)), Golden("grab_request.ini"));
  EXPECT_EQ(status_, (std::vector<std::string>{"Found 3 Links. Adding to Lists and Requesting pages."}));
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_NE(shown_[0].find("(file:, mailto:, javascript:)"), std::string::npos) << shown_[0];
  // The items wait in Blue; every page has a key, a record and one fetch.
  SetWin& w = *SET_State().CurrentSetWin;
  EXPECT_EQ(w.pUbndLst(kClrBlue), 3);
  // The fetch requests on channel 2 of DC_ReqURL.ini, by URL.
  std::map<std::string, int> fetches;
  std::vector<std::int32_t> next(4, 1);
  QueueEntry end;
  QueueReadOptions only2;
  only2.chan_filter = "2";
  only2.handle_ctl = false;
  for (const QueueEntry& e : Q_ReadMany(DC_State().req_queue, next, kQSideFileSize, 100, end, only2)) {
    const DCReqRec r = DC_TextToRec(e.text);
    ++fetches[r.URL];
    EXPECT_TRUE(r.OutFile.ends_with(".###")) << r.OutFile;
  }
  // Per page: its key's record (file, kinds, parents) in the golden file;
  // the fetch id varies, so it is only checked set.
  std::string pages;
  for (const std::string& u : urls) {
    const std::string bare = u.substr(0, u.find('#'));
    const std::int32_t p = UAU_FindKeyInTable("", bare);
    ASSERT_GT(p, 0) << bare;
    L_ListL parents(0, 0);
    UAU_DirectParents(p, parents, false);
    std::string parent_keys;
    for (std::int32_t i = 1; i <= L_UbndL(parents, 0); ++i) parent_keys += "|" + UAU_GetKey(parents(i));
    pages += "[" + bare + "]\r\nFile=" + UAU_GetFld(kUauFldFile, p) + "\r\nKinds=" + UAU_GetFld(kUauFldKinds, p) +
             "\r\nParents=" + parent_keys + "\r\n";
    EXPECT_FALSE(UAU_GetFld(kUauFldFetchId, p).empty());
    EXPECT_TRUE(UAU_IsPending(p));
    EXPECT_EQ(fetches[bare], 1) << bare;
  }
  EXPECT_EQ(Normalise(pages), Golden("grab_pages.ini"));
  EXPECT_EQ(INI_GetV("PBSec1", "PList", detl, INI_MissingMode::kEmpty), "");
}

// Two tabs of one browser window, each with a page of its own site. The user
// switches to the second tab and presses the grab key: the grab takes that
// tab's page, and its result shows in the notice beside the browser; back on
// the first tab, the next grab takes the first page.
TEST_F(GrabChromiumTest, GrabTakesTheTabTheUserSwitchedTo) {
  const std::string a = server_.Origin(0), b = server_.Origin(1);
  server_.Add(0, "/a.htm", {"<html><head><title>A</title></head><body onload='getSelection().selectAllChildren(document.body)'>"
               "<a href='/a1.htm'>A1</a></body></html>"});
  server_.Add(1, "/b.htm", {"<html><head><title>B</title></head><body onload='getSelection().selectAllChildren(document.body)'>"
               "<a href='/b1.htm'>B1</a></body></html>"});
  // Velto opened the first tab; the user opened the second.
  bool created = false;
  BrowserRef own, first, browser, second;
  ASSERT_TRUE(web::IE_OpenWindow(a + "/a.htm", created, own, false, false, first, browser, "", -1, -1, -1, -1));
  web::BrowserHost& host = web::BrowserHost::Get();
  ASSERT_TRUE(host.CreatePage(b + "/b.htm", second).ok());
  for (const BrowserRef& p : {first, second}) {
    ASSERT_TRUE(WaitFor([&] { return web::IE_DocHref(p).ends_with(".htm") && !web::IE_IsBusy(p, true); }));
  }
  // The browser's window is the active one on the display.
  platform::UseTableKeyState().SetForeground({0, host.ProcessId()});
  // The status lines go to the browser through the key request channel.
  KREQ_InstallStatusLine(nullptr);
  CHKKY_State().KeyReqIni = std::string(kDataDir) + "\\keyreq.ini";
  // The grab key's actions: the page captured (a file of its own per grab),
  // then the grab queued.
  const std::string detl = START_Paths().detl;
  auto grab_key = [&](const std::string& name) {
    AcReqRec rec;
    rec.SaveMode = "c";
    rec.InfoFile = std::string(kDataDir) + "\\pages\\~saved\\" + name + ".htm";
    rec.WantSelection = rec.WantDocProps = rec.WantBrowserProps = true;
    const std::string& req = CHKKY_State().KeyReqIni;
    INI_PutV(name, "Action", "-20|-10", req, kIniWriteDefault);
    INI_PutV(name, "AcParm0", DC_AcRecToText(rec), req, kIniWriteDefault);
    INI_PutV(name, "AcParm1", "Main|SecListHoard|" + detl + "|EZ", req, kIniWriteDefault);
  };
  // The user brings a tab to the front; the key poll follows it, then the
  // grab key's actions run on the page it found. The request file made.
  auto switch_and_grab = [&](const BrowserRef& tab, const std::string& section) {
    JsonValue target = JsonValue::MakeObject();
    target.Set("targetId", JsonValue::Str(tab->target_id));
    EXPECT_TRUE(host.Call(nullptr, "Target.activateTarget", target).ok());
    EXPECT_TRUE(WaitFor([&] { return web::IE_Access().Get(tab, "Document.visibilityState").result.AsString() == "visible"; }));
    CHKKY_FindForegroundIE();
    std::vector<BrowserRef> list;
    bool found = false;
    std::int32_t index = 0;
    CHKKY_ForegroundIEIndex(list, found, index);
    EXPECT_TRUE(found);
    grab_key(section);
    CHKKY_RunKeyActions(section, found, index, list);
    // The grab's request file, listed with the set.
    const std::string req = std::string(kDataDir) + "\\pages\\~saved\\" + section + ".INI";
    EXPECT_NE(INI_GetV("1", "SrcPAFNs4Hoardix", SET_State().HoardSetsIni, INI_MissingMode::kEmpty).find(req),
              std::string::npos);
    return prefix_.ReadFile(req);
  };
  const std::string on_second = switch_and_grab(second, "one");
  EXPECT_NE(on_second.find(b + "/b1.htm"), std::string::npos) << on_second;
  EXPECT_EQ(on_second.find(a + "/a1.htm"), std::string::npos) << on_second;
  EXPECT_TRUE(platform::CurrentNotice().visible);
  EXPECT_EQ(platform::CurrentNotice().text, "Found 1 Links. Adding to Lists and Requesting pages.");
  const std::string on_first = switch_and_grab(first, "two");
  EXPECT_NE(on_first.find(a + "/a1.htm"), std::string::npos) << on_first;
  EXPECT_EQ(on_first.find(b + "/b1.htm"), std::string::npos) << on_first;
  platform::ResetKeyStateForTest();
  platform::ResetNoticeForTest();
}

// F2 on a real browser: two frames of one URL, an iframe and escaped text;
// the page file holds the top document as the browser serialised it, the
// frame document lies once in the component folder, and the request file
// in "~data" names both.
TEST_F(GrabChromiumTest, SavedPageLeavesPageFileFramesAndRequest) {
  const std::string a = server_.Origin(0);
  server_.Add(0, "/top.htm",
              {"<html><head><title>Saved</title></head><frameset cols='50%,50%'><frame name=l src='/f.htm'>"
               "<frame name=r src='/f.htm'></frameset></html>"});
  server_.Add(0, "/f.htm", {"<html><body><p>&lt;script&gt;x()&lt;/script&gt;</p><iframe src='/i.htm'></iframe></body></html>"});
  server_.Add(0, "/i.htm", {"<html><body>inner</body></html>"});
  bool created = false;
  BrowserRef own, page, browser;
  ASSERT_TRUE(web::IE_OpenWindow(a + "/top.htm", created, own, false, false, page, browser, "", -1, -1, -1, -1));
  ASSERT_TRUE(WaitFor([&] { return web::IE_DocHref(page) == a + "/top.htm" && !web::IE_IsBusy(page, true); }));
  const std::string dir = std::string(kDataDir) + "\\Saved\\";
  std::vector<std::string> saved;
  AnsweringSaveUi save_ui;
  save_ui.dir = dir;
  save_ui.name = "page";
  save_ui.complete = true;
  save_ui.set_win = SET_State().CurrentSetWin;
  StatusLineRecorder saved_line(saved);
  const std::string detl = PressSaveKeys("save", page);

  ASSERT_EQ(saved.size(), 1u) << ::testing::PrintToString(errors_) << prefix_.ReadFile(detl);
  const std::string text = prefix_.ReadFile(dir + "page.htm");
  EXPECT_EQ(text.find(kSavFrameSep), std::string::npos);
  std::string scheme, norm, fragment;
  VbBool is_file = kFalse;
  const std::string frame =
      LCL_LocalFileForURL(a + "/f.htm", scheme, is_file, norm, fragment, dir + "page\\", kFalse, kFalse);
  // The page opens from disk: both frames name the one frame file.
  const std::string frame_url = H_PathToFileURL(frame);
  std::size_t named = 0;
  for (std::size_t p = 0; (p = text.find(frame_url.substr(frame_url.find("Velto%20Data")), p)) != std::string::npos; ++p) {
    ++named;
  }
  EXPECT_EQ(named, 2u) << frame_url << "\n" << text;
  const std::string doc = prefix_.ReadFile(frame);
  const std::string shown = "&lt;script&gt;x()&lt;/script&gt;";
  ASSERT_NE(doc.find(shown), std::string::npos) << doc;
  EXPECT_EQ(doc.find(shown, doc.find(shown) + 1), std::string::npos) << "one document, written whole: " << doc;
  const std::string req = INI_GetV("1", "SrcPAFNs4Hoardix", SET_State().HoardSetsIni, INI_MissingMode::kEmpty);
  ASSERT_FALSE(req.empty());
  EXPECT_EQ(FN_Dir(req), dir + "~data\\");
  EXPECT_EQ(INI_GetV("Main", "UseCacheDir", req, INI_MissingMode::kEmpty), dir + "page\\");
  EXPECT_EQ(INI_GetV("Main", "Pafn", req, INI_MissingMode::kEmpty), dir + "page.htm");
  EXPECT_EQ(SET_State().CurrentSetWin->pUbndLst(-1), 1);
}

// F2 on a real browser with the options dialog answered as a user would
// ("complete", a folder of one's own); once the real fetcher and localiser
// have fetched its components, the saved page opens from disk with the
// network cut: no sub-resource is asked of the network or fails, and every
// frame shows the text the live page showed.
TEST_F(GrabChromiumTest, SavedPageOpensFromDiskWithoutTheNetwork) {
  StartHelpers();
  const std::string a = server_.Origin(0);
  server_.Add(0, "/top.htm",
              {"<html><head><title>Kept</title><link rel=stylesheet href='/s.css'><script src='/s.js'></script></head>"
               "<frameset cols='50%,50%'><frame name=l src='/f.htm'><frame name=r src='/f.htm'></frameset></html>"});
  server_.Add(0, "/f.htm",
              {"<html><head><link rel=stylesheet href='/s.css'><script src='/s.js'></script></head><body>"
               "<p>&lt;script&gt;x()&lt;/script&gt;</p><img src='/a.gif'><img src='/b.gif'><p id=js></p>"
               "<iframe src='/i.htm'></iframe></body></html>"});
  server_.Add(0, "/i.htm", {"<html><body><p>inner</p><img src='/c.gif'></body></html>"});
  server_.Add(0, "/s.css", {"body { background: url(/bg.gif) } p { color: #123 }", "text/css"});
  server_.Add(0, "/s.js",
              {"addEventListener('DOMContentLoaded', () => { const p = document.getElementById('js');"
               " if (p) p.textContent = 'scripted'; });",
               "text/javascript"});
  for (const char* img : {"/a.gif", "/b.gif", "/c.gif", "/bg.gif"}) server_.Add(0, img, {kGif, "image/gif"});
  bool created = false;
  BrowserRef own, page, browser;
  ASSERT_TRUE(web::IE_OpenWindow(a + "/top.htm", created, own, false, false, page, browser, "", -1, -1, -1, -1));
  ASSERT_TRUE(WaitFor([&] { return web::IE_DocHref(page) == a + "/top.htm" && !web::IE_IsBusy(page, true); }));
  // Top, frame l with its iframe, frame r with its iframe.
  const FramesShown live = ShownFrames(page);
  ASSERT_EQ(live.texts.size(), 5u) << ::testing::PrintToString(live.urls);
  ASSERT_NE(live.texts[1].find("scripted"), std::string::npos) << live.texts[1];
  ASSERT_NE(live.texts[2].find("inner"), std::string::npos) << live.texts[2];

  // -20|-10 with EK; the dialog answered: a folder, a name, "complete".
  const std::string dir = std::string(kDataDir) + "\\Saved Pages\\";
  prefix_.MakeDir(dir);
  platform::TestUser user;
  user.AnswerWith([&](platform::Form& f) {
    Msgbxform& d = Dlg(f);
    // The folder is the first text box of the definition (element 0).
    d.fTextBox(0).SetText(dir);
    d.fTextBox(5).SetText("kept");
    user.Click(d.fOption(8));
    user.Click(Button(f, "&OK"));
  });
  PressSaveKeys("kept", page);
  EXPECT_EQ(user.PendingAnswers(), 0u);

  // The page file, its request in "~data", its component folder holding the
  // frame document; the item waits in Blue.
  const std::string file = dir + "kept.htm", comp = dir + "kept\\";
  ASSERT_TRUE(prefix_.Exists(file)) << ::testing::PrintToString(errors_) << ::testing::PrintToString(messages_);
  const std::string req = INI_GetV("1", "SrcPAFNs4Hoardix", SET_State().HoardSetsIni, INI_MissingMode::kEmpty);
  ASSERT_EQ(FN_Dir(req), dir + "~data\\");
  EXPECT_EQ(INI_GetV("Main", "UseCacheDir", req, INI_MissingMode::kEmpty), comp);
  for (const char* flag : {"EM", "EN", "EP"}) EXPECT_EQ(INI_GetV("Main", flag, req, INI_MissingMode::kEmpty), "True");
  std::string scheme, norm, fragment;
  VbBool is_file = kFalse;
  const std::string frame = LCL_LocalFileForURL(a + "/f.htm", scheme, is_file, norm, fragment, comp, kFalse, kFalse);
  EXPECT_TRUE(prefix_.Exists(frame)) << frame;
  // The item waits (Blue, or Amber while its components are fetched) until
  // its components are fetched and localised, then goes Green.
  auto lists = [&] {
    std::string counts;
    for (std::int16_t c : {kClrBlue, kClrRed, kClrAmber, kClrGreen}) counts += std::to_string(win_->pUbndLst(c)) + " ";
    return counts;
  };
  EXPECT_EQ(win_->pUbndLst(kClrBlue) + win_->pUbndLst(kClrAmber), 1) << lists();
  ASSERT_TRUE(WaitTaking([&] { return win_->pUbndLst(kClrGreen) == 1; }))
      << lists() << ::testing::PrintToString(errors_) << prefix_.ReadFile(DC_State().req_queue);

  // Opened from disk with the server stopped, in a window whose network is
  // emulated offline: every request and failure of its session is watched.
  server_.Stop();
  std::vector<std::pair<std::string, std::string>> events;  // session, what
  web::BrowserHost::Get().WatchEvents([&](const std::string& method, const web::JsonValue& params,
                                          const std::string& session) {
    if (method == "Network.loadingFailed") {
      events.emplace_back(session, "failed " + params.Get("errorText").AsString());
    } else if (method == "Network.requestWillBeSent") {
      const std::string& url = params.Get("request").Get("url").AsString();
      if (!url.starts_with("file:")) events.emplace_back(session, "asked " + url);
    }
  });
  const std::string file_url = H_PathToFileURL(file);
  BrowserRef own2, saved, browser2;
  ASSERT_TRUE(web::IE_OpenWindow(file_url, created, own2, false, false, saved, browser2, "", -1, -1, -1, -1));
  ASSERT_TRUE(WaitFor([&] { return web::IE_DocHref(saved) == file_url && !web::IE_IsBusy(saved, true); }))
      << web::IE_DocHref(saved);
  EXPECT_TRUE(saved->offline);
  const FramesShown reopened = ShownFrames(saved);
  web::BrowserHost::Get().WatchEvents(nullptr);
  std::vector<std::string> of_saved;
  for (const auto& [session, what] : events) {
    if (session == saved->session_id) of_saved.push_back(what);
  }
  EXPECT_EQ(of_saved, std::vector<std::string>{}) << prefix_.ReadFile(file) << prefix_.ReadFile(frame);
  // Every frame shows its document from the component folder, with the
  // text the live page showed (escaped text still text, the script run).
  EXPECT_EQ(reopened.texts, live.texts);
  ASSERT_EQ(reopened.urls.size(), 5u);
  const std::string comp_url = H_PathToFileURL(comp);
  for (std::size_t f = 1; f < reopened.urls.size(); ++f) {
    EXPECT_TRUE(reopened.urls[f].starts_with(comp_url)) << reopened.urls[f] << " not in " << comp_url;
  }
}

}  // namespace
}  // namespace velto::testing
