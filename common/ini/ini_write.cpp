// Writing: escape tokens, the one writer INI_PutV with its split entries, the
// erasers, the flush and the deletion of a logical file.
#include <algorithm>
#include <optional>

#include "common/core/host_hooks.h"
#include "common/files/fm.h"
#include "common/ini/ini.h"
#include "common/ini/ini_internal.h"
#include "common/text/txt.h"
#include "platform/profile.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace velto {

using namespace ini_detail;

namespace {

// The escape marker: two no-break spaces (character 160).
const std::string kMark = "\xA0\xA0";
const std::string kTokChr160 = kMark + "CHR160x2.";
const std::string kTokEq = kMark + "eq.";
const std::string kTokOpen = kMark + "(SQ.";
const std::string kTokClose = kMark + "SQ).";
const std::string kTokCrLf = kMark + "CRLF.";
const std::string kTokQuote = kMark + "quote.";
const std::string kTokLessTwo = kMark + "<< less two.";

// True when `text` holds one of the characters `Cs`: one pass, with no call
// per character (names and values are short, the sets a few characters).
template <char... Cs>
bool HoldsAnyOf(std::string_view text) {
  for (const char c : text) {
    if (((c == Cs) || ...)) return true;
  }
  return false;
}

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// A part key "SplitEntry." i "." key, as opposed to a count key.
bool IsPartKey(const std::string& key) {
  if (!HasPrefix(key, kIniSplitPrefix)) return false;
  std::size_t i = kIniSplitPrefix.size();
  const std::size_t digits_from = i;
  while (i < key.size() && key[i] >= '0' && key[i] <= '9') ++i;
  return i > digits_from && i < key.size() && key[i] == '.';
}

std::string Lines(std::initializer_list<std::string> lines) {
  std::string out;
  for (const auto& l : lines) out += l;
  return out;
}

// Removes the parts an earlier, longer split value left behind. The count
// goes first, so that a reader never finds a count whose parts are gone.
void RemoveLeftovers(const std::string& section, const std::string& key, std::string& file,
                     std::int32_t new_last, std::int32_t earlier_last) {
  auto& st = INI_State();
  std::int16_t quiet = -1;
  if (new_last < 0 && earlier_last >= 0) {
    st.INI_InternalWrite = true;
    INI_EraseEntry(section, CountKey(key), file, quiet);
  }
  for (std::int32_t j = new_last + 1; j <= earlier_last; ++j) {
    st.INI_InternalWrite = true;
    quiet = -1;
    INI_EraseEntry(section, PartKey(j, key), file, quiet);
  }
}

// Escaped length of a part as it will be stored (with the quotes that keep a
// leading blank).
std::size_t StoredPartLength(std::string_view part) { return INI_EscapeValue(part).size() + 2; }

// Writes the value in parts of (at most) 60,800 characters. A cut never falls
// between CR and LF (the pair would turn into two blanks), and a part whose
// escaped form would not fit a read is made shorter. Returns the last index.
std::int32_t SplitWrite(const std::string& section, const std::string& key, const std::string& text,
                        std::string& file) {
  auto& st = INI_State();
  std::size_t pos = 0;
  std::int32_t i = -1;
  while (pos < text.size()) {
    ++i;
    std::size_t len = std::min<std::size_t>(kIniPartLength, text.size() - pos);
    for (;;) {
      if (len > 1 && pos + len < text.size() && text[pos + len - 1] == '\r' && text[pos + len] == '\n') {
        --len;
      }
      const std::size_t stored = StoredPartLength(std::string_view(text).substr(pos, len));
      if (stored <= static_cast<std::size_t>(kIniSplitAbove) || len <= 1) break;
      len -= std::max<std::size_t>(1, (stored - kIniSplitAbove) / 7 + 1);
    }
    std::int16_t mode = kIniWriteDefault;
    st.INI_InternalWrite = true;
    INI_PutV(section, PartKey(i, key), IniValue(text.substr(pos, len)), file, mode);
    pos += len;
  }
  std::int16_t mode = kIniWriteDefault;
  st.INI_InternalWrite = true;
  INI_PutV(section, CountKey(key), IniValue(i), file, mode);
  mode = kIniWriteDefault;
  st.INI_InternalWrite = true;
  INI_EraseEntry(section, key, file, mode);
  return i;
}

// Steps 12 and 13 of a write to a plain file argument, made with result
// `rc`: a failed write moves the entry into an alternative file, once per
// write (file_INOUT then names the file the move left it in), and the write
// is reported when the move did not take the entry. False when it did.
bool ReportPlainWrite(std::int32_t rc, const std::string& section, const std::string& key, const std::string& text,
                      std::string& file_INOUT, std::int16_t& mode_INOUT) {
  auto& st = INI_State();
  // The target as it was, for the report.
  const std::string target = rc == 0 ? file_INOUT : std::string();
  const std::string& reported = rc == 0 ? target : file_INOUT;
  if (rc == 0 && !st.INI_InRewrite && !st.INI_InAltMove) {
    std::string file_text = file_INOUT, head;
    const std::string moved_to = INI_RewriteAltFile(section, key, text, file_text, head, 0);
    if (file_text != target) file_INOUT = file_text;
    if (!moved_to.empty() && !st.INI_LastWriteFailed) return false;
  }
  // A write that worked needs no description of itself.
  if (rc != 0) {
    CheckRC(rc, {}, mode_INOUT, reported);
    return true;
  }
  CheckRC(rc, [&] {
    return Lines({"write to ini file: ", reported, "\r", ". Section: ", section, "\r", ". Entry: ", key,
                 "\r", ". Value: ", text, "\r", "\r", "Error ignored but data not written to ini file."});
  }, mode_INOUT, reported);
  return true;
}

}  // namespace

