#include "app/addin_setup.h"

#include "common/files/fm.h"
#include "common/files/fo.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "keys/keys_map.h"
#include "platform/process.h"
#include "runtime/filesys.h"
#include "runtime/paths.h"
#include "runtime/vb_error.h"
#include "web/browser_host.h"
#include "web/json.h"

namespace velto {

namespace {

constexpr char kSupportAddress[] = "support@velto.invalid";

// A native path as the Windows path of drive Z:, the Linux root.
std::string WindowsOfNative(const std::string& native) {
  std::string out = "Z:" + native;
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  return out;
}

// Where a Windows path lies on this machine, for messages; the path itself
// when it cannot be mapped.
std::string NativeOf(const std::string& windows_path) {
  try {
    return runtime::ToNative(windows_path);
  } catch (const runtime::VbError&) {
    return windows_path;
  }
}

std::string ProfileWindows() { return WindowsOfNative(web::BrowserHost::Get().ProfileFolder()); }

bool Flag(const char* key) {
  return INI_GetBool("AddIn", key, ADDIN_FlagsFile(), INI_MissingMode::kEmpty);
}

// The host's manifest exists exactly while the toolbar or the context menu
// is added.
bool SyncManifest(std::string& reason_OUT) {
  const bool wanted = Flag("Toolbar") || Flag("Context");
  const std::string file = ADDIN_ManifestFile();
  if (!wanted) {
    VbBool exists = kFalse;
    FO_CheckName(file, exists);
    if (exists != kFalse && FM_DeleteFile(file, 0, kTrue) == kFalse) {
      reason_OUT = "The browser could not be told to stop using the add-in: the file " + NativeOf(file) +
                   " could not be removed.";
      return false;
    }
    return true;
  }
  const std::string program_folder = NativeOf(platform::App().Path);
  std::string native;
  try {
    native = runtime::ToNative(platform::App().Path + "\\velto-ietoolbar");
  } catch (const runtime::VbError&) {
    native.clear();
  }
  std::string msg;
  if (native.empty() || PAFN_FileThere(WindowsOfNative(native), 0, msg) == kFalse) {
    reason_OUT = "The add-in's helper program velto-ietoolbar is not installed in " + program_folder +
                 ". Install it beside Velto (scripts/install does) and try again.";
    return false;
  }
  std::string why;
  if (FO_WriteString(file, ADDIN_ManifestText(native), why, "D") == kFalse) {
    reason_OUT = "The browser could not be told where the add-in's helper program is: the file " + NativeOf(file) +
                 " could not be written (" + why + ").";
    return false;
  }
  return true;
}

bool SetFlag(const char* key, bool add, std::string& reason_OUT) {
  // The profile folder may not exist before the browser's first start.
  VbBool created = kFalse;
  FM_MakeDirs(ProfileWindows(), 0, created, -1);
  const bool before = Flag(key);
  INI_PutV("AddIn", key, IniValue(add), ADDIN_FlagsFile());
  if (Flag(key) != add) {
    reason_OUT = "The choice could not be recorded in " + NativeOf(ADDIN_FlagsFile()) + ".";
    return false;
  }
  if (SyncManifest(reason_OUT)) return true;
  // A part that could not be set up is not recorded as added (or removed).
  INI_PutV("AddIn", key, IniValue(before), ADDIN_FlagsFile());
  std::string ignored;
  SyncManifest(ignored);
  return false;
}

}  // namespace

std::string ADDIN_ManifestFile() {
  return ProfileWindows() + "\\NativeMessagingHosts\\" + kAddInHostName + ".json";
}
std::string ADDIN_FlagsFile() { return ProfileWindows() + "\\VeltoAddIn.ini"; }

std::string ADDIN_ManifestText(const std::string& native_program) {
  web::JsonValue m = web::JsonValue::MakeObject();
  m.Set("name", web::JsonValue::Str(kAddInHostName));
  m.Set("description", web::JsonValue::Str("Velto's toolbar and context menu"));
  m.Set("path", web::JsonValue::Str(native_program));
  m.Set("type", web::JsonValue::Str("stdio"));
  web::JsonValue origins = web::JsonValue::MakeArray();
  origins.Push(web::JsonValue::Str(std::string("chrome-extension://") + kAddInExtensionId + "/"));
  m.Set("allowed_origins", std::move(origins));
  return web::JsonWrite(m);
}

bool ADDIN_ToolbarPresent() { return Flag("Toolbar"); }
bool ADDIN_ContextPresent() { return Flag("Context"); }

bool ADDIN_SetToolbar(bool add, std::string& reason_OUT) { return SetFlag("Toolbar", add, reason_OUT); }
bool ADDIN_SetContext(bool add, std::string& reason_OUT) { return SetFlag("Context", add, reason_OUT); }

void ADDIN_InstallBrowserHook() {
  web::BrowserHost& host = web::BrowserHost::Get();
  web::BrowserLaunch launch = host.Launch();
  launch.extension = [] {
    web::BrowserExtension ext;
    ext.id = kAddInExtensionId;
    // Loaded whenever it is installed: its key guard serves from the first
    // start on; the toolbar and the context entries follow the choices.
    const bool toolbar = ADDIN_ToolbarPresent(), context = ADDIN_ContextPresent();
    const std::string folder = platform::App().Path + "\\extension";
    try {
      ext.load = (runtime::GetAttr(folder) & runtime::vbDirectory) != 0;
      if (ext.load) ext.folder = runtime::ToNative(folder);
    } catch (const runtime::VbError&) {
      ext.load = false;
    }
    // None installed: nothing to load (one left from before is uninstalled).
    if (!ext.load) return ext;
    ext.storage = web::JsonValue::MakeObject();
    ext.storage.Set("toolbar", web::JsonValue::Boolean(toolbar));
    ext.storage.Set("context", web::JsonValue::Boolean(context));
    // The keys Velto owns in the browser: the extension keeps the browser's
    // own action for them from running as well.
    web::JsonValue keys = web::JsonValue::MakeArray();
    for (const std::string& key : KEYS_BoundKeys(kKeysScreenBrowser)) keys.Push(web::JsonValue::Str(key));
    ext.storage.Set("keys", std::move(keys));
    return ext;
  };
  // The same keys guarded in every page over the debugging channel as well:
  // the extension's scripts do not run in pages of files (Velto's own
  // localised pages), error pages or the browser's new-tab page.
  launch.owned_keys = [] { return KEYS_BoundKeys(kKeysScreenBrowser); };
  host.SetLaunch(launch);
}

std::string IESETUP_ReportText(const std::string& caption, bool ok, const std::string& what, bool partial_text,
                               const std::string& reason) {
  const std::string& crcr = gCRCR();
  const std::string a = "Changes will apply to NEW Internet Explorer Windows." + crcr +
                        "Close any existing IE windows to see changed " + what;
  std::string status, body;
  if (ok) {
    status = "Done.";
    body = a;
  } else if (partial_text) {
    status = "NOT completed successfully.";
    body = "Some " + what + " may have been added but some items could not be added or the " + what +
           " will not always work." + crcr + "To add all " + what +
           ", try again using Setup from the Start\\Programs menu or reinstall " + std::string(kProductName) +
           ". If you continue to have problems please email " + kSupportAddress + " for more help." + crcr + a;
  } else {
    status = "NOT completed successfully.";
    body =
        "NB Some changes require XP and Windows 2000 users to be logged in as an administrator. Contact your "
        "network administrator if the problem persists.";
  }
  const std::string why = !ok && !reason.empty() ? reason + crcr : std::string();
  return caption + " " + status + crcr + why + body;
}

}  // namespace velto
