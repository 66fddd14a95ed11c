#include "app/startup.h"

#include <algorithm>

#include "app/addin_setup.h"
#include "app/cleanup.h"
#include "app/cmdline.h"
#include "app/context_cmds.h"
#include "app/dclocl2velto.h"
#include "app/iesetup_dlg.h"
#include "app/first_use.h"
#include "app/periphery.h"
#include "app/result_intake.h"
#include "app/set_host_velto.h"
#include "app/main_tmr.h"
#include "app/start_paths.h"
#include "app/start_state.h"
#include "app/velto_hooks.h"
#include "channel/dcreq.h"
#include "channel/lcl_names.h"
#include "channel/lcl_state.h"
#include "channel/queue.h"
#include "common/ui/err_handler.h"
#include "common/files/pafn.h"
#include "common/ini/chunk_ini.h"
#include "common/ini/ini.h"
#include "common/system/dosjob.h"
#include "common/system/timeout.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "common/ui/doac.h"
#include "common/ui/frm.h"
#include "common/ui/mse.h"
#include "browse/chkky_state.h"
#include "keys/chkky_poll.h"
#include "keys/chkky_reg.h"
#include "pages/pg_check.h"
#include "pages/pg_show.h"
#include "pages/sets_settings.h"
#include "pages/uau_extra.h"
#include "pages/uau_results.h"
#include "pages/uau_table.h"
#include "keys/chkky_tables.h"
#include "keys/kdef_dialogs.h"
#include "keys/keys_map.h"
#include "options/opt_fetcher.h"
#include "options/opt_files.h"
#include "options/opt_hooks.h"
#include "options/opt_menu_texts.h"
#include "sets/saving/sav_options.h"
#include "options/opt_proxy.h"
#include "options/opt_view.h"
#include "options/tips.h"
#include "options/vchk.h"
#include "platform/forms/form.h"
#include "platform/forms/msg_box.h"
#include "platform/forms/picture.h"
#include "platform/loop.h"
#include "platform/process.h"
#include "platform/window.h"
#include "runtime/clock.h"
#include "runtime/format.h"
#include "runtime/variant.h"
#include "sets/window/blockssetfrm.h"
#include "sets/grab/grab_links.h"
#include "sets/lists/lst_pagekeys.h"
#include "sets/window/set_caption.h"
#include "sets/store/set_intake.h"
#include "sets/startup/set_startup.h"
#include "sets/state/set_state.h"
#include "sets/window/set_status.h"
#include "sets/window/set_win_view.h"
#include "web/ie_objs.h"
#include "web/ie_status.h"

