// What Velto shows, in a real headless Chromium: Show Next puts an item's
// cached page into the own window, and that window works offline (nothing
// of the page is fetched from the network until Offline is switched off);
// a fetched text file holding markup is shown as text and runs nothing; the
// index page of values from web pages runs nothing either. Skipped when
// Chromium is missing.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "common/text/url.h"
#include "pages/lst_colour.h"
#include "pages/lst_index_page.h"
#include "pages/pg_show.h"
#include "pages/sets_settings.h"
#include "platform/loop.h"
#include "platform/notice.h"
#include "sets/lists/lst_index.h"
#include "sets/window/set_shownext.h"
#include "tests/browse/loopback_server.h"
#include "tests/sets/browser/chromium_fixture.h"
#include "tests/support/shipped_param.h"
#include "web/browser_host.h"
#include "web/ie_access.h"

namespace velto::testing {
namespace {

using web::BrowserRef;
using web::JsonValue;

// A loopback port that notes whether anything connected to it.
class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      throw std::runtime_error("cannot listen on loopback");
    }
    port_ = ntohs(a.sin_port);
  }
  ~Listener() { ::close(fd_); }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  bool Touched() {
    const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) return touched_;
    ::close(c);
    return touched_ = true;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  bool touched_ = false;
};

class ShownPagesInChromium : public InChromiumTest {};

TEST_F(ShownPagesInChromium, ShowNextShowsTheCachedPageOffline) {
  Listener net;
  WriteSettings("CntRows=3\r\nMinWd=300\r\n");
  SET_State().HoardSetsIni = "C:\\Velto Data\\param\\HoardSets.ini";
  win_->dSetSecName = "S1";
  for (int n = 1; n <= 8; ++n) {
    prefix_.WriteFile("C:\\Velto Data\\pages\\" + std::to_string(n) + ".htm",
                      "<p id=t>page " + std::to_string(n) + "</p><img src=\"" + net.Url("/i.png") + "\">");
  }
  ShowNextByCode(*win_, "EOG", false);
  const BrowserRef own = PG_ShowState().OwnIE;
  ASSERT_TRUE(own != nullptr);
  const std::string url = H_PathToFileURL("C:\\Velto Data\\pages\\1.htm");
  ASSERT_TRUE(WaitLoaded(own, url)) << Eval(own, "location.href");
  EXPECT_EQ(Eval(own, "document.getElementById('t').textContent"), "page 1");
  EXPECT_EQ(own->status_text, "Done. 1/8 from green list. Link Was: Link &amp; Text");
  // The text shows in the notice beside the browser.
  EXPECT_TRUE(platform::CurrentNotice().visible);
  EXPECT_EQ(platform::CurrentNotice().text, "Done. 1/8 from green list. Link Was: Link &amp; Text");
  EXPECT_EQ(ListOf(kColPurple).size(), 1u);
  // Offline: the page's image is not fetched.
  Settle(1000);
  EXPECT_FALSE(net.Touched());
  // Online again, the same page does fetch it (the check above can see one).
  ASSERT_TRUE(web::IE_Access().Set(own, "Offline", JsonValue::Boolean(false)).ok());
  ASSERT_TRUE(web::IE_Access().Navigate(own, url).ok());
  EXPECT_TRUE(platform::RunNestedUntil([&] { return net.Touched(); }, kWaitMs));
}

// The own window stays offline for what the shown page follows (a link), but
// an address the user gives it (typed: a navigation the browser starts, not
// the page) loads from the network.
TEST_F(ShownPagesInChromium, AnAddressTheUserGivesTheOfflineWindowLoadsOnline) {
  LoopbackServer net;
  net.Add(0, "/linked", {"<p>linked</p>"});
  net.Add(0, "/typed", {"<p>typed</p>"});
  auto asked = [&net](const std::string& path) {
    for (const LoopbackServer::Request& r : net.Requests()) {
      if (r.path == path) return true;
    }
    return false;
  };
  WriteSettings("CntRows=3\r\nMinWd=300\r\n");
  SET_State().HoardSetsIni = "C:\\Velto Data\\param\\HoardSets.ini";
  win_->dSetSecName = "S1";
  for (int n = 1; n <= 8; ++n) {
    prefix_.WriteFile("C:\\Velto Data\\pages\\" + std::to_string(n) + ".htm",
                      "<p id=t>page</p><a id=l href=\"" + net.Origin(0) + "/linked\">on</a>");
  }
  ShowNextByCode(*win_, "EOG", false);
  const BrowserRef own = PG_ShowState().OwnIE;
  ASSERT_TRUE(own != nullptr);
  ASSERT_TRUE(WaitLoaded(own, H_PathToFileURL("C:\\Velto Data\\pages\\1.htm")));
  Eval(own, "document.getElementById('l').click(), 1");
  Settle(1000);
  EXPECT_FALSE(asked("/linked"));
  JsonValue typed = JsonValue::MakeObject();
  typed.Set("url", JsonValue::Str(net.Origin(0) + "/typed"));
  ASSERT_TRUE(web::BrowserHost::Get().Call(own, "Page.navigate", typed).ok());
  EXPECT_TRUE(platform::RunNestedUntil([&] { return Eval(own, "document.body ? document.body.innerText : ''") == "typed"; },
                                       kWaitMs));
  EXPECT_TRUE(asked("/typed"));
}

