// The page information block: lines "key=value" between an opening line
// "<!--ORL" and a closing line "ORL-->", inside a comment of every file the
// localisation engine writes. It says how the file was made (options, the
// address it came from, truncation) and lists the components the file
// references with their local files. Readers take it line by line without
// parsing the HTML.
//
// Where the block stands: an image stub is the block alone (opening line 1;
// only a block there says where an image went, NewImgPAFN), and a page
// capture of the key-request server starts with it; a container page and a localised page put one line before it (the
// page's own HTML tag with the text after it, kept on one line, no other
// tag); a style sheet puts two ("" and "/* "). A block counts only there: a
// page whose own text holds "<!--ORL" further down, or after any other first
// line (a document type, a head, text), cannot set values; the engine drops
// any block a page brings when it rewrites the page. Keys are read ignoring
// letter case. Nothing written into a block holds a control
// character, "<", ">" or "*/" (they are percent-encoded), and no key holds
// "=", so a hostile URL or attribute can never add a line or a key, nor end
// the comment the block stands in.
//
// Also here: the table of component kinds that are checked and fetched
// (LCL_IsWantedComponent), and the output buffer the engine writes files
// through (a file is replaced whole and at once, so a failed write leaves the
// old file as it was).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/core/showflags.h"

namespace velto {

inline constexpr std::string_view kLclBlockStart = "<!--ORL";
inline constexpr std::string_view kLclBlockEnd = "ORL-->";
// The block opens on one of the first lines of its file, never later.
inline constexpr std::int32_t kLclBlockFirstLines = 3;
// The first read of a block with a line limit: the head of the file, grown
// as its lines need.
inline constexpr std::int32_t kLclBlockHeadBytes = 64 * 1024;
// Block keys.
inline constexpr std::string_view kLclKeyCacheDir = "CacheDir";
inline constexpr std::string_view kLclKeyLocalised = "Is.Localised";
inline constexpr std::string_view kLclKeyContainer = "Is.Container";
inline constexpr std::string_view kLclKeyHref = "SelFromFramDoc.location.href";
inline constexpr std::string_view kLclKeyTruncated = "HTruncated";
inline constexpr std::string_view kLclKeyTaglist = "ComponentTaglist";
inline constexpr std::string_view kLclKeyMaxReqNo = "MaxReqNo";
inline constexpr std::string_view kLclKeyLinkPrefix = "L~";
inline constexpr std::string_view kLclKeyCclass = "Cclass";
inline constexpr std::string_view kLclCclassValue = "class=velto_cache ";
inline constexpr std::string_view kLclKeyNewImage = "NewImgPAFN";
inline constexpr std::string_view kLclKeyCopiedFrom = "CopiedFromCacheDir";
// The product's web site, linked from container pages and image views.
inline constexpr std::string_view kLclProductSite = "https://velto.example/";

// The components of one file: kinds (unique, numbered from 1; element 0 is
// empty), entries "local file|address" (unique, numbered from 0) and, per
// entry, the number of the kind it was last recorded under.
struct LclComponentLists {
  std::vector<std::string> Kinds{std::string()};
  std::vector<std::string> Entries;
  std::vector<std::int32_t> KindIndex;
  // Adds the kind once; its number.
  std::int32_t AddKind(const std::string& kind);
  // Adds the entry once; its number.
  std::int32_t AddEntry(const std::string& entry);
  bool HasKinds() const { return Kinds.size() > 1; }

 private:
  std::unordered_map<std::string, std::int32_t> kind_no_;
  std::unordered_map<std::string, std::int32_t> entry_no_;
};

// A file being written: text gathers in memory and replaces the file whole
// when committed (existing-file reaction "D"): written to a staging file
// beside it, then put in its place (channel/lcl_replace.h). Commit answers false, with a reason
// naming the system error, when the file cannot be written; the old file
// then stays, and LCL_State counts the failure (so a caller can tell a
// full disk from a page that needed no output).
class LclOutput {
 public:
  explicit LclOutput(std::string path) : path_(std::move(path)) {}
  void Reserve(std::size_t n) { text_.reserve(n); }
  std::string& Text() { return text_; }
  // Text that follows Text() in the file, held by the caller until Commit
  // (the unanalysed rest of a page is written from where it lies).
  void SetTail(std::string_view tail) { tail_ = tail; }
  const std::string& Path() const { return path_; }
  bool Commit(std::string& reason_OUT);

