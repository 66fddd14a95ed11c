#include "pages/req_add.h"

#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "channel/fetcherr.h"
#include "channel/lcl_names.h"
#include "channel/lcl_page_fs.h"
#include "common/core/installed_seam.h"
#include "common/core/err.h"
#include "common/core/page_check.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/ini/ini_reader.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "common/ui/frm.h"
#include "common/ui/mse.h"
#include "pages/lst_colour.h"
#include "pages/pg_check.h"
#include "pages/req_files.h"
#include "pages/uau_table.h"
#include "platform/forms/form.h"
#include "platform/profile.h"
#include "runtime/clock.h"
#include "runtime/convert.h"
#include "runtime/filesys.h"
#include "runtime/folder_scope.h"
#include "runtime/module_state.h"
#include "runtime/text.h"

namespace velto {

namespace {

const std::string kMain = "Main";
// The most fetches a rebuild holds back before writing them.
constexpr std::size_t kFetchBatchSize = 500;
// The most links the page table makes room for ahead of a run; a larger run
// grows it as it goes.
constexpr std::int64_t kMaxReservedLinks = 1'000'000;
// How often a long run answers the page fetcher's ping. The fetcher first
// looks for the echo a second after its ping, so an answer within a fifth of
// that serves it as well as one after every link would, and the result queue
// file, which the fetcher rewrites all the time while the run's fetches
// fail or finish, is not read under its folder's lock at every link.
constexpr std::int64_t kPingEchoEveryMicros = 200'000;
// How often a long run processes pending window events between links: often
// enough that the windows answer without a delay anyone notices. Not after
// every link: each turn of the loop brings every window up to date with the
// model, and a progress text changed at every link is then drawn at every
// link; with fifty set windows open, a start with 50,000 links took minutes
// that way instead of seconds.
constexpr std::int64_t kEventsEveryMicros = 10'000;
// The marker after which progress texts stand: two characters 160.
const std::string kProgressMark = "\xA0\xA0";

// The request files' positions in ReqFileList by their element in lower
// case, so that adding the files of a large set stays linear. Checked
// against the list on every use and rebuilt when the list was started anew.
struct ReqFileIndex {
  std::unordered_map<std::string, std::int32_t> by_element;
  std::int32_t covered = -1;  // the list's upper bound the map was built for
  void reset() { *this = ReqFileIndex(); }
};
ReqFileIndex& FileIndex() { return runtime::ModuleState<ReqFileIndex>(); }

InstalledSeam<ReqAddChecks, PageEngineChecks>& ChecksSeam() {
  static InstalledSeam<ReqAddChecks, PageEngineChecks> seam;
  return seam;
}

ReqAddChecks& Checks() { return ChecksSeam().Get(); }

// The request index of a request file's element: its existing position
// (compared ignoring case) or a new one at the end; the first file gets 0.
std::int32_t AddReqFile(const std::string& element) {
  L_ListS& list = UAU_Table().ReqFileList;
  ReqFileIndex& ix = FileIndex();
  const std::string folded = runtime::LCase(element);
  if (!list.HasStorage()) {
    list.ReDim(0, 0);
    list(0) = element;
    ix.reset();
    ix.by_element.emplace(folded, 0);
    ix.covered = 0;
    return 0;
  }
  // The map must describe the list as it is now.
  if (ix.covered != list.Ubound() || (ix.covered >= 0 && ix.by_element.empty())) {
    ix.reset();
    for (std::int32_t i = list.Lbound(); i <= list.Ubound(); ++i) {
      ix.by_element.try_emplace(runtime::LCase(list(i)), i);
    }
    ix.covered = list.Ubound();
  }
  const auto it = ix.by_element.find(folded);
  if (it != ix.by_element.end() && runtime::LCase(L_GetS(list, it->second, "")) == folded) return it->second;
  const std::int32_t at = list.Ubound() + 1;
  list.ReDimPreserve(at);
  list(at) = element;
  ix.by_element[folded] = at;
  ix.covered = at;
  return at;
}

// A request's own cache folder is outside input (a request file may come
// from a saved set of another installation): it is taken only when it is an
// existing folder named by a full path without "." or ".." parts and below a
// drive root, so the page check never makes folders where a request file
// says. A saved page's folder may be anywhere the user saved it, but never
// the root of a drive: the page's files and folders would land among
// everything else there.
bool UsableCacheFolder(const std::string& folder) {
  if (folder.size() < 3 || folder[1] != ':' || folder[2] != '\\') return false;
  VbArray<std::string> parts;
  CHUNK_SplitX(folder, "\\", CHUNK_NoExclude, parts, 1);
  bool below_root = false;
  for (std::int32_t i = 2; parts.IsDimensioned() && i <= parts.UBound(); ++i) {
    if (parts(i) == "." || parts(i) == "..") return false;
    if (!parts(i).empty()) below_root = true;
  }
  if (!below_root) return false;
  std::string msg;
  return PAFN_DirExists(folder, kFalse, msg) != kFalse;
}

std::string TrueFalse(VbBool b) { return b != kFalse ? "True" : "False"; }

// Replaces the progress text after the last marker of the form's fMsg label
// (the events that show it are processed by the caller). The form is held
// weakly: a message box shown meanwhile (a write that failed) closes and
// releases the information window it may be.
void ShowProgress(const std::weak_ptr<platform::Form>& progress_ref, std::int32_t file_pos,
                  std::int32_t file_count, std::int32_t link_pos, std::int32_t link_count) {
  const std::shared_ptr<platform::Form> progress = progress_ref.lock();
  if (!progress || !FRM_IsLoaded(progress.get())) return;
  IgnoreErrors([&] {
    auto& label = progress->ControlByName("fMsg");
    std::string text = runtime::CStr(label.GetProperty("Caption"));
    const std::size_t mark = text.rfind(kProgressMark);
    if (mark == std::string::npos) {
      text += kProgressMark;
    } else {
      text.resize(mark + kProgressMark.size());
    }
    text += "\rHoard/Save request: " + std::to_string(file_pos) + " / " + std::to_string(file_count) +
            "\rPage from request: " + std::to_string(link_pos) + "/" + std::to_string(link_count);
    label.SetProperty("Caption", text);
  });
}

std::string Summary(const std::array<std::int32_t, 6>& counts) {
  std::string text;
  for (std::size_t c = 0; c < counts.size(); ++c) {
    if (counts[c] <= 0) continue;
    if (!text.empty()) text += ", ";
    text += std::to_string(counts[c]) + " " + std::string(kColourNames[c]);
  }
  return text.empty() ? std::string(kReqNoItemsAdded) : "Added: " + text;
}

// The state of one request file while its links are taken in.
struct ReqRun {
  std::string file;
  std::int32_t req_index = 0;
  ShowFlags opts;
  std::string cache_folder;
  // The links were taken from a page of this machine (REQ_FromLocalPage).
  bool from_local_page = false;
};

// The entries of one link that step b reads.
struct LinkEntries {
  std::string url, text, override_file, kind;
  std::int32_t min_bytes = 0;
  bool read = false;         // read ahead (with or without an error)
  std::exception_ptr error;  // what the read raised; the entries hold what came before
};

// An OverrdPAFN record: the override file (chunk 1); min_OUT = chunk 2 as a
// number; kind_OUT = chunk 3, "HTML" when empty.
std::string LinkOverrideOf(const std::string& rec, std::int32_t& min_OUT, std::string& kind_OUT) {
  min_OUT = runtime::TruncToLong(TXT_Val(CHUNK_Get(2, rec)));
  kind_OUT = CHUNK_Get(3, rec);
  if (kind_OUT.empty()) kind_OUT = "HTML";
  return CHUNK_Get(1, rec);
}

// The entries of one link through the request file's reader (one look at
// the file for all the links read through it).
void ReadLinkEntries(IniFileReader& reader, const std::string& link_no, LinkEntries& e) {
  e.url = reader.GetV(link_no, "AbsURLs", INI_MissingMode::kCurrent);
  e.text = reader.GetV(link_no, "LnkTxts", INI_MissingMode::kCurrent);
  e.override_file = LinkOverrideOf(reader.GetV(link_no, "OverrdPAFN", INI_MissingMode::kEmpty), e.min_bytes, e.kind);
}

// b., ahead of the links: the entries of every link of the request file, as
// one read of the file, so that the file's changes are looked for once per
// request file and not once per link. Reading stops at the first link whose
// read raises: that link keeps what it read and the error, which its own
// step b reports as if it had read then; the links after it read their
// entries themselves. Element 0 is unused.
std::vector<LinkEntries> ReadAhead(const std::string& file, const VbArray<std::string>& links,
                                   std::int32_t link_count) {
  std::vector<LinkEntries> out(static_cast<std::size_t>(link_count) + 1);
  const platform::ProfileReadScope one_read;
  IniFileReader reader(file);
  for (std::int32_t l = 1; l <= link_count; ++l) {
    if (links(l).empty()) continue;
    LinkEntries& e = out[static_cast<std::size_t>(l)];
    e.read = true;
    try {
      ReadLinkEntries(reader, links(l), e);
    } catch (const std::exception&) {
      e.error = std::current_exception();
      break;
    }
  }
  return out;
}

// How many links the request files list in [Main] AbsURLs, all together:
// the page table's indexes are made that large once, before the first link.
// Only a hint: a file that cannot be read counts nothing here and is
// reported when its turn comes.
std::int32_t LinksListed(const VbArray<std::string>& files, std::int32_t file_count) {
  std::int64_t links = 0;
  for (std::int32_t f = 1; f <= file_count; ++f) {
    if (files(f).empty()) continue;
    IgnoreErrors([&] {
      const std::string list = INI_GetV(kMain, "AbsURLs", files(f), INI_MissingMode::kMarker);
      if (list.empty() || list.starts_with(INI_NotFound)) return;
      links += 1 + std::count(list.begin(), list.end(), '|');
    });
  }
  return static_cast<std::int32_t>(std::min<std::int64_t>(links, kMaxReservedLinks));
}

// One link of a request file: steps b to j. `ahead` holds its entries when
// they were read ahead.
void AddLink(const ReqRun& run, const std::string& link_no, LinkEntries* ahead, SetWin& win, bool immediate_item,
             bool no_width_check, std::array<std::int32_t, 6>& counts) {
  ErrTrap t("GRAB_AddReqToLists");
  t.SetExtra(run.file + " [" + link_no + "]");
  // b. The link as the request file has it: its entries read as one read
  // (one look for changes of the file), or taken from the read ahead.
  LinkEntries own;
  LinkEntries& e = ahead != nullptr && ahead->read ? *ahead : own;
  t([&] {
    if (&e == &own) {
      const platform::ProfileReadScope one_read;
      IniFileReader reader(run.file);
      ReadLinkEntries(reader, link_no, e);
    } else if (e.error) {
      std::rethrow_exception(e.error);
    }
  });
  if (t.Left()) return;
  const std::string& url = e.url;
  const std::string& text = e.text;
  const std::string& override_file = e.override_file;
  const std::string& kind = e.kind;
  const std::int32_t min_bytes = e.min_bytes;
  const std::string place = std::to_string(run.req_index) + ";" + link_no;
  // c. A provisional Blue item while the page is checked.
  std::int32_t provisional = -1;
  auto drop_provisional = [&] {
    if (provisional < 0) return;
    std::int32_t unused = 0;
    win.pMoveListItem(provisional, kClrBlue, -1, unused);
    win.pSetCnt(kClrBlue, -1, -1, -1, -1);
    provisional = -1;
  };
  if (immediate_item) {
    t([&] { provisional = win.pPutArr_Inx(kArrColourList, -1, "0|-1|" + place, 0, kClrBlue, no_width_check); });
  }
  // d. The page check. The folders its names lie in are looked at once for
  // the whole check (the page's file is settled by several answers, and the
  // folders this thread changes meanwhile are looked at again).
  std::string comp_text, chain;
  PageCheckResult checked_page;
  const std::int32_t& page = checked_page.page;
  const VbBool& is_local = checked_page.is_local;
  const VbBool& present = checked_page.present;
  const std::string& fragment = checked_page.fragment;
  bool checked = false;
  t([&] {
    const runtime::FolderScope::OneLook one_look;
    const PageCheckRequest req{url, kind, run.opts, 0, -1, run.cache_folder, override_file, false,
                               run.from_local_page};
    checked = PG_CheckPage(chain, req, comp_text, checked_page);
    if (!checked || page < 1) {
      runtime::Raise(kUauErrRefused, "no page check answered for " + url);
    }
  });
  if (t.Left() || !checked) {
    drop_provisional();
    return;
  }
  // e. An image below its minimum gets no item and leaves the request.
  if (min_bytes != 0 && UAU_ImgBelowMin(page, min_bytes)) {
    t([&] { REQ_DropLinkNo(run.file, link_no); });
    drop_provisional();
    return;
  }
  // f. The page is listed; its own pending entry is not a component.
  t([&] {
    // The entry holds no separator: a list that is the entry alone (a page
    // with nothing else pending) becomes empty without being taken apart.
    const std::string own = "-" + std::to_string(page);
    if (comp_text == own) {
      comp_text.clear();
    } else {
      VbBool found = kFalse;
      std::string positions;
      CHUNK_RemoveItem(comp_text, own, "|", CHUNK_NoExclude, kTrue, found, positions);
    }
    UAU_AddListed(page);
  });
  // g., h. The link source and the link (the same link keeps its index).
  std::int32_t link_index = -1;
  t([&] {
    const std::int32_t src_index =
        win.pPutArr_Inx(kArrLinkSrcs, -1, CHUNK_JoinParts({run.file, text}), 0, 0, no_width_check);
    link_index = win.pPutArr_Inx(kArrLinks, -1,
                                 CHUNK_JoinParts({std::to_string(page), std::to_string(src_index), fragment}), 1,
                                 0, no_width_check);
  });
  // i. The item and its colour.
  std::string item = std::to_string(page) + "|" + std::to_string(link_index) + "|" + place;
  std::int16_t colour = kClrBlue;
  t([&] {
    colour = Checks().ChooseColour(is_local != kFalse, present != kFalse, comp_text, item);
    if (colour < kClrBlue || colour > kClrPurple) colour = kClrBlue;
    ++counts[static_cast<std::size_t>(colour)];
    if (min_bytes != 0) item += "|::IMin::" + std::to_string(min_bytes) + "|";
    if (colour == kClrGreen &&
        IsTrueTxt(INI_GetV(link_no, "Viewed", run.file, INI_MissingMode::kEmpty)) != kFalse) {
      colour = kClrPurple;
    }
  });
  // j. The item at the end of its list; the provisional one goes.
  t([&] { win.pPutArr_Inx(kArrColourList, -1, item, 0, colour, no_width_check); });
  drop_provisional();
}

}  // namespace

std::int16_t PageEngineChecks::ChooseColour(bool is_local, bool present, const std::string& comp_text,
                                            std::string& item) {
  return LST_ChooseColour(is_local, present, comp_text, item);
}

ReqAddChecks* REQ_InstallChecks(ReqAddChecks* checks) { return ChecksSeam().Install(checks); }

std::string GRAB_AddReqToLists(std::string& req_files_INOUT, SetWin& win, platform::Form* progress,
                               bool immediate_item, bool& missing_OUT, bool no_width_check) {
  std::array<std::int32_t, 6> counts{};
  const std::weak_ptr<platform::Form> progress_ref =
      progress != nullptr ? progress->weak_from_this() : std::weak_ptr<platform::Form>();
  VbArray<std::string> files;
  CHUNK_Split(req_files_INOUT, files, 1);
  // The fetches the checks start are written in batches: after every
  // request file, and every kFetchBatchSize fetches within a large one.
  // The few folders every page's file lies in are mapped and listed once
  // for the whole run, not once per page.
  runtime::FolderScope folders;
  const FetchBatchScope batch(!immediate_item);
  auto flush = [&](std::size_t at_least) {
    if (batch.Own() && PG_State().Batch.reqs.size() >= at_least) IgnoreErrors([] { PG_FlushFetchBatch(); });
  };
  // The first link processes pending events and answers a waiting ping at
  // once.
  std::int64_t next_events = runtime::MonoMicros();
  std::int64_t next_echo = next_events;
  // The links checked between two turns of event processing share one look
  // at their folders (see FolderScope::OneLook): in between, only this loop
  // runs, so every change of ours is made by the checks themselves, through
  // the runtime's file calls that the scope sees at once; a change another
  // process makes meanwhile races the checks either way, as it would race a
  // look per link. The look ends before events are processed, so whatever a
  // handler changes is looked for by the next link. The local file names of
  // those links are settled with the same look: each host folder is checked
  // and resolved once for them, not again for every link (LclPageFs).
  struct LinksLook {
    runtime::FolderScope::OneLook folders;
    LclPageFs names;
  };
  std::optional<LinksLook> look;
  auto events_and_ping = [&] {
    const std::int64_t now = runtime::MonoMicros();
    if (now >= next_events) {
      next_events = now + kEventsEveryMicros;
      look.reset();
      MSE_DoEvents();
    }
    if (now < next_echo) return;
    next_echo = now + kPingEchoEveryMicros;
    look.reset();
    IgnoreErrors([] { DC_AnswerPingClient(); });
  };
  const std::int32_t file_count = files.IsDimensioned() ? files.UBound() : 0;
  if (!immediate_item) UAU_Reserve(LinksListed(files, file_count));
  for (std::int32_t f = 1; f <= file_count; ++f) {
    ErrTrap t("GRAB_AddReqToLists");
    ReqRun run;
    run.file = files(f);
    if (run.file.empty()) continue;
    t.SetExtra(run.file);
    VbArray<std::string> links;
    t([&] {
      // 1. Show flags.
      bool missing = false;
      run.opts = REQ_ShowFlags(run.file, missing);
      if (missing) missing_OUT = true;
      // 2. Request index.
      run.req_index = AddReqFile(run.file + "|" + TrueFalse(run.opts.EN) + "|" + TrueFalse(run.opts.EP) + "|" +
                                 TrueFalse(run.opts.EM) + "|" + TrueFalse(run.opts.EP) + "|" +
                                 TrueFalse(run.opts.EM));
      // 3. The link numbers.
      const std::string list = INI_GetV(kMain, "AbsURLs", run.file, INI_MissingMode::kMarker);
      if (list.starts_with(INI_NotFound)) {
        missing_OUT = true;
        return;
      }
      CHUNK_Split(list, links, 1);
      run.from_local_page = REQ_FromLocalPage(run.file);
      const std::string cache = INI_GetV(kMain, "UseCacheDir", run.file, INI_MissingMode::kEmpty);
      run.cache_folder = cache.empty() || cache == kLclPagesToken ? std::string(kLclPagesToken) : cache;
      if (run.cache_folder != kLclPagesToken) {
        if (!UsableCacheFolder(run.cache_folder)) {
          links = VbArray<std::string>();
          missing_OUT = true;
          runtime::Raise(kUauErrRefused, "cache folder refused: " + run.cache_folder);
        }
        PG_AddCacheFolder(run.cache_folder);
      }
    });
    const std::int32_t link_count = links.IsDimensioned() ? links.UBound() : 0;
    std::vector<LinkEntries> ahead;
    t([&] { ahead = ReadAhead(run.file, links, link_count); });
    // 4. Every link, in list order.
    for (std::int32_t l = 1; l <= link_count; ++l) {
      // a. Progress, shown when the events that show it are due (k), and
      // at the file's last link.
      if (l == link_count || runtime::MonoMicros() >= next_events) {
        ShowProgress(progress_ref, f, file_count, l, link_count);
      }
      LinkEntries* entries = static_cast<std::size_t>(l) < ahead.size() ? &ahead[static_cast<std::size_t>(l)] : nullptr;
      if (!look) look.emplace();
      if (!links(l).empty()) AddLink(run, links(l), entries, win, immediate_item, no_width_check, counts);
      flush(kFetchBatchSize);
      // k. Other events when they are due, and the page fetcher's ping when
      // an answer is due.
      events_and_ping();
    }
    look.reset();
    flush(1);
  }
  const std::string summary = Summary(counts);
  if (!immediate_item) IE_QueueStatusMsg(summary);
  return summary;
}

ShowFlags REQ_ShowFlags(const std::string& file, bool& missing_OUT) {
  ShowFlags opts;
  ErrTrap t("REQ_ShowFlags");
  t([&] {
    auto flag = [&](const char* key) {
      const std::string v = INI_GetV(kMain, key, file, INI_MissingMode::kMarker);
      if (v.starts_with(INI_NotFound)) {
        missing_OUT = true;
        return kFalse;
      }
      return IsTrueTxt(v);
    };
    opts.EN = flag("EN");
    opts.EP = flag("EP");
    opts.EM = flag("EM");
  });
  opts.FetchScripts = opts.EP;
  opts.FetchImages = opts.EM;
  opts.FetchOther = kTrue;
  opts.EFK = kFalse;
  return opts;
}

std::string REQ_LinkOverride(const std::string& link_no, const std::string& req_file, std::int32_t& min_OUT,
                             std::string& kind_OUT) {
  return LinkOverrideOf(INI_GetV(link_no, "OverrdPAFN", req_file, INI_MissingMode::kEmpty), min_OUT, kind_OUT);
}

bool UAU_ImgBelowMin(std::int32_t page, std::int32_t min_bytes) {
  const std::string file = UAU_GetFld(kUauFldFile, page);
  if (file.empty()) return false;
  std::int32_t len = -1;
  if (!IgnoreErrors([&] { len = runtime::FileLen(file); })) return false;
  return len >= 0 && len < min_bytes;
}

}  // namespace velto