TEST_F(ShownPagesInChromium, TextFileHoldingMarkupIsShownAsTextAndRunsNothing) {
  const std::string file = "C:\\Velto Data\\pages\\a.com\\n.txt";
  prefix_.WriteFile(file, "<script>window.ran = 1</script><img src=x onerror=\"window.ran = 2\"> & more");
  std::string slashed = file;
  for (char& c : slashed) {
    if (c == '\\') c = '/';
  }
  // The fragment makes it go through Velto's page.
  ASSERT_TRUE(PG_ShowCached(file, slashed + "#part", false, 3));
  const BrowserRef own = PG_ShowState().OwnIE;
  ASSERT_TRUE(own != nullptr);
  ASSERT_TRUE(WaitLoaded(own, H_PathToFileURL("C:\\Velto Data\\pages\\a.com\\~.temp.n.txt.htm") + "#part"))
      << Eval(own, "location.href");
  Settle(300);
  EXPECT_EQ(Eval(own, "typeof window.ran"), "undefined");
  EXPECT_EQ(Eval(own, "document.scripts.length + document.images.length"), "0");
  EXPECT_NE(Eval(own, "document.body.textContent").find("<script>window.ran = 1</script>"), std::string::npos);
}

TEST_F(ShownPagesInChromium, ListAllWritesTheShippedIndexPageListingTheSetsItems) {
  for (const char* name : {"genitop.txt", "genilsum-hdr.txt", "genilsum.txt", "genilhdr.txt", "geniline.txt",
                           "genilend.txt", "genieof.txt"}) {
    const std::string text = ShippedParam(name);
    ASSERT_FALSE(text.empty()) << name;
    prefix_.WriteFile(std::string("C:\\Velto Data\\param\\") + name, text);
  }
  PAFN_State().gPAFN_MainDataDir = "C:\\Velto Data";
  prefix_.WriteFile("C:\\req\\r0.ini", "[Main]\r\nAbsURLs=1\r\nlocationurl=http://src.com/from.htm\r\n"
                                       "locationname=The page grabbed from\r\nPafn=C:\\Velto Data\\pages\\from.htm\r\n");
  win_->dSetSecName = "S1";
  for (int n = 1; n <= 8; ++n) prefix_.WriteFile("C:\\Velto Data\\pages\\" + std::to_string(n) + ".htm", "<p>page</p>");
  const std::string page = LST_WriteIndexPage(*win_, "", false);
  ASSERT_EQ(page, "C:\\Velto Data\\temp\\LastIndex.htm");
  BrowserRef used;
  ASSERT_TRUE(IE_OpenURL(H_PathToFileURL(page), false, false, used));
  ASSERT_TRUE(WaitLoaded(used, H_PathToFileURL(page))) << Eval(used, "location.href");
  // A summary line per list, and the Green list's eight pages, each linking
  // to its local copy and to its site.
  EXPECT_NE(Eval(used, "document.querySelector('h1').textContent").find("Index for Set"), std::string::npos);
  EXPECT_EQ(Eval(used, "document.querySelectorAll('.line').length"), "5");
  EXPECT_EQ(Eval(used, "document.querySelectorAll('.block.bgG .entry').length"), "8");
  EXPECT_EQ(Eval(used, "document.querySelector('.bgG .entry a').href"),
            H_PathToFileURL("C:\\Velto Data\\pages\\1.htm"));
  EXPECT_EQ(Eval(used, "document.querySelector('.bgG .entry a').textContent"), "Link &amp; Text");
  EXPECT_EQ(Eval(used, "document.querySelectorAll('.entry a[href^=\"http://a.com/\"]').length"), "8");
  // The empty lists say so.
  EXPECT_EQ(Eval(used, "document.body.textContent.split('No pages in this list.').length - 1"), "4");
}

TEST_F(ShownPagesInChromium, IndexPageOfHostileValuesRunsNothing) {
  IndexTemplates t;
  t.top = "<html><body>";
  t.sum_header = "<h1>##Name##</h1>";
  t.sum_line = "<p>##Name##: ##Cnt##</p>";
  t.list_header = "<h2><a href=\"##list.href##\">##list.text##</a></h2><ul>";
  t.entry = "<li title=\"##link.text##\"><a href=\"##link.href##\">##link.text##</a> "
            "<a href=\"##linkonsite.href##\">##linkonsite.text##</a> [##comments.text##] "
            "<a href=\"##from.href##\">##from.text##</a></li>";
  t.list_end = "</ul>";
  t.eof = "</body></html>";
  IndexList green;
  green.colour = kClrGreen;
  green.name = "Green List";
  green.site_list = "<script>window.ran = 3</script>";
  ListDispRec r;
  r.URL = "javascript:window.ran = 4";
  r.LinkText = "\"><script>window.ran = 5</script>";
  r.Site = "<img src=x onerror=\"window.ran = 6\">";
  r.Comments = "<svg onload=\"window.ran = 7\"></svg> & more";
  r.FromTitle = "</a><script>window.ran = 8</script>";
  green.recs = {ListDispRec(), r};
  const std::string page = "C:\\Velto Data\\LastIndex.htm";
  prefix_.WriteFile(page, LST_IndexPageText(t, "<script>window.ran = 9</script>", {green}));
  BrowserRef used;
  ASSERT_TRUE(IE_OpenURL(H_PathToFileURL(page), false, false, used));
  ASSERT_TRUE(WaitLoaded(used, H_PathToFileURL(page))) << Eval(used, "location.href");
  Settle(300);
  EXPECT_EQ(Eval(used, "typeof window.ran"), "undefined");
  EXPECT_EQ(Eval(used, "document.scripts.length + document.images.length + document.querySelectorAll('svg').length"),
            "0");
  EXPECT_EQ(Eval(used, "[...document.links].filter(a => a.protocol === 'javascript:').length"), "0");
}

}  // namespace
}  // namespace velto::testing
