// Form contents kept per page and filled in again: the form-data store.
//
// Saving (queued code FA) files the field values of each capture the
// key-request server wrote as a numbered record under the page's URL;
// loading (-SelSvdForms) shows the records of the current page (or of any
// page) in a grid and fills the chosen one into the page shown.
//
// The store is a folder: [Main] FrmDataDir of the main settings file, or
// "svdforms" under the data folder when that is empty. Its index
// "formsinx.ini" holds
//   [Main] Parm      "|" list of the page URLs with saved data (each once)
//   [Main] MaxNo     the number of the last data file made
//   [<URL>] Parm     the URL's data file: a number (a file of that name in
//                    the folder) or a full path
//   [<URL>] LastData "record number|date|time|value 1|value 2|value 3" of
//                    the URL's last record.
// A data file (an INI file without extension) holds
//   [Main] locationurl, SelFromFramDoc.location.href, locationname
//   [Main] MaxNo     the number of its last record
//   [Main] Parm      one bracket-mode item per record still listed:
//                    "record number|date|time|value 1|value 2|value 3"
//   [<k>]            record k: AllUQID (the field keys, bracket mode "{}"),
//                    one entry per key with the field's value, dt, tm.
// Every grid row carries its record number, so a row removed from the list
// (Remove) or a block of rows copied to another folder never shifts which
// record a row stands for. Records and data-file numbers only grow.
//
// Only text fields and choices (keys "V#...") and check boxes and radio
// buttons ("C#...") are stored: the capture never writes password or hidden
// fields, and a key of any other kind read from a file is dropped.
//
// Folders are held ending with "\". A folder typed without it gets it, so
// the index lies inside the folder the user named.
//
// Runs on the main program's window thread (scheduler action 3 for saving,
// a set window's non-menu code for loading); the dialogs are modal.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>


namespace velto {

inline constexpr std::string_view kFrmDtaIndexName = "formsinx.ini";
inline constexpr std::string_view kFrmDtaSubdir = "svdforms";
// Tokens a caller passes for the current index and folder.
inline constexpr std::string_view kFrmDtaIniToken = "gFrmDta_PINI";
inline constexpr std::string_view kFrmDtaDirToken = "gFrmDta_Dir";
// The capture's section of form contents.
inline constexpr std::string_view kFormContentsSection = "FormContents";
inline constexpr std::string_view kFormDataSavedText = "Form Data Saved.";
inline constexpr std::string_view kFrmDtaEmptyDirText =
    "** Use subdir \"savedfrms\" of main program directory";

// The current store: its folder (ending with "\") and index path.
struct SavFormsState {
  std::string Dir;
  std::string IndexIni;
  void reset() { *this = SavFormsState(); }
};
SavFormsState& SAV_FormsState();

// Saves the form contents of every capture listed in [entry_section] PList
// of Hoarddetl.ini into the current store, deleting each capture.
void SAV_SaveFormData(const std::string& entry_section);
// The records of `url` in a grid; the chosen one is filled into the page
// shown in the current browser window.
void SAV_LoadFormData(const std::string& url);
// Chooses (ask) and keeps (store: [Main] FrmDataDir and the current store)
// the form-data folder. index_path_OUT is the chosen store's index, "" when
// the user cancelled or kept the folder unchanged. Returns the folder
// [Main] FrmDataDir held before.
std::string SAV_FormDataDir(bool ask, bool store, std::string& index_path_OUT);
// Files the fields of `src_section` of `src_file` (the capture's block for
// the FormContents section, else an INI section) as a new record under
// `page_url`. The tokens above stand for the current index and folder.
void SAV_StoreFormRecord(const std::string& src_file, const std::string& title, const std::string& loc_url,
                         const std::string& page_url, std::string& data_file_OUT, std::int32_t& rec_no_OUT,
                         std::vector<std::string>& values_OUT, const std::string& src_section,
                         const std::string& index_ini, const std::string& folder);
// Dates the record, lists it in its data file and records it as the URL's
// last data in the index.
void SAV_IndexFormRecord(const std::string& dt, const std::string& tm, const std::string& page_url,
                         const std::string& data_file, std::int32_t rec_no, const std::vector<std::string>& values,
                         const std::string& index_ini);
// Copies the records into the store of a folder the user chooses.
void SAV_CopyFormRecords(const std::string& data_file, const std::vector<std::int32_t>& records);
// All URLs of the store with their last data in a grid; the chosen one's
// records are shown next.
void SAV_SelFormDataURL();

// The record number a record row (or a LastData text) starts with; 0 when
// it starts with no positive number.
std::int32_t SAV_FormRowRecord(const std::string& row);
// The current date and time as records carry them: "dd mmm yyyy" and
// "HH:NN:SS" with the seconds dropped.
void SAV_FormStamp(double now, std::string& dt_OUT, std::string& tm_OUT);

}  // namespace velto