namespace ini_detail {
void WarnCtlChars(const std::string& source) {
  if (INI_State().INI_NoCtlCharWarning) return;
  INI_Msg(source,
          "Warning. Value to be written to ini file contains special character(s) that cannot be "
          "written to an ini file using Windows functions (with hex code 00 to 0D). These "
          "characters will be replaced with spaces.",
          "0", "", "");
}
}  // namespace ini_detail

namespace {

// True when INI_Escape keeps the text as it is: most texts hold nothing to
// escape (a counter, a number, a plain name), which one look at their
// characters and ends tells.
bool EscapeKeepsAsIs(std::string_view text, bool quotes, bool trailing_space) {
  const bool plain_ends = text.empty() || ((!quotes || (text.front() != '"' && text.back() != '"')) &&
                                           (!trailing_space || text.back() != ' '));
  return plain_ends && !HoldsAnyOf<'\xA0', '=', '\r', '[', ']'>(text);
}

}  // namespace

std::string INI_Escape(std::string_view text_in, bool brackets, bool equals, bool crlf, bool quotes,
                       bool trailing_space) {
  if (EscapeKeepsAsIs(text_in, quotes, trailing_space)) return std::string(text_in);
  std::string text(text_in);
  if (text.find(kMark) != std::string::npos) text = runtime::Replace(text, kMark, kTokChr160);
  if (equals && text.find('=') != std::string::npos) text = runtime::Replace(text, "=", kTokEq);
  if (brackets) {
    if (text.find(']') != std::string::npos) text = runtime::Replace(text, "]", kTokClose);
    if (text.find('[') != std::string::npos) text = runtime::Replace(text, "[", kTokOpen);
  }
  if (crlf && text.find("\r\n") != std::string::npos) text = runtime::Replace(text, "\r\n", kTokCrLf);
  if (quotes) {
    if (!text.empty() && text.front() == '"') text.replace(0, 1, kTokQuote);
    if (!text.empty() && text.back() == '"') text.replace(text.size() - 1, 1, kTokQuote);
  }
  if (trailing_space && !text.empty() && text.back() == ' ') text += kTokLessTwo;
  return text;
}