namespace velto {

namespace {

constexpr const char* kDosJobFolder = "tempbat";
// Context verbs that start a Velto of their own with a new empty set.
constexpr const char* kVerbsWithNewSet[] = {"Grab", "EZ", "EK", "EG", "-GrabSel", "-GrabAll", "-GrabList",
                                            "-GrabImgs", "EOXX7"};

void Step(int n) { START_State().steps.push_back(n); }

const std::string& MainIni() { return PAFN_State().gPAFN_MainIni; }

// Takes the marker window; false when another live Velto holds it.
bool ClaimMarker() {
  MainTmrState& mt = MT_State();
  if (!mt.marker) {
    mt.marker = platform::NewForm<MainTmrfrm>();
    mt.marker->Load();
    mt.marker->SetCaption("");
  }
  return platform::ClaimUniqueCaption(mt.marker->hWnd(), kMarkerCaption);
}

void EndStart(int code) { platform::EndProgram(code); }

// The options dialogs read this run's parameter files and close the
// scheduler window for a restart.
void InstallOptions() {
  OPT_Files().screens = START_Paths().screens;
  OPT_Files().ftr = START_Paths().ftr;
  OPT_Hooks().SchedulerForm = []() -> std::shared_ptr<platform::Form> { return MT_State().main; };
  OPT_Hooks().PickFolder = [](std::string& folder) { return SAV_PickFolder(folder); };
}

}  // namespace

// The tips of the day over the scheduler window's picture.
void START_ShowTips(std::int16_t force, const std::string& text) {
  const auto& main = MT_State().main;
  TIPS_Show(force, main ? main->ftipsbackpic.GetPicture() : platform::Picture(), text);
}

std::string START_NewClientID() {
  const double now = runtime::Now();
  return "Hoard" + runtime::Format(runtime::Variant::FromDate(now), "yyyymmdd") + "_" +
         runtime::VarCStr(runtime::Variant(runtime::Timer())) + "_" + std::to_string(platform::CurrentProcessId());
}

std::string START_HelpText() {
  return "velto - the main program of Velto, a keyboard-driven companion to a web browser.\n"
         "It starts the page fetcher (velto-pagegrabber) and the localiser, watches them,\n"
         "and runs Velto's actions from its hidden scheduler window.\n"
         "\n"
         "Usage: velto [command]\n"
         "  (nothing)                 a normal start; a second copy is refused\n"
         "  /RSTRT                    restart: start even while the ending copy still runs\n"
         "  /FromIEContext/<command>  hand a context-menu command to the running Velto\n"
         "                            (or start one that runs it)\n"
         "  /NOSETS                   (anywhere) start with a new empty set\n"
         "  /1INST                    post-installation set-up, then end\n"
         "  /SetupIEcontext           browser add-in setup, then end\n"
         "  /UNINST                   uninstall options, then end\n"
         "  DoDosCmd_Done<n>          mark command job n as finished, then end\n"
         "  --help                    this text\n"
         "  --version                 the version of this program\n"
         "\n"
         "Environment:\n"
         "  VELTO_PREFIX  the prefix folder holding drive C: (default ~/.velto); the\n"
         "                program folder is C:\\Program Files\\Velto, Dir.ini there names\n"
         "                the data folder\n"
         "  DISPLAY       when set, messages are also shown on the display\n"
         "\n"
         "Exit codes: 0 normal end or command handed over, 1 another copy runs,\n"
         "2 no data folder, 3 parameter files missing and not restorable,\n"
         "4 prefix not writable, 5 start-up error.\n";
}

namespace {

// Steps 1-4: the command line read and classified, the shared switches set,
// the data folder found.
VeltoCmdLine ReadCommandLine(const std::string& command_line) {
  StartState& st = START_State();
  // 1. The command line as received.
  Step(1);
  const std::string received = command_line;
  // 2. Classify it; the debug token switches debug mode on.
  Step(2);
  VeltoCmdLine cmd = CMD_Classify(received);
  if (cmd.debug) {
    st.gDebugMode = true;
    st.gTrapActionErrors = false;
    ERR_State().ERR_DebugMode = -1;
  }
  // 3. Start values of the shared switches; the localisation counters reset.
  Step(3);
  LCL_ResetCounters();
  ERR_State().Err_ResumeNext = true;
  ERR_State().Err_Silent = false;
  INI_State().INI_NoCtlCharWarning = true;
  ERR_State().ERR_KeepForms = true;
  // 4. The data folder, the main settings, the request queue and the error log.
  Step(4);
  START_SetDataDir();
  return cmd;
}

// Steps 5-13, where any error ends the start: the scheduler window, the
// one-shot commands, the instance test. True when another Velto runs.
bool EarlyStart(const VeltoCmdLine& cmd) {
  StartState& st = START_State();
  // 5.-13. Any error ends the start.
  ERR_State().Err_ResumeNext = false;
  ErrTrap early("Main");
  bool running = false;
  early([&] {
    // 5. The scheduler window.
    Step(5);
    st.gStartupRunning = true;
    MT_State().main = platform::NewForm<MainTmrfrm>();
    MT_State().main->Load();
    // The status text for the browser runs as the scheduler's action 4; a
    // command handed over from the context menu keeps the status line.
    web::IE_StatusState().scheduler = MT_State().main.get();
    web::IE_StatusState().context_pending = [] { return START_State().gContextStartIE; };
  });
  early([&] {
    // 6. The foreground browser window becomes the current one.
    Step(6);
    CHKKY_FindForegroundIE();
    // 7. The scheduler window is shown.
    Step(7);
    MT_State().main->Show();
    // 8. The leading quote was handled by the classification.
    Step(8);
    // 9. A finished command job is reported, and the start ends.
    Step(9);
    if (cmd.kind == CmdKind::kDosDone) {
      SYS_DosCmdDone(cmd.arg);
      EndStart(0);
    }
    // 10. The uninstall options, and the start ends.
    Step(10);
    if (cmd.kind == CmdKind::kUninstall) {
      START_UninstallStep();
      EndStart(0);
    }
    // 11.-13. Taking the marker is the instance test: atomic across
    // processes, so two Velto started together never both run.
    Step(11);
    if (cmd.kind == CmdKind::kFirstInstall || cmd.kind == CmdKind::kSetupIE) {
      running = platform::FindWindow("", kMarkerCaption) != 0;
    } else {
      running = !ClaimMarker();
      if (running && cmd.kind == CmdKind::kRestart) {
        TO_Rec wait;
        TO_Start(kRestartMarkerWaitSecs, wait);
        bool first = false;
        while (running && !TO_IsUp(wait, first)) {
          platform::RunNestedUntil([] { return false; }, 50);
          running = !ClaimMarker();
        }
        // A restart runs even when the old copy does not go.
        running = false;
      }
    }
    // 12. A second copy with nothing to hand over is refused.
    Step(12);
    if (running && cmd.needs_instance_test) {
      platform::MsgBox("Cannot start two copies of Velto", platform::vbOKOnly);
      EndStart(kExitSecondCopy);
    }
    // 13. The marker holder clears the command-job temporary files.
    Step(13);
    if (!running && MT_State().marker) {
      // Only the copy that holds the marker clears the command-job files:
      // a running Velto's job keeps them.
      SYS_DelDosTemp(kDosJobFolder, "");
    }
  });
  if (early.Failed()) {
    START_Fail("Velto cannot start: error " + std::to_string(early.LastError()) + " during start-up.",
               kExitStartFailed);
  }
  return running;
}

// Steps 15-16: the parts of the program put together.
void InstallParts(ErrTrap& t) {
  // 15. Paths of the components and of the parameter files.
  t([&] {
    Step(15);
    START_SetPaths();
    InstallOptions();
    // The browser gets the toolbar's extension when the add-in is added.
    ADDIN_InstallBrowserHook();
    // The uninstall's add-in removal.
    START_InstallPeriphery();
    // Grab and save actions of an earlier run are not replayed.
    VH_ClearQueuedGrabs();
  });
  // 16. Consumed side files of the request queue go.
  t([&] {
    Step(16);
    Q_PurgeSideFiles(DC_State().req_queue, kQSideFileSize);
  });
}

// Steps 17-18: the installer, add-in setup and context-command starts.
void RunCommandBranches(ErrTrap& t, VeltoCmdLine& cmd, bool running) {
  StartState& st = START_State();
  // 17. The installer, add-in setup and context-command branches.
  Step(17);
  if (cmd.kind == CmdKind::kFirstInstall) {
    // Nothing is installed on this platform: the installer named on the
    // command line is neither kept nor run; the settings are filled.
    t([&] { START_SetupParmList(MainIni()); });
    // The browser's path in its long form, and the system's proxy when it is
    // switched on.
    t([&] { OPT_ChkFireFoxPath(); });
    t([&] { OPT_ProxyDlg(1); });
    EndStart(0);
  }
  if (cmd.kind == CmdKind::kSetupIE) {
    t([&] { IESETUP_Dlg(""); });
    EndStart(0);
  }
  if (cmd.kind == CmdKind::kFromIE) {
    t([&] { IEC_PostContextCmd(cmd.arg); });
    if (running) EndStart(0);
    st.gContextStartIE = true;
    const std::string verb = CHUNK_Get(1, cmd.arg);
    if (std::find(std::begin(kVerbsWithNewSet), std::end(kVerbsWithNewSet), verb) != std::end(kVerbsWithNewSet)) {
      cmd.text += kCmdNoSets;
      cmd.no_sets = true;
    }
  }
  // 18. The installer copy is not kept: nothing is installed here.
  Step(18);
}

// Steps 19-22: parameter files restored, counters and limits read.
void RestoreParameters(ErrTrap& t) {
  StartState& st = START_State();
  // 19. Parameter files are restored at every start; the refresh runs after
  // an installation.
  t([&] {
    Step(19);
    const bool new_install = !INI_GetV("Main", "NewInst", MainIni(), INI_MissingMode::kEmpty).empty();
    START_ReinstallParms(new_install);
    if (new_install && !INI_GetV("Main", "NewInst1", MainIni(), INI_MissingMode::kEmpty).empty()) {
      INI_PutV("Main", "NewInst", "", MainIni(), kIniWriteDefault);
      INI_EraseEntry("Main", "NewInst", MainIni());
      INI_EraseEntry("Main", "NewInst1", MainIni());
      INI_PutV("Main", "InstallDay", TXT_DayNo(runtime::Variant::FromDate(runtime::Now())), MainIni(), -1);
      st.FirstStart = true;
    }
    st.InstallDay = static_cast<std::int32_t>(TXT_Val(INI_GetV("Main", "InstallDay", MainIni(), INI_MissingMode::kEmpty)));
  });
  // 20.-22. Pages requested so far, the help folder and the HTML length limit.
  t([&] {
    Step(20);
    GRAB_State().gTotalLinks = static_cast<float>(TXT_Val(INI_GetV("Main", "TTLPg", MainIni(), INI_MissingMode::kEmpty)));
    Step(21);
    st.HelpFolder = PAFN_DataPath("help\\", "", kFalse);
    Step(22);
    LCL_LoadMaxLenHTML();
  });
}

// Steps 23-25: the set window and the status window shown while starting.
std::shared_ptr<BlocksSetfrm> ShowStartingWindows(ErrTrap& t) {
  // 23.-25. The set window and the status window while starting.
  std::shared_ptr<BlocksSetfrm> starting_win;
  t([&] {
    Step(23);
    starting_win = platform::DefaultInstance<BlocksSetfrm>();
    SET_SetCurrentWin(starting_win);
    starting_win->Load();
    SET_RestorePos(*starting_win);
  });
  // 24. The status window beside it; each progress line replaces what
  // follows the marker.
  t([&] {
    Step(24);
    SET_ShowStatusInfo("Starting Velto" + std::string(kStatusMarker) + gCR() + gCR() + gCR() + gCR() + gCR());
  });
  t([&] {
    Step(25);
    SET_StatusAfterMarker(gCRCR() + "Creating net connection.");
  });
  return starting_win;
}

// Steps 26-32: the scheduler, the channel and both background programs.
void StartSchedulerAndChannel(ErrTrap& t) {
  StartState& st = START_State();
  // 26. The scheduler's timer and its continuous actions.
  t([&] {
    Step(26);
    MainTmrfrm& m = MainTmr();
    m.dDfltInterval = kMainTmrMinIntervalMs;
    m.fDoAcTmr(0).SetEnabled(true);
    m.pInitContiAcs();
  });
  // 27. Media types for the fetcher; the fetch time-out copied to the request queue.
  t([&] {
    Step(27);
    st.gStartupLoading = true;
    OPT_ApplyMediaTypes();
    OPT_CopyTimeOut();
  });
  // 28. Whether a page fetcher ran before this start.
  bool fetcher_was_up = true;
  t([&] {
    Step(28);
    fetcher_was_up = platform::FindWindow("", kFetcherCaption) != 0;
  });
  // 29. The channel: queues, both background programs and the first watchdog pass.
  //     Client ids of earlier runs are declared dead first (step 40's work):
  //     a page fetcher that read their leftover requests before that would
  //     ping a client that is gone and hold every request back until the
  //     ping runs out.
  t([&] { START_DropDeadClients(); });
  t([&] {
    Step(29);
    DC_InitHelpers("", false);
  });
  // 30. A page fetcher that ran before this start is quit and started again.
  t([&] {
    Step(30);
    if (fetcher_was_up) DC_RestartFetcher();
  });
  // 31. Consumed side files of the result queues go.
  t([&] {
    Step(31);
    Q_PurgeSideFiles(DC_Sup().locl2velto, kQSideFileSize);
    Q_PurgeSideFiles(DC_State().rslt_queue, kQSideFileSize);
  });
  // 32. Today's request folder, and the pages folder for the free-disk check.
  t([&] {
    Step(32);
    CLN_SetFolders();
    DC_SetCacheDirForDiskChk(CLN_State().pages_folder);
  });
}

// Steps 33-34: the page table, its intake and the page check.
void InstallPageEngine(ErrTrap& t) {
  // 33.-38. The page table, the refresh switch and the keys.
  t([&] {
    Step(33);
    // An empty page table, its notes, and the results taken into it.
    UAU_Init();
    UAU_ResetExtraInfo();
    UAU_ResetResults();
    UAU_InstallExtraInfo();
    DC_Intake().apply = UAU_TakeResult;
    // Every loaded set window moves its items by the results taken.
    SET_InstallIntake();
    // The page check behind its host operation and the intake's re-requests;
    // it reads "Show Info for each Link" from the sets' state.
    UAU_InstallCheck();
    PG_State().ShowLinkInfo = [] { return SET_State().ShowLinkInfo; };
    // The version check answers the options dialogs and takes its results.
    VCHK_InstallHooks();
  });
  t([&] {
    Step(34);
    LCL_SkipWhenRefresh();
  });
}

// Steps 35-38: the keys, and the hooks the set windows call.
void InstallKeysAndSetHooks(ErrTrap& t) {
  t([&] {
    Step(35);
    SET_StatusAfterMarker(gCRCR() + "Define Keys.");
  });
  t([&] {
    Step(36);
    // The key request channel's host and file, and what Velto's client of
    // it writes; every build of the key map registers the browser's keys.
    CHKKY_Configure(MainTmr(), START_Paths().chkky);
    ChkClientSettings& client = CHKKY_Client();
    client.DetlIni = START_Paths().detl;
    client.PagesFolder = CLN_State().pages_folder;
    CHKKY_Hooks().SetLastFnCode = [](const std::string& code) { START_State().LastFnCode = code; };
    CHKKY_Hooks().SET_ShowStatusInfo = SET_ShowStatusInfo;
    CHKKY_Hooks().ShowFnHelp = [] {
      if (SET_CurrentWin() != nullptr) SET_Ops().HLP_ShowFnHelp(START_State().LastFnCode);
    };
    // The set windows see the same switches, last function and scheduler.
    SetHookSet& sets = SET_Hooks();
    sets.DebugMode = [] { return START_State().gDebugMode; };
    sets.TrapActionErrors = [] { return START_State().gTrapActionErrors; };
    sets.GetLastFnCode = [] { return START_State().LastFnCode; };
    sets.SetLastFnCode = [](const std::string& code) { START_State().LastFnCode = code; };
    sets.MainTmrHost = []() -> DoAcHost* {
      const auto& main = MT_State().main;
      return main && main->IsLoaded() ? main.get() : nullptr;
    };
    // The page engine reaches the loaded set windows through their views.
    SET_InstallServices();
    // The pause dialog of a press on a counter while the sets still load.
    sets.StartupRunning = [] { return START_State().gStartupRunning; };
    sets.LoadFaster = [] { START_State().FasterLoads = true; };
    sets.ScreensIni = [] { return START_Paths().screens; };
    sets.LinksRequested = [] { return static_cast<double>(GRAB_State().gTotalLinks); };
    // Saved sets and sets from another drive open their windows; the
    // start-up grid's Exit and the Exit command end the program.
    SET_InstallSetOpeners();
    SET_StartupHooks().ExitProgram = [] {
      START_DropDeadClients();
      MT_EndVelto(0);
    };
    // The row of buttons below the counters, and the panel's error tint.
    SETW_State().Showbu = INI_GetBoolOr("Main", "Showbu", MainIni(), false);
    SET_InstallIndicatorHooks();
    // The set windows' calls upward: the options dialogs, About, the
    // error-list report, the tips, the version check, the fetcher's
    // diagnostics, the restart report, the browser's status line and the
    // add-in setup.
    START_InstallSetHost();
    // A user's first start opens the add-in setup.
    IESETUP_InstallHooks();
    // The page keys put the new show options into the status bar.
    LST_PageKeyHooks().NewOptsText = OPT_NewOptsText;
    KEYS_State().AfterBuild = CHKKY_ReRegister;
    // The key definition dialogs read the menu tree and the user-menu codes.
    KDEF_State().MenuCodes = [](std::string& tree, std::string& user_codes) {
      tree = MNU_CodeList();
      user_codes = VH_State().UserMenuCodeList;
    };
    CHKKY_HotKeysAvailable();
    KEYS_StartUp();
  });
  Step(37);
  Step(38);
}

// Steps 39-43: this run registered as a client of the page fetcher.
void RegisterClient(ErrTrap& t) {
  StartState& st = START_State();
  // 39. Pending events run.
  t([&] {
    Step(39);
    MSE_DoEvents();
  });
  // 40. Client ids of earlier runs were declared dead before the page
  //     fetcher started (step 29).
  Step(40);
  // 41. This run's client id, registered with its reply queue.
  t([&] {
    Step(41);
    st.gClientID = START_NewClientID();
    DC_State().client_id = st.gClientID;
    DC_State().reply_queue = DC_Sup().get2locl;
    INI_PutV("Main", st.gClientID, DC_Sup().get2locl, DC_State().req_queue, kIniWriteDefault);
  });
  // 42. The client id is listed, so the next start can declare it dead.
  t([&] {
    Step(42);
    VbBool added = kFalse;
    CHUNK_IniAddItem("Main", "CDSwwwgetClients", MainIni(), st.gClientID, "|", "{}", kUqNone, kFalse, kFalse,
                     added, INI_MissingMode::kEmpty);
  });
  // 43. Settings for opening cached files: the types always shown through
  //     a page copy (held with "|" at both ends) and the association rule.
  t([&] {
    Step(43);
    PgShowState& show = PG_ShowState();
    show.CDSFTypRename2Show = "|" + INI_GetV("Main", "CDSFTypRename2Show", MainIni(), INI_MissingMode::kCurrent) + "|";
    show.Rename2ShowIfWinAsso = INI_GetBool("Main", "Rename2ShowIfWinAsso", MainIni(), INI_MissingMode::kCurrent);
  });
}

// Steps 44-49: the sets loaded and shown, the result intake started.
void LoadSets(ErrTrap& t, bool no_sets, std::shared_ptr<BlocksSetfrm>& starting_win) {
  StartState& st = START_State();
  // 44.-47. The sets.
  t([&] {
    Step(44);
    st.FasterLoads = INI_GetBoolOr("Main", "FasterLoads2", MainIni(), false);
  });
  t([&] {
    Step(45);
    SET_LoadAtStart(no_sets);
  });
  t([&] {
    Step(46);
    if (starting_win && starting_win->IsLoaded()) starting_win->Unload();
    starting_win.reset();
  });
  t([&] {
    Step(47);
    st.FasterLoads = INI_GetBoolOr("Main", "FasterLoads1", MainIni(), false);
  });
  // 48. The scheduler window is hidden, the current set window shown.
  t([&] {
    Step(48);
    MainTmr().Hide();
    MSE_DoEvents();
    if (BlocksSetfrm* cur = SET_CurrentWin()) cur->Show();
  });
  // 49. The continuous result intake (-41) starts.
  t([&] {
    Step(49);
    MT_Queue(std::to_string(kMtAcResults), DOAC_Flags(true, false, true));
  });
}

// Steps 50-58: the start-up ends: first use, tips, start pages, clean-up.
void FinishStart(ErrTrap& t) {
  StartState& st = START_State();
  // 50. Loading is over: results may be taken, and the start-up's status
  //     window goes.
  Step(50);
  st.gStartupLoading = false;
  t([&] { MSE_HideInfoMsg(); });
  // 51. First use of this user.
  t([&] {
    Step(51);
    START_FirstUseOfUser();
  });
  // 52. The scheduler's interval from the settings (at least 10 ms).
  t([&] {
    Step(52);
    const double ms = TXT_Val(INI_GetV("Main", "ChkIntervalmsecs", MainIni(), INI_MissingMode::kEmpty));
    MainTmr().dDfltInterval = static_cast<std::int32_t>(std::clamp(ms, 10.0, 65535.0));
  });
  // 53. The welcome header and the last-used function code.
  Step(53);
  st.Welcome = "Welcome to Velto." + gCR();
  st.LastFnCode = "ht";
  // 54.-56. Tips, the first start page, start pages and always-on-top.
  Step(54);
  t([&] { START_FirstStartStep(st.FirstStart); });
  // A later start shows the next tip when the user wants them at start.
  if (!st.FirstStart) t([&] { START_ShowTips(0, st.Welcome); });
  Step(55);
  t([&] { START_StartPagesStep(); });
  // The browser Velto drives stands in for the user's own browser, which was
  // always there beside Velto: on a display, every start leaves a browser
  // window at hand (the start page's, or an empty one), so the keys and the
  // set window's commands that work on the page in front find one.
  if (st.display) t([&] { web::IE_OpenWindowIfNone(); });
  t([&] {
    Step(56);
    SET_ApplyAlwaysOnTop();
  });
  // 57. The clean-up runs 120 s from now.
  t([&] {
    Step(57);
    MT_Queue(DOAC_WaitUntilText(kCleanupDelaySecs, std::to_string(kMtAcCleanup)), DOAC_Flags(true, false, false));
  });
  // 58. The start-up is over.
  Step(58);
  st.gStartupRunning = false;
}

}  // namespace

void START_Main(const std::string& command_line) {
  // 1.-4. The command line and the data folder.
  VeltoCmdLine cmd = ReadCommandLine(command_line);
  // 5.-13. Any error ends the start.
  const bool running = EarlyStart(cmd);
  // 14. From here on an error is logged and the next step runs.
  Step(14);
  ERR_State().Err_ResumeNext = true;
  ErrTrap t("Main");
  t([&] { ERR_LoadSwitches(MainIni()); });
  ERR_State().Err_ResumeNext = true;
  // 15.-16. The program's parts.
  InstallParts(t);
  // 17.-18. Starts that only install, set up or hand over a command.
  RunCommandBranches(t, cmd, running);
  // 19.-22. Parameter files and counters.
  RestoreParameters(t);
  // 23.-25. The windows shown while starting.
  std::shared_ptr<BlocksSetfrm> starting_win = ShowStartingWindows(t);
  // 26.-32. The scheduler and the channel.
  StartSchedulerAndChannel(t);
  // 33.-34. The page engine.
  InstallPageEngine(t);
  // 35.-38. The keys and the set windows' hooks.
  InstallKeysAndSetHooks(t);
  // 39.-43. This run as a client of the fetcher.
  RegisterClient(t);
  // 44.-49. The sets.
  LoadSets(t, cmd.no_sets, starting_win);
  // 50.-58. The end of the start.
  FinishStart(t);
}

}  // namespace velto
