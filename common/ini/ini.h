// The INI layer: every setting and every inter-process queue of the system is
// read and written here. On top of the private-profile calls it offers the
// host's virtual keys, missing-entry modes, escape tokens for what an INI line
// cannot hold, values split over "SplitEntry." continuation keys, and logical
// files spread over alternative files listed in AltFiles.ini.
//
// Cross-process guarantees: a value split over several keys is written, and
// read, under the profile lock of its file, so no reader sees a mix of an old
// and a new value; alternative-file moves and merges run under the same lock.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/vbtypes.h"

namespace velto::platform {
class IniDocument;
}

namespace velto {

// ---- constants --------------------------------------------------------------
// Marker default of every read: an entry is missing when a read starts with it.
inline constexpr std::string_view INI_NotFound = "*** not found ***";
// What the numeric getters give for a missing entry in the marker modes.
inline constexpr std::int16_t kIniMissingNumber = 31313;
// How a writer reports a failed write (the `mode` arguments of the writers,
// read by CheckRC):
// kIniWriteDefault: report as kIniWriteReport unless INI_WriteQuiet asks for
//                   the next failure to pass quietly;
// kIniWriteReport:  a message (a log line when messages are hidden), once
//                   per spell of failures of one file;
// kIniWriteQuiet:   nothing reported, INI_LastWriteFailed tells;
// kIniWriteRaise:   raises kErrIniWrite.
inline constexpr std::int16_t kIniWriteDefault = -1;
inline constexpr std::int16_t kIniWriteReport = 0;
inline constexpr std::int16_t kIniWriteQuiet = 1;
inline constexpr std::int16_t kIniWriteRaise = 2;
// Length of the large read buffer; the split sizes derive from it.
inline constexpr std::int32_t kIniBigBuffer = 64000;
// An escaped value longer than this is stored in parts.
inline constexpr std::int32_t kIniSplitAbove = kIniBigBuffer - 2;  // 63,998
// Characters of the plain value per part: 64,000 x 0.95 rounded.
inline constexpr std::int32_t kIniPartLength = 60800;
// The most any base or alternative file grows to through the layer's moves.
inline constexpr std::int64_t kIniAltFileLimit = 50000;
// The file argument that means "the host's file for this section".
inline constexpr std::string_view INI_HostFile = "::*";
inline constexpr std::string_view kIniSplitPrefix = "SplitEntry.";
inline constexpr std::string_view kIniAltPrefix = "AltNo.";

// Error numbers of the layer.
inline constexpr std::int32_t kErrIniMissing = 1001;
inline constexpr std::int32_t kErrIniWrite = 1002;
inline constexpr std::int32_t kErrUserCancel = 1066;
inline constexpr std::int32_t kErrIniLongVanished = 1412;
inline constexpr std::int32_t kErrIniTooLong = 1413;
inline constexpr std::int32_t kErrIniSectionCharBefore = 2617;
inline constexpr std::int32_t kErrIniAltNoName = 6233;
inline constexpr std::int32_t kErrIniAltNoRoom = 6234;
inline constexpr std::int32_t kErrIniAltNoFurtherName = 6235;
inline constexpr std::int32_t kErrIniAltRegister = 6241;
inline constexpr std::int32_t kErrIniReservedSection = 8011;
inline constexpr std::int32_t kErrIniReservedAltKey = 8012;
inline constexpr std::int32_t kErrIniReservedSplitKey = 8013;
inline constexpr std::int32_t kErrIniNoLineBreaks = 8871;
inline constexpr std::int32_t kErrIniSectionText = 19132;

// What a getter does when the entry is missing. Any other value stored in
// `INI_CurMode` behaves like kMarker.
enum class INI_MissingMode : std::int16_t {
  kCurrent = -1,     // use `INI_CurMode`
  kMessage = 0,      // tell the user; the value is empty
  kMarker = 1,       // the value is "*** not found ***"
  kError = 2,        // raise error 1001
  kEmpty = 3,        // the value is empty, silently
  kZero = 4,         // the value is "0"
  kMissingTrue = 5,  // the Boolean getter reads a missing entry as true
  kSkipCopy = 6,     // like kMarker; INI_CopyEntry copies no missing entry
};

// ---- module state -----------------------------------------------------------
struct IniModuleState {
  // Missing-entry mode of the next read (-1 readers use it); back to 0 after
  // every read.
  INI_MissingMode INI_CurMode = INI_MissingMode::kMessage;
  // Send the layer's messages to the error log instead of showing them.
  bool IniHideMsgs = false;
  // One-shot: a write-failure mode of -1 means quiet.
  bool INI_WriteQuiet = false;
  // Result of the last profile write checked by CheckRC.
  bool INI_LastWriteFailed = false;
  // Failed profile writes checked by CheckRC in this run: a caller compares
  // it before and after a piece of work to tell whether any write of that
  // work failed (not only the last one).
  std::uint64_t INI_WriteFailures = 0;
  // Files (lower case) whose failed write was reported and that have not
  // been written since: their further failures are not reported again.
  std::set<std::string> INI_FailingFiles;
  // Replace control characters without a warning.
  bool INI_NoCtlCharWarning = false;
  // One-shot: the next name check is skipped (the layer's own reserved names).
  bool INI_InternalWrite = false;
  // True while the alternative-file mechanism writes.
  bool INI_InRewrite = false;
  // True while a failed write is being moved into an alternative file: a
  // write that fails then (the alternative file, a pointer, the list in
  // AltFiles.ini) is reported and never moved again, so a full disk or a
  // read-only folder cannot send the layer round in circles.
  bool INI_InAltMove = false;
  // Alternative-file lists of the redirected base files of this process:
  // element n (from 1) is the "|" list of base file n; element 0 is unused.
  std::vector<std::string> INI_AltList{std::string()};
  // The data folder, where AltFiles.ini lives (no trailing "\").
  std::string data_dir = "C:\\Velto Data";