std::string INI_EscapeSection(std::string_view section) {
  return INI_Escape(section, true, false, true, false, false);
}
std::string INI_EscapeKey(std::string_view key) { return INI_Escape(key, false, true, true, false, false); }

std::string INI_EscapeValue(std::string_view value) {
  return INI_Escape(value, false, false, true, true, true);
}

namespace ini_detail {
// The characters INI_EscapeSection and INI_EscapeKey replace (the escape
// marker is two characters 160, a line break is CR LF): a name holding none
// of them is stored as it is.
std::string_view StoredSection(std::string_view section, std::string& buf_OUT) {
  if (!HoldsAnyOf<'\xA0', '[', ']', '\r'>(section)) return section;
  buf_OUT = INI_EscapeSection(section);
  return buf_OUT;
}
std::string_view StoredKey(std::string_view key, std::string& buf_OUT) {
  if (!HoldsAnyOf<'\xA0', '=', '\r'>(key)) return key;
  buf_OUT = INI_EscapeKey(key);
  return buf_OUT;
}
std::string_view StoredValue(std::string_view value, std::string& buf_OUT) {
  if (EscapeKeepsAsIs(value, true, true)) return value;
  buf_OUT = INI_EscapeValue(value);
  return buf_OUT;
}
}  // namespace ini_detail

void INI_EscapeTokens(std::string& marker_OUT, std::string& chr160_OUT, std::string& eq_OUT,
                      std::string& open_OUT, std::string& close_OUT, std::string& crlf_OUT,
                      std::string& quote_OUT, std::string& less_two_OUT) {
  marker_OUT = kMark;
  chr160_OUT = kTokChr160;
  eq_OUT = kTokEq;
  open_OUT = kTokOpen;
  close_OUT = kTokClose;
  crlf_OUT = kTokCrLf;
  quote_OUT = kTokQuote;
  less_two_OUT = kTokLessTwo;
}

void INI_Unescape(std::string& value) {
  if (value.find(kMark) == std::string::npos) return;
  const std::string_view v = value;
  // 1. A quote token at the very start, and a quote or less-two token at the
  // very end, stand for a quote and for nothing. Tokens never overlap (each
  // is the marker followed by characters that are not its bytes), and the
  // replacements of step 2 hold no marker, so the ends found here are the
  // ends the token-by-token replacement would find.
  std::size_t from = 0, to = v.size();
  const bool quote_front = HasPrefix(v, kTokQuote);
  if (quote_front) from = kTokQuote.size();
  bool quote_back = false;
  if (to - from >= kTokQuote.size() && EndsWith(v, kTokQuote)) {
    quote_back = true;
    to -= kTokQuote.size();
  } else if (to - from >= kTokLessTwo.size() && EndsWith(v, kTokLessTwo)) {
    to -= kTokLessTwo.size();
  }
  // 2. One pass over the rest: every token at a marker is replaced by what
  // it stands for (the character-160 token in any case of its letters).
  struct Token {
    const std::string& text;
    std::string_view with;
    bool any_case;
  };
  const Token tokens[] = {{kTokCrLf, "\r\n", false}, {kTokOpen, "[", false},  {kTokClose, "]", false},
                          {kTokEq, "=", false},        {kTokChr160, kMark, true}};
  std::string out;
  out.reserve(v.size());
  if (quote_front) out += '"';
  std::size_t at = from;
  while (at < to) {
    const std::size_t mark = v.substr(0, to).find(kMark, at);
    if (mark == std::string_view::npos) break;
    out.append(v.substr(at, mark - at));
    const std::string_view rest = v.substr(mark, to - mark);
    const Token* hit = nullptr;
    for (const Token& t : tokens) {
      if (rest.size() >= t.text.size() &&
          (t.any_case ? runtime::TextEquals(rest.substr(0, t.text.size()), t.text) : HasPrefix(rest, t.text))) {
        hit = &t;
        break;
      }
    }
    if (hit) {
      out.append(hit->with);
      at = mark + hit->text.size();
    } else {
      out += v[mark];
      at = mark + 1;
    }
  }
  if (at < to) out.append(v.substr(at, to - at));
  if (quote_back) out += '"';
  value = std::move(out);
}

