// Chunk strings: records made of chunks joined by a separator ("|" unless
// another is given). Every list item, queue entry, Tag and option string of the
// system is read and written through the one splitter and the one joiner here.
//
// A chunk that contains the separator is carried in one of two ways:
// - plain mode: the writer replaces the separator inside chunks by a
//   two-character token that occurs nowhere else, and appends the escape mark
//   "{{||{{" and the token; the reader recognises that eight-character ending;
// - bracket mode (any exclude argument other than CHUNK_NoExclude): every chunk
//   is written inside a bracket pair, separators inside brackets do not split,
//   and brackets inside chunks are replaced by tokens named in a trailer of
//   open, open, T1, T2.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/vbtypes.h"
#include "runtime/variant.h"

namespace velto {

namespace platform {
class Form;
class Object;
}  // namespace platform

template <class T>
class L_List;
using L_ListS = L_List<std::string>;

// The exclude argument that selects plain mode.
inline constexpr std::string_view CHUNK_NoExclude = "Do not exclude any part";
// The escape mark of plain mode; every caller passes this literal.
inline constexpr std::string_view CHUNK_EscMark = "{{||{{";

// Error numbers of the chunk engine.
inline constexpr std::int32_t kErrChunkEmptySeparator = 7510;
inline constexpr std::int32_t kErrNoFreeToken = 9910;

// The bracket pair of bracket mode.
struct ChunkExclSpec {
  char open = '{';
  char close = '}';
};

// Uniqueness option of the item-list stores.
enum UQOpt : std::int16_t { kUqNone = 0, kUqExact = 1, kUqIgnoreCase = 2 };

// True when `exclude` selects bracket mode.
inline bool CHUNK_IsBracketMode(std::string_view exclude) { return exclude != CHUNK_NoExclude; }

// Exactly two characters, neither a space and different from each other:
// open and close bracket. Anything else (also the empty text) means "{" "}".
ChunkExclSpec CHUNK_BracketPair(std::string_view exclude);

// The plain escape trailer: found when the text is at least the mark plus two
// characters long and the mark stands right before the last two characters.
bool CHUNK_TakeEscTrailer(std::string_view text, std::string_view esc_mark, std::string& token_OUT,
                          std::string& body_OUT);
// The bracket trailer: open, open, T1, T2 as the last six characters after a
// body of at least one character.
bool CHUNK_TakeBrTrailer(std::string_view text, char open, std::string& t1_OUT, std::string& t2_OUT,
                         std::string& body_OUT);

// Splitting steps. An empty token (T1) means no un-escaping; a chunk limit of
// 0 means none. Both raise error 7510 for an empty separator.
void CHUNK_SplitPlain(std::string_view text, std::string_view sep, VbArray<std::string>& chunks_OUT,
                      std::int32_t lbound, std::string_view token, std::int32_t limit = 0);
void CHUNK_SplitBrackets(char open, char close, std::string_view text, std::string_view sep,
                         VbArray<std::string>& chunks_OUT, std::int32_t lbound, std::string_view t1,
                         std::string_view t2, std::int32_t limit = 0);

// The splitter. An empty text gives bounds 0 to 0 holding one empty chunk,
// whatever lower bound was asked for; an empty separator means "|".
void CHUNK_SplitX(std::string_view text, std::string_view sep, std::string_view exclude,
                  VbArray<std::string>& chunks_OUT, std::int32_t lbound,
                  std::string_view esc_mark = CHUNK_EscMark, std::int32_t limit = 0);

// The joiner: chunks first..last (last below 0: the upper bound) joined with
// `sep`, escaped as the mode needs. With `skip_blank`, chunks that are empty
// after trimming spaces are left out. Error 9 when the array has no storage or
// `first` lies below its lower bound.
std::string CHUNK_JoinX(const VbArray<std::string>& chunks, std::string_view sep,
                        std::string_view exclude, std::int32_t first, bool skip_blank,
                        std::string_view esc_mark = CHUNK_EscMark, std::int32_t last = -1);

// --- Get and put ---------------------------------------------------------
// Chunk n counts from 1; a missing chunk or n below 1 reads as "".
std::string CHUNK_Get(std::int32_t n, std::string_view text);
std::string CHUNK_GetX(std::int32_t n, std::string_view text, std::string_view sep,
                       std::string_view exclude);
std::string CHUNK_GetBr(std::int32_t n, std::string_view text);
VbBool CHUNK_GetB(std::int32_t n, std::string_view text);
double CHUNK_GetN(std::int32_t n, std::string_view text);
double CHUNK_GetBrN(std::int32_t n, std::string_view text);
// Chunk n cut before the first `sep` (the whole chunk when absent), as a whole number.
std::int32_t CHUNK_NumBefore(std::int32_t n, std::string_view text, std::string_view sep,
                             VbBool case_flag);
// The part of chunk n after the last `sep` (the whole chunk when absent), as a
// whole number; the case flag counts only when exactly kTrue.
std::int32_t CHUNK_NumAfterLast(std::int32_t n, std::string_view text, std::string_view sep,
                                VbBool case_flag);

// Chunk n of a form's Tag, and of the Tag property of any object read by
// name (an object without one raises 438).
std::string CHUNK_GetFrmTag(std::int32_t n, const platform::Form& frm);
std::string CHUNK_GetObjTag(std::int32_t n, const platform::Object& obj);
double CHUNK_GetObjTagN(std::int32_t n, const platform::Object& obj);

// Sets chunk n (adding empty chunks until it exists) and joins again, so the
// trailer is computed afresh. n below 1 changes nothing.
void CHUNK_Put(std::int32_t n, std::string& text_INOUT, std::string_view value);
// Reads the object's Tag by name, puts chunk n and writes the Tag back.
void CHUNK_PutObjTag(std::int32_t n, platform::Object& obj, std::string_view value);
void CHUNK_PutX(std::int32_t n, std::string& text_INOUT, std::string_view sep,
                std::string_view exclude, std::string_view value);

// --- Typed splits and joins ("|", plain mode) -------------------------------
void CHUNK_Split(std::string_view text, VbArray<std::string>& chunks_OUT, std::int32_t lbound,
                 std::string_view esc_mark = CHUNK_EscMark);
// The non-empty chunks of a "|" list, in order (lists of files, numbers and
// names stored in one setting).
std::vector<std::string> CHUNK_NonEmpty(std::string_view text);
// Whole numbers are rounded half to even; a value that does not fit raises error 6.
void CHUNK_SplitI(std::string_view text, VbArray<std::int16_t>& values_OUT, std::int32_t lbound);
// Values above 2147483647 are capped there. With `fast`, the text is split at
// every "|" with no trailer recognition.
void CHUNK_SplitL(std::string_view text, VbArray<std::int32_t>& values_OUT, std::int32_t lbound,
                  bool fast = false);
void CHUNK_SplitSng(std::string_view text, VbArray<float>& values_OUT, std::int32_t lbound);
// A chunk that is a decimal number (optional sign, exponent and surrounding
// spaces) becomes a Double; every other chunk stays text.
void CHUNK_SplitV(std::string_view text, VbArray<runtime::Variant>& values_OUT, std::int32_t lbound);
// Smallest and largest of the 16-bit values of the list; both 0 for the empty list.
void CHUNK_MinMaxI(std::string_view text, std::int16_t& min_OUT, std::int16_t& max_OUT);

std::string CHUNK_Join(const VbArray<std::string>& chunks, std::int32_t first,
                       std::string_view esc_mark = CHUNK_EscMark);
// The text CHUNK_Join gives for an array holding `parts` in order, made
// without the array (a few texts joined once per item of a large list).
std::string CHUNK_JoinParts(std::initializer_list<std::string_view> parts,
                            std::string_view esc_mark = CHUNK_EscMark);
// A "|" record written chunk by chunk straight onto the end of a string,
// giving the text CHUNK_JoinParts gives for the same chunks without a list
// of them: Next() starts a chunk (with the separator before all but the
// first) and hands back the string, to which the caller appends the chunk's
// bytes; Finish() escapes the record in place when a chunk holds "|" or the
// record merely ends like a trailer. Only the bytes from where the writer
// began are the record's, so a record may be written as one chunk of
// another: its bars (separators and trailer alike) are then that chunk's.
class ChunkWriter {
 public:
  explicit ChunkWriter(std::string& out, std::string_view esc_mark = CHUNK_EscMark)
      : out_(out), start_(out.size()), esc_mark_(esc_mark) {}
  ChunkWriter(const ChunkWriter&) = delete;
  ChunkWriter& operator=(const ChunkWriter&) = delete;

