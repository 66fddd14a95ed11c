// A prefix laid out by scripts/install, with Velto's paths set as its start
// sets them (data folder, main INI, request queue, parameter files), the
// scheduler window loaded, and every program-wide state reset around each
// test. Errors reported through the error handler are collected.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/cleanup.h"
#include "app/context_cmds.h"
#include "app/dclocl2velto.h"
#include "app/first_use.h"
#include "app/main_tmr.h"
#include "app/result_intake.h"
#include "app/start_paths.h"
#include "app/start_state.h"
#include "app/velto_hooks.h"
#include "channel/dcreq.h"
#include "channel/lcl_state.h"
#include "channel/queue.h"
#include "common/core/err.h"
#include "common/core/host_hooks.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "common/ui/doac.h"
#include "common/ui/frm.h"
#include "common/ui/mse.h"
#include "dialogs/mb_state.h"
#include "platform/forms/form.h"
#include "platform/loop.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/window.h"
#include "runtime/module_state.h"
#include "tests/support/temp_prefix.h"

namespace velto::testing {

inline constexpr char kDataDir[] = "C:\\Velto Data";
inline constexpr char kParamDir[] = "C:\\Velto Data\\param\\";

class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string cmd = std::string("\"") + VELTO_SOURCE_DIR + "/scripts/install\" --no-programs \"" + prefix_.root() +
                            "\" >/dev/null";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("scripts/install failed");
    ResetAll();
    StartState();
  }
  // What a run of the program holds in memory before its start: the program
  // path, the constants, the host hooks (errors and messages collected) and
  // the paths.
  void StartState() {
    platform::App().Path = "C:\\Program Files\\Velto";
    platform::App().EXEName = "velto";
    TXT_InitConsts();
    HostHookSet hooks = SilentHostHooks();
    hooks_ = std::make_unique<ScopedHostHooks>(hooks);
    VH_Install();
    HostHooks().ErrorHandler = [this](std::int32_t n, HookForm, std::string& proc, std::string&) {
      errors_.push_back(std::to_string(n) + "@" + proc);
    };
    HostHooks().MB_Msg = [this](const std::string& msg, const std::string&, const std::string&, const std::string&,
                                std::string&, std::string&, std::string&, std::string&, std::string&,
                                std::string&) -> std::int32_t {
      messages_.push_back(msg);
      return 0;
    };
    START_SetDataDir();
    START_SetPaths();
  }
  // Ends a Velto that START_Main started here: both background programs are
  // asked to quit, and any still showing its caption is ended.
  void EndStartedVelto() {
    if (MT_State().main) {
      try {
        MT_EndVelto(0);
      } catch (const platform::ProgramEnded&) {
      }
    }
    platform::ResetLoopForTest();
    for (std::string_view caption : {kFetcherCaption, kLocaliserCaption}) {
      const std::int32_t left = platform::FindWindow("", caption);
      if (left == 0) continue;
      std::int32_t pid = 0;
      platform::GetWindowThreadProcessId(left, &pid);
      if (pid > 0) platform::TerminateProcess(pid, -1);
    }
    ::unsetenv("VELTO_PREFIX");
  }
  void TearDown() override { ForgetRun(); }

  // Every window, form, timer and module state of this run is forgotten.
  void ForgetRun() {
    MT_State().reset();
    platform::ResetFormsForTest();
    platform::ResetLoopForTest();
    platform::DestroyAllWindowsForTest();
    hooks_.reset();
    ResetAll();
  }

  // The real page fetcher and localiser installed in the prefix's program
  // folder (links to the built programs, passed in by the test target).
  void InstallPrograms(const char* pagegrabber, const char* localiser) {
    const std::string program = prefix_.drive_c() + "/Program Files/Velto/";
    std::filesystem::create_symlink(pagegrabber, program + "velto-pagegrabber");
    std::filesystem::create_symlink(localiser, program + "velto-backgroundlocalise");
  }

  // A new run of the program on the same prefix: every window, form, timer
  // and module state of this one is forgotten, the prefix's files stay.
  void FreshRun() {
    ForgetRun();
    StartState();
  }

  static void ResetAll() {
    platform::ResetLoopForTest();
    platform::ProfileClearCache();
    runtime::ResetModuleStates();
  }

  // Loads the scheduler window as the start-up does (timers off).
  MainTmrfrm& LoadScheduler() {
    MT_State().main = platform::NewForm<MainTmrfrm>();
    MT_State().main->Load();
    return *MT_State().main;
  }

  const std::string& MainIni() const { return PAFN_State().gPAFN_MainIni; }

  TempPrefix prefix_;
  std::unique_ptr<ScopedHostHooks> hooks_;
  std::vector<std::string> errors_;
  std::vector<std::string> messages_;
};

}  // namespace velto::testing