void INI_CheckEntryName(const std::string& section, const std::string& key) {
  auto& st = INI_State();
  if (st.INI_InternalWrite) {
    st.INI_InternalWrite = false;
    return;
  }
  if (HasPrefixNoCase(section, kIniAltPrefix)) runtime::Raise(kErrIniReservedSection);
  if (HasPrefixNoCase(key, kIniAltPrefix)) runtime::Raise(kErrIniReservedAltKey);
  if (HasPrefixNoCase(key, kIniSplitPrefix)) runtime::Raise(kErrIniReservedSplitKey);
}

void INI_PutV(const std::string& section, const std::string& key, const IniValue& value,
              const std::string& file, std::int16_t mode) {
  std::string f = file;
  INI_PutV(section, key, value, f, mode);
}

namespace {

// INI_PutV from step 2 on, once the host has not taken the value (step 1).
// `no_parts`, when given, is what NoSplitCountInCopy told the caller.
void PutUntaken(const std::string& section, const std::string& key, const IniValue& value,
                std::string& file_INOUT, std::int16_t& mode_INOUT, std::optional<bool> no_parts) {
  auto& st = INI_State();
  const std::string& text = value.text();

  // The whole write (parts, count, clean-up, alternative-file moves) runs
  // under the file's lock, so other processes see it as one change. A plain
  // file argument is its own base path.
  const bool plain_file = IsPlainFileArg(file_INOUT);
  platform::ProfileLock lock(plain_file ? file_INOUT : BasePath(section, key, file_INOUT));

  // 2. Last part index of an earlier split value (-1: none). Most values
  // never had parts: one look at the file's copy tells that.
  std::int16_t earlier = kIniMissingNumber;
  if (!(no_parts ? *no_parts : NoSplitCountInCopy(section, key, file_INOUT))) {
    st.INI_CurMode = INI_MissingMode::kMarker;
    earlier = INI_GetInt(section, CountKey(key), file_INOUT, INI_MissingMode::kCurrent);
  }
  st.INI_CurMode = INI_MissingMode::kMessage;
  const std::int32_t earlier_last = earlier == kIniMissingNumber ? -1 : earlier;
  std::int32_t new_last = -1;

  // 3. Reserved names.
  INI_CheckEntryName(section, key);

  // 4., 5. The target file; a redirected file places the entry first. A
  // plain file argument is the target itself (no copies of it are made
  // unless the write fails and moves the entry elsewhere).
  const bool host_file = file_INOUT == INI_HostFile;
  std::string file_text = plain_file ? std::string() : host_file ? INI_SectFile(section, key) : file_INOUT;
  std::string remembered = file_text;
  auto store_back = [&] {
    if (file_text == remembered) return;
    if (host_file) {
      INI_SetSectFile(section, key, file_text);
    } else {
      file_INOUT = file_text;
    }
  };
  std::string target_buf;
  std::string head;
  if (!plain_file && HasPrefix(file_text, ">>")) {
    target_buf = INI_AltWriteFile(section, key, file_text, head);
    if (target_buf.empty()) target_buf = INI_RewriteAltFile(section, key, "", file_text, head, -1);
    store_back();
  } else if (!plain_file) {
    target_buf = file_text;
  }
  const std::string* target = plain_file ? &file_INOUT : &target_buf;

  // 7. The shared line-break texts must have been set up at start.
  if (gCR().empty() || gLF().empty()) runtime::Raise(kErrIniNoLineBreaks);

  // 8., 9. Escape; too long for one entry: parts.
  std::string escaped = INI_EscapeValue(text);
  if (escaped.size() > static_cast<std::size_t>(kIniSplitAbove)) {
    // The parts go through the caller's file argument ("::*" stays "::*"),
    // which step 5 has already brought up to date.
    new_last = SplitWrite(section, key, text, file_INOUT);
    RemoveLeftovers(section, key, file_INOUT, new_last, earlier_last);
    return;
  }

  // 10. Characters 0 to 13 cannot stand in an INI line: blanks.
  bool replaced = false;
  for (char& c : escaped) {
    if (static_cast<unsigned char>(c) <= 13) {
      c = ' ';
      replaced = true;
    }
  }
  if (replaced) WarnCtlChars("INI_PutV");
  // A part of a split value must keep its leading blanks, or the joined value
  // would lose characters in its middle: quotes keep them through the read.
  if (!escaped.empty() && escaped.front() == ' ' && IsPartKey(key)) escaped = "\"" + escaped + "\"";

  // 11. Write.
  std::string section_buf, key_buf;
  const std::int32_t rc = WriteRaw(StoredSection(section, section_buf), StoredKey(key, key_buf), escaped, *target);

  // 12., 13. A failed write moves the entry into an alternative file, once
  // per write; when that fails too, the failure is reported.
  if (plain_file) {
    if (ReportPlainWrite(rc, section, key, text, file_INOUT, mode_INOUT))
      RemoveLeftovers(section, key, file_INOUT, new_last, earlier_last);
    return;
  }
  if (rc == 0 && !st.INI_InRewrite && !st.INI_InAltMove) {
    const std::string moved_to = INI_RewriteAltFile(section, key, text, file_text, head, 0);
    store_back();
    if (!moved_to.empty() && !st.INI_LastWriteFailed) return;
  }

  // 13. Report.
  CheckRC(rc, [&] {
    return Lines({"write to ini file: ", *target, "\r", ". Section: ", section, "\r", ". Entry: ", key,
                 "\r", ". Value: ", text, "\r", "\r", "Error ignored but data not written to ini file."});
  }, mode_INOUT, *target);

  // 14. Leftover parts of an earlier split value.
  RemoveLeftovers(section, key, file_INOUT, new_last, earlier_last);
}

}  // namespace

