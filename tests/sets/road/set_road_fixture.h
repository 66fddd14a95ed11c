// Set windows on the whole result road: the main program's start-up with
// the real page fetcher and localiser linked into the prefix, set windows
// filled from request files of a loopback server's pages, and readers of
// their colour lists.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/startup.h"
#include "common/core/llist.h"
#include "common/ini/ini.h"
#include "pages/req_add.h"
#include "pages/sets_settings.h"
#include "sets/window/blockssetfrm.h"
#include "sets/state/set_state.h"
#include "tests/app/app_fixture.h"
#include "tests/integration/http_server.h"

namespace velto::testing {

using Paths = std::multiset<std::string>;

// Bounded with room for a loaded two-core machine.
inline constexpr std::int64_t kRoadWaitMs = 180000;
inline constexpr std::int16_t kColours[] = {kColBlue, kColRed, kColAmber, kColGreen, kColPurple};

class SetRoadTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    InstallPrograms(VELTO_PAGEGRABBER_EXE, VELTO_LOCALISER_EXE);
    ::setenv("VELTO_PREFIX", prefix_.root().c_str(), 1);
    PAFN_State().reset();
    START_Paths().reset();
  }
  void TearDown() override {
    for (auto& w : wins_) {
      if (w->IsLoaded()) w->Unload();
    }
    wins_.clear();
    EndStartedVelto();
    AppFixture::TearDown();
  }

  // A request file with one link per server path; its path.
  std::string ReqFile(const std::string& name, const HttpServer& server, const std::vector<std::string>& paths) {
    std::string text = "[Main]\r\nEN=True\r\nEP=True\r\nEM=True\r\nAbsURLs=";
    for (std::size_t i = 1; i <= paths.size(); ++i) text += (i > 1 ? "|" : "") + std::to_string(i);
    text += "\r\n";
    for (std::size_t i = 1; i <= paths.size(); ++i) {
      text += "[" + std::to_string(i) + "]\r\nAbsURLs=" + server.Url(paths[i - 1]) + "\r\nLnkTxts=" +
              paths[i - 1] + "\r\n";
    }
    std::string file = std::string(kDataDir) + "\\req\\" + name + ".ini";
    prefix_.WriteFile(file, text);
    return file;
  }

  // A set window with the links of one request file.
  BlocksSetfrm& Window(const std::string& section, const HttpServer& server, const std::vector<std::string>& paths) {
    auto w = platform::NewForm<BlocksSetfrm>();
    w->dSetSecName = section;
    w->Load();
    std::string file = ReqFile(section, server, paths);
    bool missing = false;
    GRAB_AddReqToLists(file, w->View(), nullptr, false, missing, false);
    EXPECT_FALSE(missing);
    wins_.push_back(w);
    return *w;
  }

  // The link text (the server path) of each item of a list.
  static Paths Listed(BlocksSetfrm& w, std::int16_t colour) {
    Paths out;
    const L_ListS& list = *w.ColourList(colour);
    for (std::int32_t i = 1; i <= list.Ubound(); ++i) {
      std::string url, req;
      out.insert(w.View().LinkTextForListItem(list(i), url, req));
    }
    return out;
  }
  static std::int32_t Position(BlocksSetfrm& w, std::int16_t colour, const std::string& path) {
    const L_ListS& list = *w.ColourList(colour);
    for (std::int32_t i = 1; i <= list.Ubound(); ++i) {
      std::string url, req;
      if (w.View().LinkTextForListItem(list(i), url, req) == path) return i;
    }
    return 0;
  }
  bool Waiting(const std::string& path) {
    for (auto& w : wins_) {
      for (std::int16_t c : {kColBlue, kColAmber}) {
        const Paths p = Listed(*w, c);
        if (path.empty() ? !p.empty() : p.count(path) != 0) return true;
      }
    }
    return false;
  }
  std::vector<std::shared_ptr<BlocksSetfrm>> wins_;
};

}  // namespace velto::testing
