// Localised pages opened from disk in a real headless Chromium with the
// network cut off: every component that was fetched loads from its local
// copy, and a hostile page localised without scripts runs none of them.
// Skipped when Chromium is not installed.
#include "channel/lcl_localise.h"
#include "common/text/url.h"
#include "tests/channel/lcl_test_support.h"
#include "tests/support/chromium_dom.h"

namespace velto::testing {
namespace {

// A 1 x 1 GIF.
constexpr unsigned char kGifBytes[] = {
    'G', 'I', 'F', '8', '9', 'a', 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00,
    0xff, 0xff, 0xff, 0x21, 0xf9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00,
    0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};
const std::string kGif(reinterpret_cast<const char*>(kGifBytes), sizeof kGifBytes);

class LclChromiumTest : public LclTest {
 protected:
  // The DOM Chromium builds from the file, after its scripts ran; "" when
  // Chromium could not be run.
  std::string DumpDom(const std::string& windows_path) {
    return ChromiumDumpDom(H_PathToFileURL(windows_path), prefix_.root());
  }

  void Localise(const std::string& path, const std::string& url, const ShowFlags& flags) {
    LclHtmlLists lists;
    std::string marks;
    LclAnalyseResult analysed;
    LCL_AnalysePage({.Path = path, .URL = url, .Flags = flags, .CacheFolder = "gPAFN_DirPages"}, marks, lists,
                    analysed);
  }
};

TEST_F(LclChromiumTest, FetchedComponentsLoadFromDiskAndScriptFreePagesRunNothing) {
  if (!ChromiumInstalled()) GTEST_SKIP() << "chromium is not installed";
  // The fetched components, where the engine names them.
  const std::string dir = pages_ + "h\\";
  prefix_.WriteFile(dir + "img~9a.gif", kGif);
  prefix_.WriteFile(dir + "b.gif", kGif);
  prefix_.WriteFile(dir + "s.css", "#probe { width: 123px }");
  // A page that checks its own components once loaded.
  const std::string page = dir + "check.htm";
  prefix_.WriteFile(page,
                    "<html><head><link rel=stylesheet href=s.css></head><body>"
                    "<img id=i1 src=img/a.gif><img id=i2 src=\"http://h/b.gif\"><div id=probe>p</div>"
                    "<script>window.onload=function(){var n=0;for(var i=0;i<document.images.length;i++)"
                    "{if(document.images[i].naturalWidth>0)n++;}document.body.setAttribute('data-result',"
                    "'images='+n+' css='+getComputedStyle(document.getElementById('probe')).width);};"
                    "</script></body></html>");
  ShowFlags all;
  all.EN = all.EP = all.EM = kTrue;
  Localise(page, "http://h/check.htm", all);
  const std::string dom = DumpDom(page);
  ASSERT_FALSE(dom.empty()) << "chromium produced nothing";
  EXPECT_NE(dom.find("data-result=\"images=2 css=123px\""), std::string::npos) << dom;

  // A hostile page localised without scripts: none of its code runs.
  const std::string evil = dir + "evil.htm";
  prefix_.WriteFile(evil,
                    "<html><head><script>document.title='RAN1'</script>"
                    "<script>var s=\"-->\";document.title='RAN2'</script>"
                    "<script>var t=\"--!>\";document.title='RAN3'</script></head>"
                    "<body onload=\"document.title='RAN4'\"><img src=missing.gif onerror=\"document.title='RAN5'\">"
                    "<iframe src=\"javascript:parent.document.title='RAN6'\"></iframe>"
                    "<object data=x><script>document.title='RAN7'</script></object>"
                    "<p>text</p></body></html>");
  Localise(evil, "http://h/evil.htm", ShowFlags());
  const std::string evil_dom = DumpDom(evil);
  ASSERT_FALSE(evil_dom.empty());
  EXPECT_EQ(evil_dom.find("<title>RAN"), std::string::npos) << evil_dom;
  EXPECT_NE(evil_dom.find("text"), std::string::npos) << evil_dom;
}

}  // namespace
}  // namespace velto::testing