void INI_PutV(const std::string& section, const std::string& key, const IniValue& value,
              std::string& file_INOUT, std::int16_t& mode_INOUT) {
  // 1. The host may take the value itself.
  if (!INI_HookVirtual(2, section, key, file_INOUT, value.text()).empty()) return;
  PutUntaken(section, key, value, file_INOUT, mode_INOUT, std::nullopt);
}

void INI_PutHeld(const std::string& section, const std::string& key, const IniValue& value,
                 std::string& file_INOUT, std::int16_t& mode_INOUT, const platform::IniDocument* doc) {
  auto& st = INI_State();
  const std::string& text = value.text();
  // 1. The host may take the value itself.
  if (!INI_HookVirtual(2, section, key, file_INOUT, text).empty()) return;
  // 2. One look at the copy for an earlier split value: under the caller's
  // lock the copy is the file.
  const bool plain_file = IsPlainFileArg(file_INOUT);
  const bool no_parts = plain_file && NoSplitCountInCopy(section, key, file_INOUT, doc);
  std::string value_buf;
  const std::string_view escaped = StoredValue(text, value_buf);
  // Anything that takes a step of its own (a file the layer places, an
  // earlier split value to clear away, a part of a split value, a value too
  // long for one entry or one with characters 0 to 13, blanked with a
  // warning) goes on the general way.
  // The smallest character tells whether any is 0 to 13: one pass with no
  // branch per character, which the compiler does many characters at a time.
  unsigned char smallest = 0xFF;
  for (const char c : escaped) smallest = std::min(smallest, static_cast<unsigned char>(c));
  const bool one_write = no_parts && !st.INI_InternalWrite && !gCR().empty() && !gLF().empty() &&
                         escaped.size() <= static_cast<std::size_t>(kIniSplitAbove) && smallest > 13;
  if (!one_write) {
    PutUntaken(section, key, value, file_INOUT, mode_INOUT,
               plain_file ? std::optional<bool>(no_parts) : std::nullopt);
    return;
  }
  // 3. Reserved names, then the one write and its report.
  INI_CheckEntryName(section, key);
  std::string section_buf, key_buf;
  const std::int32_t rc = WriteRaw(StoredSection(section, section_buf), StoredKey(key, key_buf), escaped, file_INOUT);
  ReportPlainWrite(rc, section, key, text, file_INOUT, mode_INOUT);
}