 private:
  std::string path_;
  std::string text_;
  std::string_view tail_;
};

// Writes a text at the end of what the output holds.
void LCL_PutText(LclOutput& out, std::string_view text);

// A value or key made safe for one block line: control characters, "<",
// ">" and the "*" of "*/" are percent-encoded (and "=" too in a key), so a
// value can neither start a line nor end the comment around the block.
std::string LCL_BlockValue(std::string_view value);
std::string LCL_BlockKey(std::string_view key);

// Puts `head` and then the information lines (CacheDir to the last
// "MaxReqNo" line) into the output.
void LCL_WriteInfoBlock(LclOutput& out, std::string_view head, const LclComponentLists& lists,
                        const std::string& url, const ShowFlags& flags, bool truncated,
                        const std::string& cache_folder);
// The block of a container page, from its opening to its closing line.
std::string LCL_ContainerBlock(const std::string& url, const std::string& shown_file);
// The whole text of an image stub that points at the renamed image.
std::string LCL_ImageStub(const std::string& new_path);

// Reads the block of `path` into parallel lists (both start with one empty
// item; entries from 1; a repeated key keeps its first place and its last
// value). With `line_limit` above 0 only that many lines of the file are
// looked at, and only as much of the file is read as those lines (or the
// block's closing line) need. With `reuse` and lists already filled, nothing
// is read. False when the file cannot be read; a file without a block gives
// lists with only the empty item.
bool LCL_ReadInfoBlock(const std::string& path, std::vector<std::string>& keys_INOUT,
                       std::vector<std::string>& values_INOUT, std::int32_t line_limit,
                       bool reuse);
// The block LCL_ReadInfoBlock reads from a file holding exactly `bytes`
// (a file read whole already), without reading anything. The head of a
// file, up to and with the block's closing line, gives what the whole file
// gives: no reader looks past that line.
void LCL_InfoBlockOfBytes(std::string_view bytes, std::vector<std::string>& keys_OUT,
                          std::vector<std::string>& values_OUT, std::int32_t line_limit);
// Where the block of a text lies, by the one rule every reader and editor
// of blocks keeps: it opens on a line starting with kLclBlockStart (any case)
// at one of the places the engine writes it (see above) and runs to the first line
// starting with kLclBlockEnd. `Lines` holds each line inside as offsets
// [first, second) without its line break, also when the block is never
// closed; `After` is the offset just after the closing line and its line
// break, npos when there is no closing line. With `line_limit` above 0 only
// that many lines of the text are looked at.
struct LclBlockLines {
  std::vector<std::pair<std::size_t, std::size_t>> Lines;
  std::size_t After = std::string_view::npos;
  std::int32_t OpenLine = 0;  // the line the block opens on; 0 when there is none
};
LclBlockLines LCL_FindInfoBlock(std::string_view text, std::int32_t line_limit = 0);
// The block of a text already in memory, by the same rules.
void LCL_ParseInfoBlock(std::string_view text, std::vector<std::string>& keys_OUT,
                        std::vector<std::string>& values_OUT, std::int32_t line_limit);
// The value of a key in the two lists; "" when absent.
std::string LCL_InfoGet(const std::vector<std::string>& keys, const std::vector<std::string>& values,
                        std::string_view key);
// The local file of a component entry "local file|address" as the address
// gives it today: the path written in the block is not trusted.
std::string LCL_EntryLocalFile(const std::string& entry, const std::string& cache_folder);
// The renamed image an image stub points at, when the stub is one and the
// image lies in the stub's own folder; "" otherwise.
std::string LCL_StubNewImage(const std::string& stub_path);

// Whether components of the kind are checked and fetched through the host.
bool LCL_IsWantedComponent(std::string_view kind, const ShowFlags& flags);

}  // namespace velto
