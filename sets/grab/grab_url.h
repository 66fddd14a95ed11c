// Grabbing a URL the user typed (or picked from the recent ones, or read from
// a file of URLs), and the recent-list family of the main settings file.
//
// An entered URL becomes a request of its own, exactly like a grabbed link:
// one link in a request file named after the day's request page, an item in
// the current set window's lists, and a small stub page kept as the
// request's From Page. The same grab of one URL serves the URL list loaded
// from a file and the page key that grabs a numbered link.
//
// Contract:
// - Only http and file addresses are grabbed; a text without ":" is taken as
//   an http address. Anything else is refused with a message and nothing is
//   written, no request number taken.
// - The entered text may come from a web page (grab by number): the stub
//   page shows the text and the URL HTML-escaped and decodes nothing, so no
//   entered text can become markup. Tabs and line breaks are dropped from
//   the entered text (browsers drop them from addresses too) and a comment's
//   line breaks become blanks, so neither can add entries to the request
//   file or lose its value there.
// - No free stub page name raises error 8622 (not trapped: the caller's
//   handler reports it); a stub page that cannot be written is reported
//   ("Cannot save entered URL") and nothing else happens.
// - Recent lists are "|" lists, newest first, each item once (ignoring case).
#pragma once

#include <cstdint>
#include <map>
#include <string>


namespace velto {

// No free name for the stub page of an entered URL.
inline constexpr std::int32_t kErrNoStubName = 8622;

// The set window's menu item U: the dialog, then the grab of its URL.
void GRAB_URLFromDlg();
// The Grab URL dialog over [Main] "URL" and "comment" of HoardSets.ini. True
// when a URL was given (typed or picked from the recent list); "Load from
// &List" grabs the URLs of a file and gives false, as Cancel does.
bool GRAB_URLDlg(std::string& url_OUT, std::string& comment_OUT);
// The recent URLs as a list dialog; true when the user chose one.
bool GRAB_URLPickRecent(std::string& url_OUT);
// Asks for a file of URLs (one a line, first field) and grabs each.
void GRAB_URLsFromFile();
// Grabs one URL into the current set.
void GRAB_URL(const std::string& entered, const std::string& comment);

// The address GRAB_URL takes for an entered text: "http://" put before a text
// without ":", then split and joined again. False (url_OUT empty) for a
// scheme other than http or file, and for an http address whose host is not
// a host name (empty, or with a blank or a character no host holds): such a
// text would only be fetched and fail as if the machine were offline.
bool GRAB_EnteredURL(const std::string& entered, std::string& url_OUT);
// The stub page of an entered text and its address, dated `when` (a date
// serial).
std::string GRAB_StubPage(const std::string& entered, const std::string& url, double when);

// Moves `item` to the top of the "|" list in [Main] `key` of the main
// settings file, removing every other copy (ignoring case).
void GRAB_RecentToTop(const std::string& key, const std::string& item);
inline void GRAB_RecentURLToTop(const std::string& url) { GRAB_RecentToTop("LastUrl2Grab", url); }
inline void SAV_RecentFrmDirToTop(const std::string& folder) { GRAB_RecentToTop("LastFrmDataDir", folder); }

}  // namespace velto