bool INI_EraseEntry(const std::string& section, const std::string& key, const std::string& file) {
  std::int16_t mode = kIniWriteDefault;
  return INI_EraseEntry(section, key, file, mode);
}

bool INI_EraseEntry(const std::string& section, const std::string& key, const std::string& file,
                    std::int16_t& mode_INOUT) {
  INI_CheckEntryName(section, key);
  std::string file_text, head;
  bool redirected = false;
  const std::string path = INI_ResolveFile(section, key, file, file_text, redirected, head);
  std::string target = path;
  if (redirected) {
    std::string head2;
    target = INI_AltWriteFile(section, key, file_text, head2);
    if (target.empty()) target = path;
  }
  // Names are escaped exactly as the writer stored them.
  const std::string esc_section = INI_EscapeSection(section);
  const std::string esc_key = INI_EscapeKey(key);
  std::int32_t rc = WriteRaw(esc_section, esc_key, std::nullopt, target);
  if (target != path) {
    rc = WriteRaw(std::string(kIniAltPrefix) + esc_section, esc_key, std::nullopt, path);
  }
  CheckRC(rc, [&] {
    return Lines({"erase entry from ini file: ", file, "\r", ". Section: ", section, "\r", ". Entry: ", key, "\r",
                  "\r", "Error ignored but data not written to ini file."});
  }, mode_INOUT, path);
  return INI_State().INI_LastWriteFailed;
}

void INI_EraseSection(const std::string& section, const std::string& file, std::int16_t& mode_INOUT) {
  INI_CheckEntryName(section, "");
  std::string file_text, head;
  bool redirected = false;
  const std::string path = INI_ResolveFile(section, "", file, file_text, redirected, head);
  const std::string esc_section = INI_EscapeSection(section);
  std::int32_t rc = WriteRaw(esc_section, std::nullopt, std::nullopt, path);
  if (redirected) {
    std::vector<std::string> alts;
    AltFilesOf(head, alts, path);
    for (const auto& alt : alts) WriteRaw(esc_section, std::nullopt, std::nullopt, alt);
    rc = WriteRaw(std::string(kIniAltPrefix) + esc_section, std::nullopt, std::nullopt, path);
  }
  CheckRC(rc, [&] { return Lines({"erase section from ini file: ", file, "\r", ". Section: ", section}); },
          mode_INOUT, path);
}

void INI_Flush(const std::string& file, std::int16_t& mode_INOUT) {
  const std::int32_t rc = WriteRaw(std::string_view(), std::nullopt, std::nullopt, file);
  CheckRC(rc, [&] {
    return Lines({"flush ini file: ", file, "\r\r", "Error ignored but data not written to ini file."});
  }, mode_INOUT, file);
}

bool INI_DeleteFile(const std::string& file, std::int16_t err_mode) {
  bool ok = true;
  std::string head, base;
  SplitRedirect(file, head, base);
  std::vector<std::string> paths;
  // A redirected name deletes its alternative files and then its base; one
  // whose list is not registered deletes nothing.
  if (head.empty() || AltFilesOf(head, paths, base)) paths.push_back(base);
  // Each file goes through the file layer, which reports a failure in the
  // caller's error-report mode; one still there, or out of reach, makes the
  // result false.
  for (const auto& p : paths) {
    if (FileExists(p)) FM_DeleteFile(p, err_mode, kFalse);
    if (!DeleteOneFile(p)) ok = false;
  }
  return ok;
}

}  // namespace velto
