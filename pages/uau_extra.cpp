/*
 * Keeps the problem notes of pages and turns them into readable text. A page's table row holds an
 * index into one shared list, whose element starts with the page number followed by its notes,
 * oldest first. UAU_AddExtraInfo writes that form, NotesOf takes it apart, and UAU_ErrText words
 * the result through Wording. The format is therefore shared by writer and reader, and both must
 * change together.
 */
#include "pages/uau_extra.h"

#include "channel/fetcherr.h"
#include "common/core/host_hooks.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "pages/uau_table.h"
#include "runtime/convert.h"
#include "runtime/date.h"
#include "runtime/format.h"

namespace velto {

namespace {

constexpr std::string_view kBrackets = "{}";
constexpr char kCR = '\r';

// The notes of one element, oldest first, each split into its own chunks
// (kind, text, further fields).
std::vector<std::vector<std::string>> NotesOf(const std::string& element) {
  std::vector<std::vector<std::string>> notes;
  VbArray<std::string> chunks;
  // A note contains "|" itself, so the brackets keep it in one piece here: "12|{4|1024}" splits
  // into "12" and "{4|1024}". The loop then skips the page number in front.
  CHUNK_SplitX(element, "|", kBrackets, chunks, 1);
  if (!chunks.IsDimensioned()) return notes;
  for (std::int32_t i = chunks.LBound() + 1; i <= chunks.UBound(); ++i) {
    std::string note = chunks(i);
    if (note.size() >= 2 && note.front() == '{' && note.back() == '}') note = note.substr(1, note.size() - 2);
    VbArray<std::string> fields;
    CHUNK_SplitPlain(note, "|", fields, 1, "");
    notes.emplace_back();
    if (fields.IsDimensioned()) {
      for (std::int32_t f = fields.LBound(); f <= fields.UBound(); ++f) notes.back().push_back(fields(f));
    }
  }
  return notes;
}

std::string Field(const std::vector<std::string>& note, std::size_t n) {
  return n < note.size() ? note[n] : std::string();
}

// The wording of one note.
std::string Wording(const std::vector<std::string>& note) {
  const std::string kind = Field(note, 0);
  const std::string text = Field(note, 1);
  if (kind == "1") return DC_FetchErrText(static_cast<std::int32_t>(TXT_Val(text)));
  if (kind == "2") return "- Internal error   " + text;
  if (kind == "3") {
    // A true third field switches the wording to the fetch error numbered in the fourth field;
    // otherwise the second field is shown as the time of the re-request.
    if (IsTrueTxt(Field(note, 2))) {
      return DC_FetchErrText(static_cast<std::int32_t>(TXT_Val(Field(note, 3)))) +
             " [* Will cause AUTO. rerequest *]";
    }
    std::string when = text;
    try {
      when = runtime::FormatDate(runtime::CDate(text), "hh:mm // dd mmm");
    } catch (const std::exception&) {
      // A time that does not read as a date is shown as written.
    }
    return "* Re-Requested at " + when;
  }
  if (kind == "4") return "Disk Problem. HTML truncated at byte " + text;
  if (kind == "5") return "Disk Problem. File on disk cannot be accessed.";
  if (kind == "6") {
    return "Circular frame references - Page with URL xxx contains frame with URL SRC=xxx";
  }
  if (kind == "7") {
    return "Disk Problem. Cache File cannot be opened or has been deleted. Windows error message:" + text;
  }
  if (kind == "8") {
    return "Invalid Link. Error 404 from site - requested page not found. Page is 404 info from site.";
  }
  if (kind == "9") {
    std::string out = "Disk problem. Velto cache directory.";
    if (!text.empty()) out += runtime::IsNumeric(text) ? " Internal Error Code: " + text : text;
    return out;
  }
  return {};
}

}  // namespace

L_ListS& UAU_ExtraInfoList() {
  static L_ListS list;
  return list;
}

void UAU_ResetExtraInfo() { UAU_ExtraInfoList().Erase(); }

void UAU_AddExtraInfo(std::int32_t page, std::int32_t kind, const std::string& text) {
  // 1. The page's element, made with its first note.
  auto& list = UAU_ExtraInfoList();
  auto index = static_cast<std::int32_t>(UAU_GetFldNum(kUauFldExtraInfo, page));
  // Index 0 means no notes yet, which is why the list is first made with an unused element 0. An
  // index beyond the end, as after the list was erased, also gets a new element.
  if (index < 1 || !list.HasStorage() || index > list.Ubound()) {
    if (!list.HasStorage()) list.ReDim(0, 0);
    const std::int32_t next = list.Ubound() + 1;
    // The row is written before the list grows, so a failed write leaves no element that nothing
    // points to.
    if (!UAU_PutFld(kUauFldExtraInfo, page, std::to_string(next))) return;
    list.ReDimPreserve(next);
    list(next) = std::to_string(page);
    index = next;
  }
  // 2. The same note as the last one is not stored again.
  const std::string kind_text = std::to_string(kind);
  const auto notes = NotesOf(list(index));
  // Compares with the newest note only: "4|1024" twice running is stored once, but it is stored
  // again if another note came between.
  if (!notes.empty()) {
    const auto& last = notes.back();
    std::string joined;
    for (std::size_t i = 0; i < last.size(); ++i) joined += (i ? "|" : "") + last[i];
    if (joined == kind_text + "|" + text) return;
  }
  // 3. The note becomes the new last chunk.
  VbBool added = kFalse;
  list(index) = CHUNK_AddItem(list(index), kind_text + "|" + text, "|", kBrackets, kUqNone, kFalse,
                              kFalse, added);
}

// Notes raised through the host hook arrive here only once this has run.
void UAU_InstallExtraInfo() { HostHooks().PG_AddExtraInfo = UAU_AddExtraInfo; }

std::string UAU_ErrText(std::int32_t extra_index) {
  if (extra_index <= 0) return std::string(kUauErrUnknown);
  const auto notes = NotesOf(UAU_ExtraInfoList()(extra_index));
  std::string out;
  if (notes.size() > 1) out = std::string(kUauSeeAll) + kCR;
  // Newest first, numbered by age: two notes give the heading, then 2, then 1. The unsigned
  // counter stops at 0 instead of wrapping, and an element without notes gives an empty text.
  for (std::size_t k = notes.size(); k >= 1; --k) {
    out += "**" + std::to_string(k) + ". " + Wording(notes[k - 1]) + kCR;
  }
  return out;
}

}  // namespace velto
