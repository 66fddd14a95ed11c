// The road from a page request to a localised page: the real fetcher and the
// real localiser in a temporary prefix, a loopback server, and the test
// acting as Velto (registers its client, echoes pings, appends page requests,
// reads DC_locl2velto.ini and asks for the components named there): a page
// and its components, a 404, frames that name each other, an image on a
// second host, an image requested as a page, a failed page asked for again,
// and a page with a versioned style sheet and an SVG logo opened from disk in
// a real Chromium.
#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include "common/files/fn.h"
#include "common/text/url.h"
#include "tests/integration/fetcher_harness.h"
#include "tests/integration/http_server.h"
#include "tests/support/chromium_dom.h"

namespace velto::testing {
namespace {

using Reply = HttpServer::Reply;

// "/page" names two images and a style sheet; the style sheet names a third
// image; "/missing" is a 404 page.
Reply Site(const HttpServer::Request& req, HttpServer&) {
  Reply r;
  const std::string& p = req.path;
  if (p == "/page") {
    r.headers.push_back({"Content-Type", "text/html"});
    r.body =
        "<html><head><link rel=\"stylesheet\" href=\"/s.css\"></head><body>"
        "<img src=\"/img/a.png\"><img src=\"img/b.png\"><a href=\"/other\">other</a></body></html>";
  } else if (p == "/s.css") {
    r.headers.push_back({"Content-Type", "text/css"});
    r.body = "body { background: url(/img/c.png) }";
  } else if (p.rfind("/img/", 0) == 0) {
    r.headers.push_back({"Content-Type", "image/png"});
    r.body = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, 'x');
  } else {
    r.status = 404;
    r.reason = "Not Found";
    r.headers.push_back({"Content-Type", "text/html"});
    r.body = "<html>no such page</html>";
  }
  return r;
}

constexpr int kWaitMs = 120000;

class LocaliserRoad : public ::testing::Test {
 protected:
  FetcherHarness h;
  std::string result_queue = h.ParamPath("DC_locl2velto.ini");

  std::vector<DCReqRec> Records() const {
    std::vector<DCReqRec> out;
    for (const auto& e : h.Entries(result_queue)) out.push_back(DC_TextToRec(e.text));
    return out;
  }
  // Waits for the record of request `id` in DC_locl2velto.ini.
  bool WaitForRecord(std::int32_t id, DCReqRec& rec_OUT) {
    return h.WaitFor(
        [&] {
          for (const DCReqRec& r : Records()) {
            if (r.ReqId == id) {
              rec_OUT = r;
              return true;
            }
          }
          return false;
        },
        kWaitMs);
  }
  static DCReqOpts PageOpts() { return FetcherHarness::LocalisedPageOpts(); }
  // The same address on the loopback interface under the name "localhost": a
  // second host as far as the fetcher and the local file names go.
  static std::string SecondHostUrl(const HttpServer& server, const std::string& path) {
    std::string url = server.Url(path);
    url.replace(url.find("127.0.0.1"), 9, "localhost");
    return url;
  }

