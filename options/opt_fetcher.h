// The page-fetcher and version-check options, the general options and the
// Hoardix options (grab options with the main cache folder), and the
// media-type rules the page fetcher reads.
//
// Contract:
// - Each dialog is an options definition of [Options] shown through
//   MB_DialogValidated over Hoardix.ini: Cancel and Esc save nothing, a
//   missing setting stays missing unless the user typed a value.
// - After the dialog, whatever the button, the settings the page fetcher
//   reads from the request queue are brought in line (media types, the fetch
//   time-out), and every change that needs a restart is collected into one
//   restart prompt. The main cache folder is normalised (a trailing "\") only
//   after a button that saved.
// - OPT_ApplyMediaTypes: [Main] "18" true (or missing) lets every
//   application type through; false lists "application" in [Media Types
//   Dflt] "CDSTypes", switches it off and lets through only the subtypes of
//   [Main] "17" (lower case, each once). A missing "17" is an empty list.
// - "PgFetchCntInlineButts" that is missing or not a whole number raises
//   error 13 (type mismatch) to the caller's error trap.
#pragma once

#include <string>

namespace velto {

void OPT_PgFetchDlg();
void OPT_GeneralDlg();
void OPT_CacheDirDlg();

std::string OPT_AutoRereqState();
std::string OPT_MediaTypesState();
void OPT_CopyTimeOut();
void OPT_ApplyMediaTypes();

}  // namespace velto