  std::string& Next() {
    if (chunks_++ > 0) {
      NoteSeparator(out_.size() - start_);
      out_.push_back('|');
    }
    return out_;
  }
  void Finish();

 private:
  void NoteSeparator(std::size_t at) {
    const std::size_t i = chunks_ - 2;  // the separator before chunk i + 2
    if (i < kInlineSeparators) {
      seps_[i] = at;
    } else {
      NoteFurtherSeparator(at);
    }
  }
  // Kept out of line, so that starting a chunk stays small enough to inline.
  void NoteFurtherSeparator(std::size_t at);
  std::size_t SeparatorAt(std::size_t i) const {
    return i < kInlineSeparators ? seps_[i] : more_seps_[i - kInlineSeparators];
  }

  // Separators kept in place without a heap list: a record of this system
  // has fewer chunks than this.
  static constexpr std::size_t kInlineSeparators = 24;
  std::string& out_;
  std::size_t start_;
  std::string_view esc_mark_;
  std::size_t chunks_ = 0;
  // Offsets of the separators from start_, in order.
  std::array<std::size_t, kInlineSeparators> seps_{};
  std::vector<std::size_t> more_seps_;
};

// A "|" record read in place: up to chunks_OUT.size() chunks as views into
// `text`, still escaped, and the escape token (empty without a trailer).
// Returns how many chunks were read: none for the empty text, which
// CHUNK_Split reads as one empty chunk; otherwise each chunk, passed through
// CHUNK_Unescape, is the chunk CHUNK_Split reads.
std::size_t CHUNK_SplitRaw(std::string_view text, std::span<std::string_view> chunks_OUT,
                           std::string_view& token_OUT);
// A raw chunk with every token turned back into "|": the chunk itself when it
// holds no token, else the text made in `scratch`.
std::string_view CHUNK_Unescape(std::string_view raw, std::string_view token, std::string& scratch);

std::string CHUNK_JoinI(const VbArray<std::int16_t>& values, std::int32_t first);
std::string CHUNK_JoinL(const VbArray<std::int32_t>& values, std::int32_t first);
// The texts of CHUNK_Join14: the first two always taken; of the further ones
// (at most twelve, later ones are left out) each that is given, "|" meaning
// not given.
struct Join14Request {
  std::string first;
  std::string second;
  std::vector<std::string> further;
};
// The texts joined with "|" and no escaping.
std::string CHUNK_Join14(const Join14Request& req);
// The most further texts CHUNK_Join14 takes.
inline constexpr std::size_t kJoin14Further = 12;

// --- Searching and counting ------------------------------------------------
// 1-based number of the first chunk equal to `item`, or -1 (also for "").
std::int32_t CHUNK_FindX(std::string_view text, std::string_view item, std::string_view sep,
                         std::string_view exclude, VbBool case_flag);
std::int32_t CHUNK_Find(std::string_view text, std::string_view item, VbBool case_flag);
// Separator, item, separator found in the list padded with one separator on
// each side; in bracket mode the item stands between the exclude argument's
// first and last character.
VbBool CHUNK_InList(std::string_view item, std::string_view list, std::string_view sep,
                    std::string_view exclude, VbBool case_flag);
// Number of chunks of a "|" list (0 for the empty text).
std::int32_t CHUNK_Count(std::string_view text);
// The chunks joined again with `joiner`; once the result passes `max_len`
// (when above 0) it is cut there and `suffix` appended.
std::string CHUNK_Rejoin(std::string_view text, std::string_view sep, std::string_view exclude,
                         std::int32_t max_len, std::string_view joiner, std::string_view suffix);

// --- Item lists ---------------------------------------------------------
// Adds `item` as first (first_flag) or last chunk without splitting the list,
// keeping its mode and trailer valid. A refused item (uniqueness option 1 or 2)
// leaves the list unchanged and sets added_OUT to kFalse.
std::string CHUNK_AddItem(std::string_view list, std::string_view item, std::string_view sep,
                          std::string_view exclude, std::int16_t uq_opt, VbBool msg_flag,
                          VbBool first_flag, VbBool& added_OUT,
                          std::string_view esc_mark = CHUNK_EscMark);
// Splits `items` with the same separator and mode and adds each one; the
// message and first flags count only when exactly kTrue.
std::string CHUNK_AddItems(std::string& list_INOUT, std::string_view items, std::string_view sep,
                           std::string_view exclude, std::int16_t uq_opt, VbBool msg_flag,
                           VbBool first_flag, VbBool& any_added_OUT,
                           std::string_view esc_mark = CHUNK_EscMark);
// Drops every chunk equal to `item` (exact only when the case flag is exactly
// kTrue); positions_OUT lists the dropped chunk numbers joined with "|".
std::string CHUNK_RemoveItem(std::string& list_INOUT, std::string_view item, std::string_view sep,
                             std::string_view exclude, VbBool case_flag, VbBool& found_OUT,
                             std::string& positions_OUT);
// What CHUNK_UpdInList adds where: the element's index, then the item and
// the arguments CHUNK_AddItem takes, and the element's text when it is absent.
struct UpdInListRequest {
  std::int32_t index = 0;
  std::string item;
  std::string sep;
  std::string exclude;
  std::int16_t uq_opt = 0;
  VbBool msg_flag = kFalse;
  VbBool first_flag = kFalse;
  std::string esc_mark = std::string(CHUNK_EscMark);
  std::string default_text;
};
// The added flag, then the answers of L_PutS.
struct UpdInListResult {
  VbBool changed = kFalse;
  std::int32_t index = 0;
  bool out_of_space = false;
  bool appended = false;
};
// Element `index` of the list (the default text when absent) gets the item
// through CHUNK_AddItem and is written back with L_PutS, with no uniqueness
// test, whether or not it changed.
void CHUNK_UpdInList(L_ListS& list, const UpdInListRequest& req, UpdInListResult& result);
// The item as new last chunk of a "|" list, trailer kept right.
void CHUNK_Append(std::string& list_INOUT, std::string_view item);

// --- Other ------------------------------------------------------------------
// Booleans stored as text: true unless, trimmed, exactly "False", "0" or empty.
VbBool IsTrueTxt(std::string_view text);
// No-break space, "||", no-break space.
void SepNbspBars(std::string& sep_OUT);

}  // namespace velto
