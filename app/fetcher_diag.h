// The page fetcher's diagnostics dialog (DC_FetcherDiagDlg), opened from the
// set window: it pings the page fetcher and shows, while it waits, the
// seconds since the ping, the Windows folders and the fetcher's program path.
// Its buttons act without closing it: "Kill-Retstart Now" ends both
// background programs by force and starts them again, "Main Data Dir" asks
// for the data folder named in Dir.ini, "ChngPointer" points the component
// location of the fetcher at the data folder's copy. Once the fetcher
// answers, the waiting dialog closes and the time it took is shown, with the
// same restart and data-folder choices.
#pragma once

#include <string>

namespace velto {

inline constexpr const char* kDiagTitle = "- Ping";
inline constexpr float kDiagWidthTwips = 4000;
// The text after which the waiting dialog shows the whole seconds elapsed.
inline constexpr const char* kDiagSecsMark = "Secs Since sent: ";
// Close the background programs by caption: close message, then process
// termination after this many seconds.
inline constexpr float kDiagCloseSecs = 4;
// How long one pass of the waiting loop lets the message loop run (ms).
inline constexpr int kDiagPassMs = 50;

void DC_FetcherDiagDlg();
// The dialog's actions, on their own.
void DC_DiagKillAndRestart();
void DC_DiagChooseDataFolder();
void DC_DiagChangePointer();

}  // namespace velto
