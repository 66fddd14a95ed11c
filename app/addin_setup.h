// The browser add-in: Velto's toolbar and its context-menu entries live in a
// browser extension that is loaded into Velto's own browser profile, and in
// the native host velto-ietoolbar that the extension talks to. Adding either
// one writes the native host's manifest into the profile's
// "NativeMessagingHosts" folder (allowed for the extension alone) and records
// the choice in the profile's "VeltoAddIn.ini"; removing both takes the
// manifest away. Nothing is written outside the profile, which lies in the
// prefix. The reports say "Done." only when every write really happened.
#pragma once

#include <string>

namespace velto {

inline constexpr char kAddInHostName[] = "com.velto.ietoolbar";
// The extension's identifier follows from the public key in its manifest.
inline constexpr char kAddInExtensionId[] = "ijdjegcnibhhjpabioihahicaennnlnn";

// Windows paths of the files the add-in keeps in the browser profile.
std::string ADDIN_ManifestFile();
std::string ADDIN_FlagsFile();
// The manifest's text for the host program at `native_program`.
std::string ADDIN_ManifestText(const std::string& native_program);

bool ADDIN_ToolbarPresent();
bool ADDIN_ContextPresent();
// Adds or removes one part; true when every file was written (or removed)
// and reads back as intended, else false with the reason in plain words,
// and the part's recorded state is left as it was.
bool ADDIN_SetToolbar(bool add, std::string& reason_OUT);
bool ADDIN_SetContext(bool add, std::string& reason_OUT);

// Makes the browser load the toolbar's extension (from the program folder's
// "extension" folder) at each start whenever it is installed, with both
// choices and the keys Velto owns in the browser in its local storage: its
// key guard serves from the first start on, and the toolbar and context
// entries show only when added. Without an installed extension, one left in
// the profile is uninstalled.
void ADDIN_InstallBrowserHook();

// The result message: Caption, " ", the status ("Done." or "NOT completed
// successfully."), two line ends, for a failure its reason in plain words
// and two line ends, then the body.
std::string IESETUP_ReportText(const std::string& caption, bool ok, const std::string& what, bool partial_text,
                               const std::string& reason = "");

}  // namespace velto
