// A set window whose Green list holds eight pages (each item with an old
// error mark of its own page), one request file, and a page check answered
// by the test: per URL number, present or not, its component text, or
// another page.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "common/core/host_hooks.h"
#include "common/core/page_check.h"
#include "pages/uau_table.h"
#include "tests/sets/set_fixture.h"

namespace velto::testing {

struct CheckAnswer {
  bool present = true;
  std::string comp;
  std::int32_t other_page = -1;  // >= 0: the check answers for this page
  bool self_pending = true;      // the checked page is listed as pending too
};

class ListItemsTest : public SetWinTest {
 protected:
  void SetUp() override {
    SetWinTest::SetUp();
    UAU_Init();
    prefix_.WriteFile("C:\\req\\r0.ini", "[Main]\r\nAbsURLs=1\r\nlocationurl=http://src.com/from.htm\r\n"
                                         "Pafn=C:\\Velto Data\\pages\\from.htm\r\n");
    UAU_Table().ReqFileList.ReDim(0, 0);
    UAU_Table().ReqFileList(0) = "C:\\req\\r0.ini|True|False|True|False|True";
    for (int n = 1; n <= 8; ++n) {
      bool added = false;
      const std::int32_t page = UAU_AppendKey("gPAFN_DirPages", "http://a.com/" + std::to_string(n), added);
      UAU_AddPage("C:\\Velto Data\\pages\\" + std::to_string(n) + ".htm", "HTML", 0, -1, page, true);
      pages_[n] = page;
    }
    FillWindow();
    HostHooks().PG_CheckPage = [this](std::string&, const PageCheckRequest& req, std::string& comp,
                                      PageCheckResult& res) {
      checked_.push_back(req.url.substr(req.url.rfind('/') + 1));
      named_by_local_page_.push_back(req.named_by_local_page);
      const CheckAnswer a = answers_[checked_.back()];
      res.is_local = kFalse;
      res.present = a.present ? kTrue : kFalse;
      comp = a.comp + (a.self_pending ? "|-" + std::to_string(res.page) : "");
      if (a.other_page >= 0) res.page = a.other_page;
    };
  }
  void TearDown() override {
    UAU_Init();
    SetWinTest::TearDown();
  }
  // A new window whose Green list holds the eight pages, each with an old
  // error mark, and one link (link 0 of source 0).
  void FillWindow() {
    win_ = NewWindow();
    const std::int32_t src = win_->pPutArr_Inx(-2, -1, "C:\\req\\r0.ini|Link &amp; Text", 0, 0);
    link_ = win_->pPutArr_Inx(-1, -1, std::to_string(pages_[1]) + "|" + std::to_string(src), 0, 0);
    for (const auto& [n, page] : pages_) {
      win_->pPutArr_Inx(-3, -1, Item(n, P(n) + "::ERR::"), 0, kColGreen);
    }
    checked_.clear();
    Calls();
  }
  std::string P(int n) { return std::to_string(pages_[n]); }
  std::string Item(int n, const std::string& entries) {
    return P(n) + "|" + std::to_string(link_) + "|0;1" + (entries.empty() ? "" : "|" + entries);
  }
  // The list with page indexes written as "#<URL number>".
  std::vector<std::string> ListOf(std::int16_t colour) {
    std::vector<std::string> out;
    const L_ListS& l = *win_->ColourList(colour);
    for (std::int32_t i = 1; i <= L_UbndS(l, 0); ++i) {
      std::string item = l(i);
      for (const auto& [n, page] : pages_) {
        if (item.rfind(std::to_string(page) + "|", 0) == 0) item = "#" + std::to_string(n) + item.substr(item.find('|'));
      }
      out.push_back(item);
    }
    return out;
  }
  std::shared_ptr<BlocksSetfrm> win_;
  std::int32_t link_ = 0;
  std::map<int, std::int32_t> pages_;
  std::map<std::string, CheckAnswer> answers_;
  std::vector<std::string> checked_;
  // Per check: whether the check was told a page of this machine named it.
  std::vector<bool> named_by_local_page_;
};

}  // namespace velto::testing