  void reset() { *this = IniModuleState(); }
};
IniModuleState& INI_State();

// A value to write: texts as they are, Booleans as "True"/"False", whole
// numbers in decimal.
class IniValue {
 public:
  IniValue(std::string text) : text_(std::move(text)) {}
  IniValue(std::string_view text) : text_(text) {}
  IniValue(const char* text) : text_(text) {}
  IniValue(bool b) : text_(b ? "True" : "False") {}
  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
  IniValue(T n) : text_(std::to_string(n)) {}
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// ---- reading ----------------------------------------------------------------
std::string INI_ResolveFile(const std::string& section, const std::string& key,
                            const std::string& file_arg, std::string& file_OUT,
                            bool& redirected_OUT, std::string& head_OUT);
void INI_GetEntry(const std::string& section, const std::string& key, std::string& value_OUT,
                  const std::string& file, INI_MissingMode mode);
std::string INI_GetV(const std::string& section, const std::string& key, const std::string& file,
                     INI_MissingMode mode);
void INI_GetNumVar(const std::string& section, const std::string& key, double& number_OUT,
                   const std::string& file, INI_MissingMode mode);
double INI_GetNum(const std::string& section, const std::string& key, const std::string& file,
                  INI_MissingMode mode);
void INI_GetIntW(const std::string& section, const std::string& key, std::int16_t& number_OUT,
                 const std::string& file, INI_MissingMode mode);
std::int16_t INI_GetInt(const std::string& section, const std::string& key, const std::string& file,
                        INI_MissingMode mode);
bool INI_GetBool(const std::string& section, const std::string& key, const std::string& file,
                 INI_MissingMode mode);
void INI_GetBoolVar(const std::string& section, const std::string& key, bool& value_OUT,
                    const std::string& file);
bool INI_IsOn(const std::string& section, const std::string& key, const std::string& file);
bool INI_GetBoolOr(const std::string& section, const std::string& key, const std::string& file,
                   bool default_value);
bool INI_CachedBool(std::int32_t& cache_INOUT, const std::string& section, const std::string& key,
                    const std::string& file, INI_MissingMode mode);
std::int32_t INI_IncCounter(const std::string& section, const std::string& key,
                            const std::string& file, VbBool store, INI_MissingMode mode);

// ---- messages and write results ---------------------------------------------
void INIMsg_Section_EN_Missing(const std::string& section, const std::string& key,
                               std::string& value_INOUT, const std::string& file, INI_MissingMode mode);
// Button style: a "|" caption list or a style number as text.
std::int32_t INI_Msg(const std::string& source, const std::string& message,
                     const std::string& buttons, const std::string& options,
                     const std::string& title);
// Reports a failed write (result 0) of `file` as `mode_INOUT` asks. A file
// that keeps failing (frozen, a full disk) is reported once when its failures
// begin, not once per attempt; its next successful write ends the spell and,
// when messages go to the log, logs that writing works again. The
// description of the attempt is asked for only when it is reported.
void CheckRC(std::int32_t result, const std::function<std::string()>& description, std::int16_t& mode_INOUT,
             const std::string& file);

// ---- writing ----------------------------------------------------------------
void INI_PutV(const std::string& section, const std::string& key, const IniValue& value,
              std::string& file_INOUT, std::int16_t& mode_INOUT);
// For callers whose file and mode are not variables of their own.
void INI_PutV(const std::string& section, const std::string& key, const IniValue& value,
              const std::string& file, std::int16_t mode = kIniWriteDefault);
// INI_PutV for a caller that holds the ProfileLock of the file's folder (a
// queue's append), with the same result and the same host calls in every
// case, in fewer steps for a short value written to a plain path: the lock
// is not taken again, whether the key was stored in parts before is looked
// up in `doc`, the copy of the file this thread read during its hold (null:
// the copy is read now), and the value goes straight to its one write. A
// value that needs parts, one stored in parts before, one holding
// characters 0 to 13 or a file the layer places goes on as INI_PutV goes.
void INI_PutHeld(const std::string& section, const std::string& key, const IniValue& value,
                 std::string& file_INOUT, std::int16_t& mode_INOUT, const platform::IniDocument* doc = nullptr);
// One entry of INI_PutEntries.
struct IniEntry {
  std::string section;
  std::string key;
  IniValue value;
};
// Several entries of one file written as one change, in order: a reader in
// another process sees all of them or none, and a file that did not exist
// appears whole. Names and values are checked, escaped and cleaned as
// INI_PutV does; a value too long for one entry, or one stored in parts
// before, goes through INI_PutV right after, under the same lock. A file
// argument that is redirected or names the host's file is written entry by
// entry through INI_PutV. False when a write failed (reported as INI_PutV
// reports it).
bool INI_PutEntries(const std::string& file, const std::vector<IniEntry>& entries,
                    std::int16_t& mode_INOUT);
void INI_CheckEntryName(const std::string& section, const std::string& key);
std::string INI_Escape(std::string_view text, bool brackets, bool equals, bool crlf, bool quotes,
                       bool trailing_space);
// The three profiles.
std::string INI_EscapeSection(std::string_view section);
std::string INI_EscapeKey(std::string_view key);
std::string INI_EscapeValue(std::string_view value);
void INI_EscapeTokens(std::string& marker_OUT, std::string& chr160_OUT, std::string& eq_OUT,
                      std::string& open_OUT, std::string& close_OUT, std::string& crlf_OUT,
                      std::string& quote_OUT, std::string& less_two_OUT);
void INI_Unescape(std::string& value_INOUT);
bool INI_EraseEntry(const std::string& section, const std::string& key, const std::string& file,
                    std::int16_t& mode_INOUT);
bool INI_EraseEntry(const std::string& section, const std::string& key, const std::string& file);
void INI_EraseSection(const std::string& section, const std::string& file, std::int16_t& mode_INOUT);
void INI_Flush(const std::string& file, std::int16_t& mode_INOUT);
// Deletes the file (a redirected path: its alternative files, then its base)
// through FM_DeleteFile with the file layer's error-report mode; true when
// every file is gone.
bool INI_DeleteFile(const std::string& file, std::int16_t err_mode);

// ---- alternative files ------------------------------------------------------
std::string INI_AltFilesPath();
void INI_ApplyAltFiles(std::string& path_INOUT, const std::string& folder);
void INI_MergeAltFiles(const std::string& redirected_path);
bool INI_AltReadFile(const std::string& section, const std::string& key, std::string& file_INOUT,
                     const std::string& head, std::int32_t& section_ptr_OUT);
std::string INI_AltWriteFile(const std::string& section, const std::string& key,
                             const std::string& redirected_path, std::string& head_OUT);
std::string INI_RewriteAltFile(const std::string& section, const std::string& key,
                               const std::string& value, std::string& file_text_INOUT,
                               const std::string& head, std::int16_t mode_flag);
void INI_PutAltFilesEntry(const std::string& base_path, const std::string& list);

// ---- text-level helpers -----------------------------------------------------
bool INI_ReadSectionsText(std::string& file_INOUT, VbArray<std::string>& names_OUT,
                          VbArray<std::string>& texts_OUT, const std::string& stop_section,
                          const std::string& section, const std::string& key);
bool INI_ReadSectionEntries(const std::string& file, VbArray<std::string>& keys_OUT,
                            VbArray<std::string>& values_OUT, const std::string& start_marker,
                            const std::string& end_marker, std::int32_t line_limit);
bool INI_FindSectionInFile(const std::string& file, const std::string& section, bool lf_flag,
                           std::int32_t& scan_pos_INOUT, std::string& text_OUT);
void INI_CopyEntry(const std::string& src_section, const std::string& src_key,
                   const std::string& src_file, INI_MissingMode& mode_INOUT, std::string& dst_section_INOUT,
                   std::string& dst_key_INOUT, std::string& dst_file_INOUT);
bool INI_CheckNewEntryName(const std::string& section, const std::string& list_key,
                           std::string& file_INOUT, const std::string& new_name, bool show,
                           std::string& message_OUT, VbBool first_flag);
std::string INI_NewDatedEntryName(const std::string& section, const std::string& list_key,
                                  std::string& file_INOUT, std::int16_t show_flag,
                                  std::string& message_OUT, VbBool first_flag);
void INI_Repair(const std::string& install_folder, const std::string& live_folder,
                const std::string& repair_ini);
// Sets the Checked state of the object through the given setter.
void INI_SetChecked(const std::string& section, const std::string& key,
                    const std::function<void(bool)>& set_checked, const std::string& file,
                    bool invert);
std::string INI_GetBool01(const std::string& section, const std::string& key, const std::string& file);

}  // namespace velto
