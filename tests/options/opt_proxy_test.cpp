// The proxy options: the system proxy parsed from the environment, the
// silent take-over and the dialog's round trip through the scratch entries.
#include "options/opt_proxy.h"

#include "tests/options/opt_fixture.h"

namespace velto::testing {
namespace {

using platform::Form;

class ProxyTest : public OptionsDlgTest {
 protected:
  void SetUp() override {
    OptionsDlgTest::SetUp();
    saved_env_ = OPT_EnvReader();
    OPT_EnvReader() = [this](const std::string& name) -> std::optional<std::string> {
      const auto it = env_.find(name);
      if (it == env_.end()) return std::nullopt;
      return it->second;
    };
  }
  void TearDown() override {
    OPT_EnvReader() = saved_env_;
    OptionsDlgTest::TearDown();
  }
  std::string Queue(const std::string& key) { return INI_GetV("Main", key, queue_, INI_MissingMode::kMarker); }

  std::map<std::string, std::string> env_;
  OptEnvReader saved_env_;
};

TEST_F(ProxyTest, ParsesEveryFormAndRefusesGarbage) {
  struct Case {
    const char* text;
    bool ok;
    const char* address;
    const char* port;
  } cases[] = {
      {"proxy.example:3128", true, "proxy.example", "3128"},
      {"  10.0.0.1:8080 ", true, "10.0.0.1", "8080"},
      {"http://proxy.example:3128/", true, "proxy.example", "3128"},
      {"http://user:secret@proxy.example:8000", true, "proxy.example", "8000"},
      {"http://proxy.example", true, "proxy.example", "80"},
      {"[::1]:3128", true, "::1", "3128"},
      {"http://[2001:db8::2]:8080/", true, "2001:db8::2", "8080"},
      {"http=web.example:80;https=secure.example:443", true, "web.example", "80"},
      {"https=secure.example:443;http=web.example:81", true, "web.example", "81"},
      {"https=secure.example:443;ftp=f.example:21", true, "secure.example", "443"},
      {"http=[::1]:3128;https=x:1", true, "::1", "3128"},
      {"", false, "", ""},
      {"proxy.example", false, "", ""},
      {"proxy.example:99999", false, "", ""},
      {"proxy.example:80x", false, "", ""},
      {":3128", false, "", ""},
      {"::1:3128", false, "", ""},
      {"[::1", false, "", ""},
      {"bad host:80", false, "", ""},
      {"http=;https=", false, "", ""},
      {"http=web.example", false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string address, port;
    EXPECT_EQ(OPT_ParseProxy(c.text, address, port), c.ok);
    if (c.ok) {
      EXPECT_EQ(address, c.address);
      EXPECT_EQ(port, c.port);
    }
  }
}

TEST_F(ProxyTest, SilentTakeOverOnlyWhenEnabledAndUsable) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    const char* address;  // nullptr: nothing written
    const char* port;
  } cases[] = {
      {"lower case", {{"http_proxy", "http://p.example:3128"}}, "p.example", "3128"},
      {"upper case", {{"HTTP_PROXY", "q.example:8080"}}, "q.example", "8080"},
      {"lower wins", {{"http_proxy", "a.example:1"}, {"HTTP_PROXY", "b.example:2"}}, "a.example", "1"},
      {"per protocol", {{"http_proxy", "https=s.example:443;http=h.example:81"}}, "h.example", "81"},
      {"IPv6", {{"http_proxy", "[::1]:3128"}}, "::1", "3128"},
      {"not set", {}, nullptr, nullptr},
      {"switched off for all hosts", {{"http_proxy", "p.example:3128"}, {"no_proxy", "*"}}, nullptr, nullptr},
      {"no_proxy for some hosts", {{"http_proxy", "p.example:3128"}, {"NO_PROXY", "localhost"}}, "p.example", "3128"},
      {"garbage", {{"http_proxy", "not a proxy"}}, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    env_ = c.env;
    INI_PutV("Main", "ProxyAddress", "old.example", queue_);
    INI_PutV("Main", "ProxyPort", "1", queue_);
    OPT_ProxyDlg(1);
    EXPECT_EQ(Queue("ProxyAddress"), c.address ? c.address : "old.example");
    EXPECT_EQ(Queue("ProxyPort"), c.port ? c.port : "1");
  }
}

TEST_F(ProxyTest, DialogRoundTrip) {
  env_ = {{"http_proxy", "sys.example:3128"}};
  INI_PutV("Main", "ProxyAddress", "old.example", queue_);
  INI_PutV("Main", "ProxyPort", "8080", queue_);
  const auto before = Entries(queue_);
  // Cancel and Esc: the queue file is untouched.
  for (const bool esc : {false, true}) {
    user_.AnswerWith([&](Form& f) {
      EXPECT_EQ(Ctl(Dlg(f).fTextBox, 2).Text(), "old.example");
      Ctl(Dlg(f).fTextBox, 2).SetText("typed.example");
      if (esc) {
        user_.PressKey(platform::vbKeyEscape);
      } else {
        user_.Click(Dlg(f).fButton(2));
      }
    });
    OPT_ProxyDlg(0);
    EXPECT_EQ(Changed(before, Entries(queue_)), (std::map<std::string, std::string>{}));
  }
  // Copy the system values, then Cancel: only the scratch entries hold them.
  std::string message;
  user_.AnswerWith([&](Form& f) {
    message = Dlg(f).fMsg.Caption();
    user_.Click(Dlg(f).fButton(3));
  });
  user_.AnswerWith([&](Form& f) {
    EXPECT_EQ(Ctl(Dlg(f).fTextBox, 2).Text(), "sys.example");
    EXPECT_EQ(Ctl(Dlg(f).fTextBox, 4).Text(), "3128");
    user_.Click(Dlg(f).fButton(2));
  });
  OPT_ProxyDlg(0);
  EXPECT_NE(message.find("../Address: sys.example"), std::string::npos) << message;
  EXPECT_EQ(message.find("*NOT*"), std::string::npos);
  EXPECT_EQ(Changed(before, Entries(queue_)), (std::map<std::string, std::string>{}));
  EXPECT_EQ(INI_GetV("TmpVals", "31", screens_, INI_MissingMode::kMarker), "sys.example");
  // OK after a change of the address only: exactly that entry is written.
  user_.AnswerWith([&](Form& f) {
    Ctl(Dlg(f).fTextBox, 2).SetText("new.example");
    user_.Click(Dlg(f).fButton(1));
  });
  OPT_ProxyDlg(0);
  EXPECT_EQ(Changed(before, Entries(queue_)),
            (std::map<std::string, std::string>{{"[Main] ProxyAddress", "new.example"}}));
  // A cleared address is stored empty: no proxy.
  user_.AnswerWith([&](Form& f) {
    Ctl(Dlg(f).fTextBox, 2).SetText("");
    user_.Click(Dlg(f).fButton(1));
  });
  OPT_ProxyDlg(0);
  EXPECT_EQ(Queue("ProxyAddress"), "");
}

TEST_F(ProxyTest, MissingSettingsStayMissingAndDisabledProxyWarns) {
  INI_EraseEntry("Main", "ProxyAddress", queue_);
  INI_EraseEntry("Main", "ProxyPort", queue_);
  env_ = {{"http_proxy", "sys.example:3128"}, {"no_proxy", "*"}};
  std::string message;
  user_.AnswerWith([&](Form& f) {
    message = Dlg(f).fMsg.Caption();
    user_.Click(Dlg(f).fButton(1));
  });
  OPT_ProxyDlg(0);
  EXPECT_NE(message.find("*NOT* checked"), std::string::npos) << message;
  EXPECT_EQ(Queue("ProxyAddress"), std::string(INI_NotFound));
  EXPECT_EQ(Queue("ProxyPort"), std::string(INI_NotFound));
}

}  // namespace
}  // namespace velto::testing