  // Acts as Velto for the components: every component record that asks for a
  // fetch is requested once per address, until every request asked for is
  // finished and no new one turns up. Returns the finished records by address.
  bool FetchAllComponents(std::map<std::string, DCReqRec>& finished_OUT,
                          std::map<std::string, int>& asked_OUT) {
    std::int32_t next_id = 100;
    std::map<std::int32_t, std::string> ids;
    return h.WaitFor(
        [&] {
          bool new_ask = false;
          std::map<std::int32_t, DCReqRec> by_id;
          for (const DCReqRec& r : Records()) {
            if (r.ReqId > 0) by_id[r.ReqId] = r;
            if (r.ReqId != -1 || !(r.State.FollowUp & kDCFollowRepost)) continue;
            if (asked_OUT[r.URL]++ > 0) continue;
            h.Request(next_id, r.URL, r.OutFile + ".###", r.Opts);
            ids[next_id++] = r.URL;
            new_ask = true;
          }
          if (new_ask) return false;
          for (const auto& [id, url] : ids) {
            const auto it = by_id.find(id);
            if (it == by_id.end()) return false;
            finished_OUT[url] = it->second;
          }
          return true;
        },
        kWaitMs);
  }
};

TEST_F(LocaliserRoad, PageComesBackLocalisedAndItsComponentsFollow) {
  HttpServer server(Site);
  h.Start();
  const std::int32_t locl = h.StartLocaliser();
  ASSERT_TRUE(h.WaitFor([] { return platform::FindWindow("", "Velto.locl") != 0; }, kWaitMs));
  // A second localiser started while one runs ends at once.
  const std::int32_t second = h.StartLocaliser();
  EXPECT_TRUE(h.WaitForExit(second, kWaitMs));
  EXPECT_TRUE(platform::IsProcessAlive(locl));

  h.Request(1, server.Url("/page"), h.OutFile("page.htm"), PageOpts());
  h.Request(2, server.Url("/missing"), h.OutFile("missing.htm"), PageOpts());

  // The page: renamed from its download, localised, finished.
  DCReqRec page;
  ASSERT_TRUE(WaitForRecord(1, page));
  EXPECT_EQ(page.LastEvent, kDCEventComplete);
  EXPECT_EQ(page.OutFile, "C:\\Velto Data\\pages\\page.htm");
  EXPECT_EQ(page.ClientID, "Hoard4711");
  EXPECT_TRUE(page.State.FollowUp & kDCFollowFinished);
  EXPECT_TRUE(page.State.FollowUp & kDCFollowLocalised);
  // The download goes once the entry is finished.
  EXPECT_TRUE(h.WaitFor([&] { return !h.prefix().Exists(h.OutFile("page.htm")); }, kWaitMs));
  const std::string text = h.prefix().ReadFile(page.OutFile);

  // Its components: one record each, for this client, asking for a fetch,
  // and each named in the page by its local file.
  std::map<std::string, DCReqRec> comps;
  ASSERT_TRUE(h.WaitFor(
      [&] {
        comps.clear();
        for (const DCReqRec& r : Records()) {
          if (r.ReqId == -1) comps[r.URL] = r;
        }
        return comps.size() >= 2;
      },
      kWaitMs));
  ASSERT_EQ(comps.count(server.Url("/img/a.png")), 1U);
  ASSERT_EQ(comps.count(server.Url("/img/b.png")), 1U);
  for (const auto& [url, c] : comps) {
    SCOPED_TRACE(url);
    EXPECT_EQ(c.ClientID, "Hoard4711");
    EXPECT_EQ(c.State.FollowUp & (kDCFollowComponent | kDCFollowRepost),
              kDCFollowComponent | kDCFollowRepost);
    EXPECT_NE(c.State.ParentKey.find(server.Url("/page")), std::string::npos);
    EXPECT_FALSE(c.OutFile.empty());
    if (url.find("/img/") != std::string::npos) {
      EXPECT_NE(text.find(FN_FileName(c.OutFile)), std::string::npos);
    }
  }
  EXPECT_EQ(text.find("src=\"/img/a.png\""), std::string::npos);

  // Velto asks for the components; each comes back fetched and localised
  // into the file the page names.
  std::int32_t id = 100;
  std::map<std::int32_t, DCReqRec> asked;
  for (const auto& [url, c] : comps) {
    h.Request(id, url, c.OutFile + ".###", c.Opts);
    asked[id++] = c;
  }
  for (const auto& [req, c] : asked) {
    DCReqRec got;
    ASSERT_TRUE(WaitForRecord(req, got)) << c.URL;
    EXPECT_EQ(got.LastEvent, kDCEventComplete) << c.URL;
    EXPECT_TRUE(got.State.FollowUp & kDCFollowLocalised) << c.URL;
    EXPECT_TRUE(h.prefix().Exists(c.OutFile)) << c.URL;
  }

  // A 404 page is localised as a page and carries extra information 8.
  DCReqRec missing;
  ASSERT_TRUE(WaitForRecord(2, missing));
  EXPECT_EQ(missing.LastEvent, kDCEventComplete);
  EXPECT_EQ(missing.HttpStatus, 404);
  EXPECT_NE(missing.State.ExtraInfo.find("8,"), std::string::npos);
  EXPECT_TRUE(h.prefix().Exists("C:\\Velto Data\\pages\\missing.htm"));

  // Every entry of the input queue was finished.
  EXPECT_TRUE(h.WaitFor([&] { return h.Entries(h.ReplyQueue()).empty(); }, kWaitMs));
}

TEST_F(LocaliserRoad, FramesThatNameEachOtherAndAnImageOnASecondHostComeBackLocalised) {
  HttpServer second(Site);
  const std::string far = SecondHostUrl(second, "/img/far.png");
  HttpServer server([&](const HttpServer::Request& req, HttpServer& s) {
    Reply r;
    r.headers.push_back({"Content-Type", "text/html"});
    if (req.path == "/frames.htm") {
      r.body = "<html><frameset><frame src=\"/f1.htm\"><frame src=\"/f2.htm\"></frameset></html>";
    } else if (req.path == "/f1.htm") {
      r.body = "<html><frameset><frame src=\"/frames.htm\"></frameset></html>";
    } else if (req.path == "/f2.htm") {
      r.body = "<html><body><img src=\"" + far + "\"></body></html>";
    } else {
      return Site(req, s);
    }
    return r;
  });
  h.Start();
  h.StartLocaliser();
  h.Request(1, server.Url("/frames.htm"), h.OutFile("frames.htm"), PageOpts());
  DCReqRec top;
  ASSERT_TRUE(WaitForRecord(1, top));
  ASSERT_EQ(top.LastEvent, kDCEventComplete);

  std::map<std::string, DCReqRec> finished;
  std::map<std::string, int> asked;
  ASSERT_TRUE(FetchAllComponents(finished, asked));
  // Both frames and the far image were asked for and came back localised;
  // the page that the first frame names again never was.
  for (const std::string& url : {server.Url("/f1.htm"), server.Url("/f2.htm"), far}) {
    SCOPED_TRACE(url);
    ASSERT_EQ(finished.count(url), 1U);
    EXPECT_EQ(finished[url].LastEvent, kDCEventComplete);
    EXPECT_TRUE(finished[url].State.FollowUp & kDCFollowLocalised);
    EXPECT_TRUE(h.prefix().Exists(finished[url].OutFile));
  }
  EXPECT_EQ(asked.count(server.Url("/frames.htm")), 0U);
  EXPECT_EQ(server.Count("/frames.htm"), 1);
  // The second host's image lives in a folder of its own, and the frame
  // names that local file.
  const std::string image = finished[far].OutFile;
  EXPECT_NE(image.find("localhost"), std::string::npos);
  const std::string f2 = h.prefix().ReadFile(finished[server.Url("/f2.htm")].OutFile);
  EXPECT_NE(f2.find(FN_FileName(image)), std::string::npos);
  EXPECT_EQ(f2.find("src=\"" + far), std::string::npos);
}

TEST_F(LocaliserRoad, ImageRequestedAsAPageComesBackInAContainerPage) {
  HttpServer server(Site);
  h.Start();
  h.StartLocaliser();
  h.Request(1, server.Url("/img/shown.png"), h.OutFile("shown.png"), PageOpts());
  DCReqRec rec;
  ASSERT_TRUE(WaitForRecord(1, rec));
  EXPECT_EQ(rec.LastEvent, kDCEventComplete);
  EXPECT_TRUE(rec.State.Wrapped);
  ASSERT_FALSE(rec.Opts.ContainerPage.empty());
  EXPECT_NE(rec.Opts.ContainerPage.find("~_container"), std::string::npos);
  // The container shows the image from its local file; the image is intact.
  const std::string container = h.prefix().ReadFile(rec.Opts.ContainerPage);
  EXPECT_NE(container.find(FN_FileName(rec.OutFile)), std::string::npos);
  EXPECT_EQ(h.prefix().ReadFile(rec.OutFile).substr(0, 4), "\x89PNG");
}

TEST_F(LocaliserRoad, FailedPageIsFinishedAsFailedAndComesBackWhenAskedAgain) {
  std::atomic<int> hits{0};
  HttpServer server([&](const HttpServer::Request& req, HttpServer& s) {
    Reply r = Site(req, s);
    if (req.path == "/empty") {
      r.status = 200;
      r.reason = "OK";
      r.body.clear();
    }
    if (req.path == "/flaky") {
      // The first fetch hears nothing and times out.
      r.hold_open = hits++ == 0;
      r.status = 200;
      r.reason = "OK";
      r.body = "<html>here now</html>";
    }
    return r;
  });
  h.Start();
  h.StartLocaliser();
  const std::string out = h.OutFile("flaky.htm");
  h.Request(1, server.Url("/flaky"), out, PageOpts());
  DCReqRec failed;
  ASSERT_TRUE(WaitForRecord(1, failed));
  EXPECT_EQ(failed.LastEvent, kDCEventFailed);
  EXPECT_TRUE(failed.State.FollowUp & kDCFollowFinished);
  EXPECT_NE(failed.State.ExtraInfo.find("1,"), std::string::npos);
  EXPECT_FALSE(h.prefix().Exists("C:\\Velto Data\\pages\\flaky.htm"));
  // A failed fetch leaves no download behind: neither one that heard
  // nothing nor one whose data are not used (an empty page, code 21).
  EXPECT_TRUE(h.WaitFor([&] { return !h.prefix().Exists(out); }, kWaitMs));
  const std::string empty_out = h.OutFile("empty.htm");
  h.Request(3, server.Url("/empty"), empty_out, PageOpts());
  DCReqRec empty;
  ASSERT_TRUE(WaitForRecord(3, empty));
  EXPECT_EQ(empty.LastEvent, kDCEventFailed);
  EXPECT_EQ(empty.ErrCode, 21);
  EXPECT_TRUE(h.WaitFor([&] { return !h.prefix().Exists(empty_out); }, kWaitMs));

  h.Request(2, server.Url("/flaky"), out, PageOpts());
  DCReqRec again;
  ASSERT_TRUE(WaitForRecord(2, again));
  EXPECT_EQ(again.LastEvent, kDCEventComplete);
  EXPECT_TRUE(again.State.FollowUp & kDCFollowLocalised);
  EXPECT_NE(h.prefix().ReadFile(again.OutFile).find("here now"), std::string::npos);
}

// A documentation page as a generator writes it: its theme a style sheet
// with a version query, its logo an SVG, a script with a version query.
// Opened from disk, the copy shows as the page did: the browser takes each
// local file's type from its extension.
TEST_F(LocaliserRoad, VersionedStyleSheetAndSvgLogoShowInChromiumFromDisk) {
  if (!ChromiumInstalled()) GTEST_SKIP() << "chromium is not installed";
  HttpServer server([](const HttpServer::Request& req, HttpServer& s) {
    Reply r;
    if (req.path == "/doc/index.html") {
      r.headers.push_back({"Content-Type", "text/html"});
      r.body =
          "<!DOCTYPE html><html><head><link rel=\"stylesheet\" href=\"_static/pydoctheme.css?2022.1\">"
          "<script src=\"_static/doc.js?v=3\"></script></head><body>"
          "<img id=\"logo\" src=\"_static/py.svg\"><div id=\"probe\">p</div>"
          "<script>window.onload=function(){document.body.setAttribute('data-result','css='+"
          "getComputedStyle(document.getElementById('probe')).width+' logo='+"
          "document.getElementById('logo').naturalWidth+' js='+window.docjs);};</script></body></html>";
    } else if (req.path == "/doc/_static/pydoctheme.css?2022.1") {
      r.headers.push_back({"Content-Type", "text/css"});
      r.body = "#probe { width: 123px }";
    } else if (req.path == "/doc/_static/doc.js?v=3") {
      r.headers.push_back({"Content-Type", "application/javascript"});
      r.body = "window.docjs = 'ran';";
    } else if (req.path == "/doc/_static/py.svg") {
      r.headers.push_back({"Content-Type", "image/svg+xml"});
      r.body =
          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\">"
          "<rect width=\"40\" height=\"20\" fill=\"#36c\"/></svg>";
    } else {
      return Site(req, s);
    }
    return r;
  });
  h.Start();
  h.StartLocaliser();
  DCReqOpts opts = PageOpts();
  opts.EP = opts.FetchScripts = kTrue;
  h.Request(1, server.Url("/doc/index.html"), h.OutFile("index.html"), opts);
  DCReqRec page;
  ASSERT_TRUE(WaitForRecord(1, page));
  ASSERT_EQ(page.LastEvent, kDCEventComplete);
  std::map<std::string, DCReqRec> finished;
  std::map<std::string, int> asked;
  ASSERT_TRUE(FetchAllComponents(finished, asked));
  const std::string css = server.Url("/doc/_static/pydoctheme.css?2022.1");
  const std::string js = server.Url("/doc/_static/doc.js?v=3");
  const std::string svg = server.Url("/doc/_static/py.svg");
  for (const std::string& url : {css, js, svg}) {
    SCOPED_TRACE(url);
    ASSERT_EQ(finished.count(url), 1U);
    EXPECT_EQ(finished[url].LastEvent, kDCEventComplete);
  }
  // Each copy carries its kind's extension; the logo kept its own name.
  EXPECT_TRUE(finished[css].OutFile.ends_with("_static~9pydoctheme.css~-2022.1~5~.css")) << finished[css].OutFile;
  EXPECT_TRUE(finished[js].OutFile.ends_with("_static~9doc.js~-v=3~5~.js")) << finished[js].OutFile;
  EXPECT_TRUE(finished[svg].OutFile.ends_with("_static~9py.svg")) << finished[svg].OutFile;
  EXPECT_EQ(finished[svg].State.NewImagePath, "");
  EXPECT_TRUE(h.prefix().ReadFile(finished[svg].OutFile).starts_with("<svg"));

  // The copy from disk: the theme applies, the logo has its width, the
  // script ran.
  const std::string dom = ChromiumDumpDom(H_PathToFileURL(page.OutFile), h.prefix().root());
  ASSERT_FALSE(dom.empty()) << "chromium produced nothing";
  EXPECT_NE(dom.find("data-result=\"css=123px logo=40 js=ran\""), std::string::npos) << dom;
}

}  // namespace
}  // namespace velto::testing
