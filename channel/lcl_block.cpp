#include "channel/lcl_block.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "channel/lcl_names.h"
#include "channel/lcl_page_fs.h"
#include "channel/lcl_replace.h"
#include "channel/lcl_state.h"
#include "common/files/fm.h"
#include "common/files/fn.h"
#include "common/text/chunk.h"
#include "runtime/filesys.h"
#include "runtime/paths.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"
#include "web/html_split.h"

namespace velto {

namespace {

constexpr std::string_view kCRLF = "\r\n";

std::string Bool(bool b) { return b ? "True" : "False"; }
std::string Bool(VbBool b) { return b ? "True" : "False"; }

void Line(std::string& out, std::string_view key, std::string_view value) {
  out += LCL_BlockKey(key);
  out += '=';
  out += LCL_BlockValue(value);
  out += kCRLF;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char a = text[i], b = prefix[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 32);
    if (a != b) return false;
  }
  return true;
}

void PercentEncode(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

}  // namespace

std::int32_t LclComponentLists::AddKind(const std::string& kind) {
  auto [it, added] = kind_no_.try_emplace(kind, static_cast<std::int32_t>(Kinds.size()));
  if (added) Kinds.push_back(kind);
  return it->second;
}

std::int32_t LclComponentLists::AddEntry(const std::string& entry) {
  auto [it, added] = entry_no_.try_emplace(entry, static_cast<std::int32_t>(Entries.size()));
  if (added) {
    Entries.push_back(entry);
    KindIndex.push_back(0);
  }
  return it->second;
}

bool LclOutput::Commit(std::string& reason_OUT) {
  // 1. The folder is made, and the name must be usable.
  const std::string folder = FN_Dir(path_, "\\");
  VbBool created = kFalse, folder_exists = kFalse;
  std::string unused;
  if (!LCL_CheckDirName(folder, unused, folder_exists) || !folder_exists) {
    FM_MakeDirs(folder, 0, created, -1);
    LCL_PageFsForget(folder);
  }
  VbBool exists = kFalse;
  if (!LCL_CheckFileName(path_, reason_OUT, exists)) return false;
  // The file changes below: what the page kept for its folder goes with it.
  struct ForgetFolder {
    const std::string& folder;
    ~ForgetFolder() { LCL_PageFsForget(folder); }
  } forget{folder};
  if (exists && (FM_GetAttr(path_) & runtime::vbReadOnly)) {
    reason_OUT = "File is read-only: " + path_;
    return false;
  }
  // 2. Written whole beside the file, then put in its place
  // (LCL_ReplaceWithText): the file under its name is the old one or the
  // finished new one, never a part.
  int err = 0;
  bool written = false;
  try {
    std::string native;
    if (!LCL_NativePath(path_, native)) native = runtime::ToNative(path_);
    written = LCL_ReplaceWithText(native, text_, tail_, err, exists != kFalse);
  } catch (const runtime::VbError& e) {
    reason_OUT = "Writing " + path_ + " failed: " + e.Description();
    ++LCL_State().OutputFailures;
    return false;
  }
  if (written) {
    reason_OUT.clear();
    return true;
  }
  // 3. The system's reason is kept for the caller and for the log.
  reason_OUT = "Writing " + path_ + " failed: " + std::strerror(err);
  ++LCL_State().OutputFailures;
  LCL_State().LastOutputError = err;
  return false;
}

void LCL_PutText(LclOutput& out, std::string_view text) { out.Text() += text; }

std::string LCL_BlockValue(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto c = static_cast<unsigned char>(value[i]);
    // Control characters would start a new line; "<" and ">" could end the
    // HTML comment the block stands in, "*/" the style sheet comment.
    if (c < 0x20 || c == 0x7F || c == '<' || c == '>' ||
        (c == '*' && i + 1 < value.size() && value[i + 1] == '/')) {
      PercentEncode(out, c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string LCL_BlockKey(std::string_view key) {
  std::string out;
  out.reserve(key.size());
  for (unsigned char c : key) {
    if (c < 0x20 || c == 0x7F || c == '=' || c == '<' || c == '>') {
      PercentEncode(out, c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void LCL_WriteInfoBlock(LclOutput& out, std::string_view head, const LclComponentLists& lists,
                        const std::string& url, const ShowFlags& flags, bool truncated,
                        const std::string& cache_folder) {
  std::string& t = out.Text();
  t += head;
  Line(t, kLclKeyCacheDir, LCL_CacheBase(cache_folder));
  Line(t, kLclKeyLocalised, "True");
  Line(t, kLclKeyHref, url);
  Line(t, "EM", Bool(flags.EM));
  Line(t, "EP", Bool(flags.EP));
  Line(t, "EN", Bool(flags.EN));
  Line(t, "EFK", Bool(flags.EFK));
  Line(t, kLclKeyTruncated, Bool(truncated) + "|" + std::to_string(LCL_MaxLenHTML()));
  VbArray<std::string> kinds;
  kinds.Assign(0, lists.Kinds);
  Line(t, kLclKeyTaglist,
       lists.HasKinds() ? CHUNK_JoinX(kinds, "|", CHUNK_NoExclude, 1, false, CHUNK_EscMark) : "");
  // Per kind its entries in the order they were recorded, then the count.
  for (std::size_t k = 1; k < lists.Kinds.size(); ++k) {
    std::int32_t counter = 0;
    for (std::size_t e = 0; e < lists.Entries.size(); ++e) {
      if (lists.KindIndex[e] != static_cast<std::int32_t>(k)) continue;
      ++counter;
      Line(t, lists.Kinds[k] + std::to_string(counter), lists.Entries[e]);
    }
    Line(t, lists.Kinds[k] + std::string(kLclKeyMaxReqNo), std::to_string(counter));
  }
}

std::string LCL_ContainerBlock(const std::string& url, const std::string& shown_file) {
  std::string t;
  t += kLclBlockStart;
  t += kCRLF;
  Line(t, kLclKeyLocalised, "True");
  Line(t, kLclKeyContainer, "True");
  Line(t, kLclKeyHref, url);
  Line(t, kLclKeyTruncated, "False|1000000");
  Line(t, kLclKeyTaglist, "IMG.SRC");
  Line(t, "IMG.SRC1", shown_file + "|" + url);
  // Written without blanks around "=", so that it reads back under its key.
  Line(t, "IMG.SRCMaxReqNo", "1");
  Line(t, "L~MaxReqNo", "1");
  Line(t, "L~1", kLclProductSite);
  t += kLclBlockEnd;
  t += kCRLF;
  return t;
}

std::string LCL_ImageStub(const std::string& new_path) {
  std::string t;
  t += kLclBlockStart;
  t += kCRLF;
  Line(t, kLclKeyNewImage, new_path);
  t += kLclBlockEnd;
  t += kCRLF;
  return t;
}

namespace {

// The page's own HTML tag, as the engine writes it on the line before a
// page's or a container's block: one whole tag named HTML, then at most text,
// by the splitter that found the tag.
bool IsHtmlHeadLine(std::string_view line) {
  if (!StartsWithNoCase(line, "<HTML")) return false;
  VbArray<std::string> chunks(1, 1);
  chunks(1) = std::string(line);
  HtmlSplitOpts opts;
  opts.TextArrOn = kTrue;
  opts.TagArrOn = kTrue;
  opts.ArrCap = std::numeric_limits<std::int32_t>::max();
  HtmlSplitFlags flags;
  VbArray<std::string> texts, names, tags;
  HTML_SplitArrays(chunks, 1, opts, flags, texts, names, tags);
  if (flags.TagCount < 2 || names(2) != "HTML" || !tags(2).ends_with('>')) return false;
  for (std::int32_t k = 3; k <= flags.TagCount; ++k) {
    if (!tags(k).empty()) return false;
  }
  return true;
}

}  // namespace

LclBlockLines LCL_FindInfoBlock(std::string_view text, std::int32_t line_limit) {
  LclBlockLines block;
  std::int32_t line_no = 0;
  bool in_block = false;
  std::size_t pos = 0;
  std::string_view line1, line2;
  while (pos < text.size()) {
    if (line_limit > 0 && line_no >= line_limit) break;
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::size_t stop = end;
    if (stop > pos && text[stop - 1] == '\r') --stop;
    const std::string_view line = text.substr(pos, stop - pos);
    ++line_no;
    if (!in_block) {
      // The block counts only where the engine writes it: an image stub is
      // the block alone; a page or container puts its HTML tag on the line
      // before it; a style sheet opens a comment with an empty line and
      // "/* ". A block after a document type, a head or any text is a
      // page's own.
      if (line_no == 1) line1 = line;
      if (line_no == 2) line2 = line;
      if (StartsWithNoCase(line, kLclBlockStart)) {
        in_block = line_no == 1 || (line_no == 2 && IsHtmlHeadLine(line1)) ||
                   (line_no == 3 && line1.empty() && line2 == "/* ");
        if (!in_block) break;
        block.OpenLine = line_no;
      } else if (line_no >= kLclBlockFirstLines) {
        // Past the block's place: whatever follows is page text.
        break;
      }
    } else {
      if (StartsWithNoCase(line, kLclBlockEnd)) {
        block.After = end < text.size() ? end + 1 : end;
        break;
      }
      block.Lines.emplace_back(pos, stop);
    }
    pos = end + 1;
  }
  return block;
}

void LCL_ParseInfoBlock(std::string_view text, std::vector<std::string>& keys_OUT,
                        std::vector<std::string>& values_OUT, std::int32_t line_limit) {
  keys_OUT.assign(1, std::string());
  values_OUT.assign(1, std::string());
  std::unordered_map<std::string, std::size_t> place;
  const LclBlockLines block = LCL_FindInfoBlock(text, line_limit);
  // Where an image went is said only by an image stub: its block stands on
  // the first line.
  const bool stub = block.OpenLine == 1;
  for (const auto& [first, second] : block.Lines) {
    const std::string_view line = text.substr(first, second - first);
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string key(line.substr(0, eq));
    if (!stub && runtime::TextEquals(key, kLclKeyNewImage)) continue;
    // Keys are one key whatever their letter case; the first spelling stays.
    auto [it, added] = place.try_emplace(runtime::LCase(key), keys_OUT.size());
    if (added) {
      keys_OUT.push_back(key);
      values_OUT.emplace_back(line.substr(eq + 1));
    } else {
      values_OUT[it->second] = std::string(line.substr(eq + 1));
    }
  }
}

namespace {

// The block as LCL_ReadInfoBlock takes it from a file, with `read` giving
// the file's first `limit` bytes (all when 0) and whether it holds more.
template <typename Read>
bool InfoBlockFromHeads(Read&& read, std::vector<std::string>& keys_OUT, std::vector<std::string>& values_OUT,
                        std::int32_t line_limit) {
  // 1. With a line limit only the file's head is read (a saved page of
  // megabytes keeps its block in the first lines): a head that grows until
  // its whole lines decide the block, else the whole file.
  std::size_t limit = line_limit > 0 ? static_cast<std::size_t>(kLclBlockHeadBytes) : 0;
  for (;;) {
    std::string_view head;
    bool cut = false;
    if (!read(limit, head, cut)) {
      LCL_ParseInfoBlock({}, keys_OUT, values_OUT, line_limit);
      return false;
    }
    if (cut) {
      // 2. Whole lines only; they decide when they reach the limit, close
      // the block, or show no block where it would open.
      head = head.substr(0, head.rfind('\n') + 1);
      const auto lines = static_cast<std::int32_t>(std::count(head.begin(), head.end(), '\n'));
      const LclBlockLines block = LCL_FindInfoBlock(head, line_limit);
      const bool none = lines > kLclBlockFirstLines && block.Lines.empty() && block.After == std::string_view::npos;
      if (lines < line_limit && block.After == std::string_view::npos && !none) {
        limit = limit > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 2) ? 0 : limit * 2;
        continue;
      }
    }
    LCL_ParseInfoBlock(head, keys_OUT, values_OUT, line_limit);
    return true;
  }
}

}  // namespace

bool LCL_ReadInfoBlock(const std::string& path, std::vector<std::string>& keys_INOUT,
                       std::vector<std::string>& values_INOUT, std::int32_t line_limit,
                       bool reuse) {
  if (reuse && !keys_INOUT.empty()) return true;
  std::string text;
  return InfoBlockFromHeads(
      [&](std::size_t limit, std::string_view& head_OUT, bool& cut_OUT) {
        if (!runtime::ReadHead(path, limit, text, cut_OUT)) return false;
        head_OUT = text;
        return true;
      },
      keys_INOUT, values_INOUT, line_limit);
}

void LCL_InfoBlockOfBytes(std::string_view bytes, std::vector<std::string>& keys_OUT,
                          std::vector<std::string>& values_OUT, std::int32_t line_limit) {
  // The heads a read of a file holding these bytes would give.
  InfoBlockFromHeads(
      [&](std::size_t limit, std::string_view& head_OUT, bool& cut_OUT) {
        cut_OUT = limit > 0 && bytes.size() >= limit;
        head_OUT = cut_OUT ? bytes.substr(0, limit) : bytes;
        return !bytes.empty();
      },
      keys_OUT, values_OUT, line_limit);
}

std::string LCL_InfoGet(const std::vector<std::string>& keys, const std::vector<std::string>& values,
                        std::string_view key) {
  for (std::size_t i = 1; i < keys.size() && i < values.size(); ++i) {
    if (runtime::TextEquals(keys[i], key)) return values[i];
  }
  return {};
}

std::string LCL_EntryLocalFile(const std::string& entry, const std::string& cache_folder) {
  const std::size_t bar = entry.find('|');
  const std::string address = bar == std::string::npos ? entry : entry.substr(bar + 1);
  std::string scheme, norm, fragment;
  VbBool is_file = kFalse;
  return LCL_LocalFileForURL(address, scheme, is_file, norm, fragment, cache_folder, kTrue, kFalse);
}

std::string LCL_StubNewImage(const std::string& stub_path) {
  std::vector<std::string> keys, values;
  if (!LCL_ReadInfoBlock(stub_path, keys, values, kLclBlockFirstLines + 2, false)) return {};
  const std::string target = LCL_InfoGet(keys, values, kLclKeyNewImage);
  if (target.empty() || !runtime::TextEquals(FN_Dir(target, "\\"), FN_Dir(stub_path, "\\"))) return {};
  if (!LCL_IsInsideFolder(target, FN_Dir(stub_path, "\\"))) return {};
  return target;
}

bool LCL_IsWantedComponent(std::string_view kind, const ShowFlags& flags) {
  if (kind == "HTML" || kind == "FRAME.SRC" || kind == "IFRAME.SRC" || kind == "LINK.HREF") return true;
  if (kind == "INPUT.SRC" || kind == "INPUT.USEMAP" || kind == "IMG.USEMAP" || kind == "IMG.LONGDESC") {
    return flags.FetchOther != kFalse;
  }
  if (kind == "SCRIPT.SRC") return flags.FetchScripts != kFalse;
  if (kind == "IMG.SRC" || kind == "TABLE.BACKGROUND" || kind == "TD.BACKGROUND" ||
      kind == "BODY.BACKGROUND") {
    return flags.FetchImages != kFalse;
  }
  return true;
}

}  // namespace velto
