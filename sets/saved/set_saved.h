// Saved set files: a set saved into a folder of the user's choice, with its
// page copies, and opened again here or on another machine.
//
// A save copies the pages of the set's colour lists (each with its component
// folder) into the folder, writes one copy of every request file the pages
// came from into its "~data" sub-folder, and writes the saved set file
// "yyyy-mm-dd.<set name>.velts": the line "[Main]", then the lines of the
// set's section of HoardSets.ini as the INI layer stored them (escaped
// values, "SplitEntry." continuation keys), then SrcPAFNs4Hoardix naming the
// request-file copies. A line beginning "[[eof" ends the data for the reader.
//
// Opening reads the key=value lines from "[Main]" to "[[eof" (later section
// headers do not stop it, a repeated key keeps its last value) and takes each
// value back through the INI layer, so escapes and continuation keys are
// undone and a round trip changes no value; the values are then written into
// the target section, and only there.
//
// HoardSvdSets.ini [Main] LastSvDir lists the saved set files opened or
// written, most recent first, at most 25. A replaced saved set file is moved
// into "recycled\" of the data folder (a sub-folder named after its old
// folder), never outside the data folder.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/core/llist.h"

namespace velto {

inline constexpr std::string_view kSvdSetsIniName = "HoardSvdSets.ini";
inline constexpr std::int32_t kRecentSavedSets = 25;

// The working table of one save: one row per source request file, in the
// order their first item was met.
struct SaveSourceTable {
  struct Row {
    std::string ReqFile;         // the source request file (unique ignoring case)
    std::string LinkNos;         // "|" list of saved link numbers, unique
    std::string PageCopies;      // "|" list parallel to LinkNos
    std::string ComponentDir;    // component folder of the source's copies
    std::string SourcePageCopy;  // copy of the source page when it was saved
  };
  std::vector<Row> rows;
  // The row of the request file, added when new.
  std::size_t RowOf(const std::string& req_file);

 private:
  // Rows by their request file in lower case.
  std::map<std::string, std::size_t> index_;
};

// What the set window layer does for an opened saved set. Left empty, a
// saved set still reaches HoardSets.ini but no window is opened or filled.
struct SavedSetHooks {
  // Opens the section in a new set window that becomes the current one
  // (caption_extra is added to its caption); the window is added to SetsLdd.
  std::function<void(const std::string& section, const std::string& caption_extra)> OpenSetWindow;
  void reset() { *this = SavedSetHooks(); }
};
SavedSetHooks& SET_SavedSetHooks();

// HoardSvdSets.ini in the param folder.
std::string SET_SvdSetsIni();

// "yyyy-mm-dd.<display name>.velts" for the day `date` (a date serial),
// characters not allowed in a file name turned into "-".
std::string SET_SavedSetFileName(const std::string& display_name, double date);

// Puts the path first in the recent list (equal entries, ignoring case,
// removed), at most 25 entries.
void SET_AddRecentSavedSet(const std::string& path);
// The recent list, most recent first, from index 1.
L_ListS SET_RecentSavedSets();

// Checks the save folder typed by the user (names Windows refuses, "|"
// included, are refused with the check's message; so is a folder no file can
// be made in); a Linux folder ("~", "~/x", "/x/y") comes back in its drive
// form; adds the final "\".
bool SET_CheckSaveFolder(std::string& folder_INOUT, std::string& msg_OUT);

// Copies the chosen items of one colour list into the folder: filter "*"
// for every item, else a "|" list of 1-based item numbers. A failed copy asks
// whether to go on; No ends this list. Rows of the table gain the saved link
// numbers and page copies when write_set.
void SET_SaveListPages(const std::string& filter, const L_ListS& list, const std::string& folder,
                       const L_ListS& link_list, const L_ListS& link_src_list, bool write_set,
                       SaveSourceTable& table, const std::string& list_progress, bool replace);

// Writes the request-file copy of one row into folder "~data\"; false when
// no name could be made or the copy failed.
bool SET_SaveReqFileCopy(SaveSourceTable::Row& row, const std::string& folder, std::string& copy_OUT,
                         bool with_pafn, bool replace);
// One copy per row; copies_OUT is the "|" list of those written, false when
// any row failed.
bool SET_SaveSources(SaveSourceTable& table, const std::string& folder, std::string& copies_OUT,
                     bool replace);

// Writes the request-file copies and the saved set file of the section.
// saved_path_INOUT names the file to replace (empty: a new file) and
// receives the path written. True when the file was written; the last
// failure is shown once (SET_RunMsgOK, sets/window/run_msg.h).
bool SET_WriteSavedSet(SaveSourceTable& table, const std::string& folder, const std::string& section,
                       std::string& saved_path_INOUT, bool replace);

// The reader: the raw key=value entries of the file from "[Main]" to
// "[[eof", in file order (a repeated key keeps its place and its last
// value). False when the file cannot be read or has no "[Main]" line.
bool SET_ReadSavedSet(const std::string& path, std::vector<std::string>& keys_OUT,
                      std::vector<std::string>& values_OUT);
// The loader: the file's values, read back through the INI layer, written
// into the section of HoardSets.ini. Entries no INI entry can hold (an empty
// or reserved name, a name the layer refuses) are skipped. False as the
// reader.
bool SET_LoadSavedSetEntries(const std::string& path, const std::string& section);

// Opens a saved set: into a new set (a new set number, its window opened)
// or into the current set, whose lists then receive the file's pages.
void SET_LoadSavedSet(const std::string& path, bool into_new_set);

}  // namespace velto
