/*
 * Turns function codes and key map entries into request records that the key request server reads
 * from an ini file and serves in number order. A rebuild posts a drop request first and then one
 * registration per bound key, so the order of posting decides what stays registered. Save records
 * and queue entries take their paths from the shared client settings when a request is built, so
 * these must be filled in before keys are registered.
 */
#include "keys/chkky_reg.h"

#include <vector>

#include "browse/chkky_state.h"
#include "channel/fetcherr.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "keys/chkky_tables.h"
#include "keys/keys_map.h"
#include "keys/kreq_client.h"

namespace velto {

namespace {

enum class SaveKind { kGrab, kSavePage, kSaveForm };

// A reset action record with the fields of its kind.
std::string SaveRecord(SaveKind kind, const std::string& code) {
  AcReqRec rec;
  DC_InitAcRec(rec);
  rec.SaveMode = "c";
  rec.InfoFile = CHKKY_Client().PagesFolder;
  rec.AppendToFile = false;
  rec.ReplaceFile = false;
  rec.SelTextFile.clear();
  rec.WantBrowserProps = false;
  rec.WantDocProps = false;
  switch (kind) {
    case SaveKind::kGrab:
      rec.WantPageHtml = true;
      rec.WantFormContents = false;
      rec.WantFrames = "False";
      rec.WantSelection = true;
      rec.StatusTemplate = code == "-GrabImgs" ? "Grab Images Started. Looking for Images. Please Wait."
                                               : "Hoardix Started. Looking for Links. Please Wait.";
      break;
    case SaveKind::kSavePage:
      rec.WantPageHtml = true;
      rec.WantFormContents = false;
      rec.WantFrames = "True";
      rec.WantSelection = false;
      rec.StatusTemplate = "Save Page Started. Please Wait.";
      break;
    case SaveKind::kSaveForm:
      rec.WantPageHtml = false;
      rec.WantFormContents = true;
      rec.WantFrames = "False";
      rec.WantSelection = false;
      rec.StatusTemplate = "Save Form Contents Started. Please Wait.";
      break;
  }
  return DC_AcRecToText(rec);
}

// "Main|SecListHoard|<Hoarddetl.ini>|value".
std::string GrabQueueEntry(const std::string& value) {
  VbArray<std::string> parts(0, 3);
  parts(0) = "Main";
  parts(1) = "SecListHoard";
  parts(2) = CHKKY_Client().DetlIni;
  parts(3) = value;
  return CHUNK_Join(parts, 0, CHUNK_EscMark);
}

bool IsGrabCode(const std::string& code) {
  return code == "EZ" || code == "-GrabSel" || code == "-GrabAll" || code == "-GrabList" || code == "-GrabImgs";
}

// The hook may be unset; the request is then built the same way and no code is noted.
void SetLastFn(const std::string& code) {
  if (CHKKY_Hooks().SetLastFnCode) CHKKY_Hooks().SetLastFnCode(code);
}

}  // namespace

ChkClientSettings& CHKKY_Client() {
  static ChkClientSettings settings;
  return settings;
}

// Key 120 with shift 1 gives "16|-18|-17|120". The modifiers not held stay in the text as
// negatives, so the combination matches only while they are up; leaving them out would let
// Ctrl+key fire the plain key's binding too.
std::string CHKKY_VKcode(std::int32_t key_code, std::int32_t shift) {
  auto mod = [&](std::int32_t bit, std::int32_t vk) { return std::to_string((shift & bit) != 0 ? vk : -vk); };
  return mod(1, 16) + "|" + mod(4, 18) + "|" + mod(2, 17) + "|" + std::to_string(key_code);
}

bool CHKKY_ReqAction(const std::string& code, bool run_now, const std::string& vk_code, const std::string& entry,
                     bool force, bool wait) {
  KeyRequest r;
  // The poller skips such a request unless a browser window was in front at the press.
  r.ChkForeground = kChkAnyIE;
  r.ClientID = kChkClientID;
  r.VKcode = vk_code;
  r.WriteShowAppIfErr = true;
  r.ShowAppIfErr = CHKKY_Client().ClientName;
  std::vector<std::string> steps;
  // 1. The function code chooses the steps the server runs (grab, save page, save form, a switch,
  // or a queued action) and their parameters, and is noted as the last function.
  if (code == "BY" || code == "BN") {
    SetLastFn(code);
    steps = {code == "BY" ? "-11" : "-12"};
  } else if (code == "-togadr") {
    SetLastFn("EID");
    steps = {"-22"};
    r.AcParms = {"1"};
  } else if (IsGrabCode(code)) {
    // Every grab code is noted as "EZ", while the queue entry keeps the code itself, so "-GrabAll"
    // still reaches the queue as "-GrabAll".
    SetLastFn("EZ");
    steps = {"-20", "-10"};
    r.AcParms = {SaveRecord(SaveKind::kGrab, code), GrabQueueEntry(code)};
  } else if (code == "EK" || code == "EK1") {
    SetLastFn("EK");
    steps = {"-20", "-10"};
    r.AcParms = {SaveRecord(SaveKind::kSavePage, code), GrabQueueEntry(code)};
  } else if (code == "FA") {
    SetLastFn("FA");
    steps = {"-20", "-10"};
    r.AcParms = {SaveRecord(SaveKind::kSaveForm, code), GrabQueueEntry(code)};
  } else if (code == "LookUnder") {
    steps = {"-20", "-10"};
  } else {
    steps = {"-10"};
    // The entry becomes one part of a "|" separated queue entry, so its own bars are changed
    // first: "a|b" goes in as "a>>b".
    r.AcParms = {GrabQueueEntry(entry.empty() ? code : TXT_Replace(entry, "|", ">>", kTrue))};
  }
  // 2. Run at once, or wait for the key; a forced request first clears what waits in the queue.
  r.StartAc = run_now ? "4" : "3";
  if (!run_now && force && !steps.empty()) {
    steps.insert(steps.begin(), "-21");
    // Parameters pair with steps by position. The empty one belongs to "-21" and keeps the save
    // record with "-20" and the queue entry with "-10".
    r.AcParms.insert(r.AcParms.begin(), std::string());
  }
  std::string action;
  for (const std::string& s : steps) action += (action.empty() ? "" : "|") + s;
  r.Action = action;
  // 3. The request is posted, waiting for its answer when asked to.
  return KREQ_PostRequest(r, run_now || wait);
}

void CHKKY_RegAllKeys() {
  // 1. The server forgets every key of this client.
  std::int32_t number = 0;
  std::string section;
  KREQ_NewSection(number, section);
  const std::string& ini = CHKKY_State().KeyReqIni;
  INI_PutV(section, "StartAc", "5", ini, kIniWriteDefault);
  INI_PutV(section, "ClientID", kChkClientID, ini, kIniWriteDefault);
  // MaxReq is raised last because the server takes a section as soon as the number covers it, and
  // takes it only once. Raised earlier, the section could be read without its StartAc and the drop
  // would be lost.
  INI_PutV("Main", "MaxReq", number, ini, kIniWriteDefault);
  // 3. Every binding of the browser screen, in one batch.
  const KeyMapTable& map = KEYS_State().KeyMap;
  // The drop is already posted here, so a key map without a browser screen leaves the client with
  // no keys.
  if (!map.IsDimensioned() || map.LastScreen() < kKeysScreenBrowser) return;
  for (std::int32_t k = map.LowKey(); k <= map.HighKey(); ++k) {
    for (std::int32_t s = 0; s < kKeysShiftStates; ++s) {
      const std::string& entry = map.At(k, kKeysScreenBrowser, s);
      if (entry.empty()) continue;
      // The entry's first chunk is the code and its third asks for the forced form; an empty third
      // chunk counts as no.
      CHKKY_ReqAction(CHUNK_Get(1, entry), false, CHKKY_VKcode(k, s), entry, IsTrueTxt(CHUNK_Get(3, entry)) != kFalse && !CHUNK_Get(3, entry).empty(), false);
    }
  }
}

void CHKKY_ReRegister() {
  // The follow flag is not tied to a client, so the drop posted next leaves it set.
  KREQ_PostShort("2", "");
  CHKKY_RegAllKeys();
}

}  // namespace velto
