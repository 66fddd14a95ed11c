#include "common/files/fn.h"

#include "common/text/chunk.h"
#include "common/files/fm.h"
#include "common/files/fo.h"
#include "common/core/host_hooks.h"
#include "common/files/pafn.h"
#include "common/text/txt.h"
#include "platform/controls/common_dialog.h"
#include "platform/forms/errors.h"
#include "runtime/clock.h"
#include "runtime/module_state.h"
#include "runtime/text.h"
#include "runtime/vbfile.h"

namespace velto {

namespace {

constexpr std::int32_t kNameLengthLimit = 232;
constexpr std::int32_t kExtLengthLimit = 224;
constexpr std::int16_t kAttrTaken = 22;  // folders, hidden and system entries
constexpr std::int32_t kErrDialogCancelled = platform::kErrCommonDialogCancel;
constexpr std::int32_t kErrBadDialogFileName = 20477;

std::size_t LastOf(std::string_view path, std::string_view sep) {
  return sep.empty() ? std::string_view::npos : path.rfind(sep);
}

// The length rule of free names: stem and extension together stay within
// 232 characters; the counted part X always stays at the stem's end.
void ApplyLengthRule(std::string& stem, std::string& ext, const std::string& counted) {
  const auto total = stem.size() + ext.size();
  if (total <= static_cast<std::size_t>(kNameLengthLimit)) return;
  if (ext.size() > static_cast<std::size_t>(kExtLengthLimit)) ext.resize(kExtLengthLimit);
  std::string base = stem.substr(0, stem.size() - counted.size());
  const std::int64_t keep =
      static_cast<std::int64_t>(kNameLengthLimit) - static_cast<std::int64_t>(ext.size()) -
      static_cast<std::int64_t>(counted.size());
  if (keep >= 0 && static_cast<std::size_t>(keep) < base.size()) base.resize(keep);
  stem = base + counted;
}

}  // namespace

FnState& FN_State() { return runtime::ModuleState<FnState>(); }

std::string FN_Drive(std::string_view path) {
  const auto pos = path.find(':');
  return pos == std::string_view::npos ? std::string() : std::string(path.substr(0, pos + 1));
}

std::string FN_Dir(std::string_view path, std::string_view sep) {
  const auto pos = LastOf(path, sep);
  return pos == std::string_view::npos ? std::string()
                                       : std::string(path.substr(0, pos + sep.size()));
}

std::string FN_FileName(std::string_view path, std::string_view sep) {
  const auto pos = LastOf(path, sep);
  return pos == std::string_view::npos ? std::string(path)
                                       : std::string(path.substr(pos + sep.size()));
}

std::string FN_BaseName(std::string_view path, std::string_view sep) {
  std::string name = FN_FileName(path, sep);
  const auto dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

std::string FN_Ext(std::string_view path, std::string_view sep) {
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos) return {};
  const auto last_sep = LastOf(path, sep);
  if (last_sep != std::string_view::npos && dot < last_sep + sep.size()) return {};
  return std::string(path.substr(dot + 1));
}

std::string FN_ParentDir(std::string_view path, std::string_view sep) {
  std::string dir = FN_Dir(path, sep);
  if (!dir.empty()) dir.pop_back();
  std::string parent = FN_Dir(dir, sep);
  if (parent.empty()) parent = FN_Drive(path) + std::string(sep);
  return parent;
}

void FN_SplitName(std::string_view path, std::string& folder_OUT, std::string& base_OUT,
                  std::string& ext_OUT, std::string_view sep) {
  folder_OUT = FN_Dir(path, sep);
  const std::string rest(path.substr(folder_OUT.size()));
  const auto dot = rest.rfind('.');
  if (dot == std::string::npos) {
    base_OUT = rest;
    ext_OUT.clear();
  } else {
    base_OUT = rest.substr(0, dot);
    ext_OUT = rest.substr(dot + 1);
  }
}

VbBool FN_StartsWithAny(std::string_view text, std::string_view prefix, std::string_view list) {
  if (prefix.empty() && list.empty()) return kFalse;
  VbArray<std::string> items;
  if (!prefix.empty()) {
    items = VbArray<std::string>(0, {std::string(prefix)});
  } else {
    CHUNK_SplitX(list, "|", "{}", items, 0, "{{||{{");
  }
  const std::string lower = runtime::LCase(text);
  for (std::int32_t i = items.LBound(); i <= items.UBound(); ++i) {
    const std::string item = runtime::LCase(items(i));
    if (lower.size() >= item.size() && lower.compare(0, item.size(), item) == 0) return kTrue;
  }
  return kFalse;
}

std::string FN_AttrText(std::int16_t bits) {
  std::string list;
  if (bits & 2) TXT_AppendBarItem("Hidden", list);
  if (bits & 4) TXT_AppendBarItem("System", list);
  if (bits & 1) TXT_AppendBarItem("Read Only", list);
  TXT_LastBarToAnd(list);
  return list;
}

VbBool FN_CheckExists(std::string& path_INOUT, VbBool show) {
  if (path_INOUT.empty()) return kTrue;
  std::string reason;
  const VbBool found = path_INOUT.ends_with('\\') ? PAFN_DirExists(path_INOUT, kFalse, reason)
                                                  : PAFN_FileExists(path_INOUT, kFalse, reason);
  if (found) return kTrue;
  if (show) {
    std::string details;
    FM_ErrDialog(0, reason, kTrue, kFalse, kFalse, "Action", "File Name:  " + path_INOUT, "",
                 details);
  }
  HOOK_FileNameNop(path_INOUT);
  return kFalse;
}

VbBool FN_NextChar(std::string_view text, std::string& next_OUT) {
  if (text.empty()) return kFalse;
  const char c = text.back();
  if ((c >= '0' && c <= '8') || (c >= 'a' && c <= 'y') || (c >= 'A' && c <= 'Y')) {
    next_OUT = std::string(1, static_cast<char>(c + 1));
    return kTrue;
  }
  if (c == '9') {
    next_OUT = "a";
    return kTrue;
  }
  return kFalse;
}

VbBool FN_MakeUnusedName(const std::string& name, std::string& free_OUT, VbBool dotted,
                         VbBool file_check) {
  // 1. The name must be a valid file (or folder) name; a bad one gives the reason.
  std::string reason;
  VbBool exists = kFalse;
  VbBool valid;
  if (file_check) {
    valid = PAFN_CheckFileName(name, kFalse, reason, exists, kFalse);
  } else {
    std::string copy = name;
    valid = PAFN_CheckDirName(copy, kFalse, reason, exists, kTrue);
  }
  if (!valid) {
    free_OUT = "**Error. " + reason;
    return kFalse;
  }
  // 2. A name not taken yet is free as it is.
  if (!exists) {
    free_OUT = name;
    return kTrue;
  }
  // 3. Split into folder, stem and extension; the counter starts at 0.
  const std::string folder = FN_Dir(name, "\\");
  std::string ext = FN_Ext(name, "\\");
  if (!ext.empty()) ext = "." + ext;
  const std::string base = FN_BaseName(name, "\\");
  std::string counted = dotted ? ".0" : "";
  std::string stem = dotted ? base + counted : (base + "00000000").substr(0, 8);
  // 4. Keep the counted stem within the length rule.
  ApplyLengthRule(stem, ext, counted);
  std::string counter = "0";
  for (;;) {
    // 5. A candidate no file or folder holds is the answer.
    const std::string candidate = folder + stem + ext;
    std::string first;
    if (!FM_Dir(candidate, kAttrTaken, first)) return kFalse;
    if (first.empty()) {
      free_OUT = candidate;
      return kTrue;
    }
    // 6. Count the last character on; at its end carry into the characters before.
    std::string next;
    if (FN_NextChar(counter, next)) {
      counter = next;
      stem.back() = next[0];
      continue;
    }
    // Carry towards the start of the stem (dotted: only up to its last ".").
    const std::size_t floor = dotted ? stem.rfind('.') : std::string::npos;
    bool carried = false;
    for (std::size_t i = stem.size() - 1; i-- > 0;) {
      if (dotted && i == floor) break;
      std::string succ;
      if (FN_NextChar(std::string_view(&stem[i], 1), succ)) {
        stem[i] = succ[0];
        for (std::size_t j = i + 1; j < stem.size(); ++j) stem[j] = '0';
        carried = true;
        break;
      }
    }
    counter = "0";
    if (carried) continue;
    if (!dotted) {
      free_OUT = "**Error. All filenames used in this dir.";
      return kFalse;
    }
    counted += "0";
    stem = FN_BaseName(stem, "\\") + counted;
    ApplyLengthRule(stem, ext, counted);
  }
}

VbBool FN_FindInFile(const FindInFileRequest& req, FindInFileResult& result) {
  const std::string_view start_text = req.start_text;
  const std::string_view end_text = req.end_text;
  // 1. Time limit, cleared outputs, comparison mode.
  const std::int32_t tenths = FN_State().FN_FindTimeout;
  const std::int64_t limit_us = tenths == 0 ? 100000 : static_cast<std::int64_t>(tenths) * 100000;
  const std::int64_t started = runtime::MonoMicros();
  auto time_up = [&] { return runtime::MonoMicros() - started >= limit_us; };
  const std::int32_t start_byte = std::max(req.start_byte, 1);
  result = FindInFileResult();
  const auto mode = req.case_flag == kTrue ? runtime::vbBinaryCompare : runtime::vbTextCompare;
  // 2. Open the file at the start byte; a failed open ends the search.
  std::int16_t fn = 0;
  VbBool past_end = kFalse;
  std::string details = req.show ? "" : "-1";
  if (!FO_OpenAt(req.file, start_byte, req.show, fn, result.reason, past_end, details)) {
    result.open_failed = kTrue;
    runtime::Close(fn);
    return kFalse;
  }
  const std::int64_t length = runtime::LOF(fn);
  // Reads the block that starts after file position `offset`.
  auto read_block = [&](std::int64_t offset) {
    const std::int64_t n = std::min<std::int64_t>(kFnFindBlock, length - offset);
    std::string block(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)), ' ');
    if (!block.empty()) runtime::Get(fn, static_cast<std::int32_t>(offset + 1), block);
    return block;
  };
  auto keep_for = [](std::string_view sought, const std::string& block) {
    const std::size_t keep = sought.empty() ? 0 : sought.size() - 1;
    return block.empty() ? 0 : std::min(keep, block.size() - 1);
  };
  auto append = [&](std::string_view piece) {
    if (!TXT_SafeConcat(piece, result.text, kFalse)) result.out_of_space = kTrue;
  };
  // 3, 4. Find the start text block by block, keeping an overlap between blocks.
  std::int64_t offset = start_byte - 1;
  std::string block = read_block(offset);
  std::int32_t found = 0;
  for (;;) {
    found = runtime::InStr(1, block, start_text, mode);
    if (found > 0) break;
    const bool at_end = offset + static_cast<std::int64_t>(block.size()) >= length;
    if (at_end) {
      runtime::Close(fn);
      return kFalse;
    }
    offset += static_cast<std::int64_t>(block.size() - keep_for(start_text, block));
    block = read_block(offset);
    if (time_up()) {
      result.timed_out = kTrue;
      runtime::Close(fn);
      return kFalse;
    }
  }
  result.start_pos = static_cast<std::int32_t>(offset + found);
  // 5. The text begins after the start text.
  std::size_t p = static_cast<std::size_t>(found - 1) + start_text.size();
  // 6, 7. Collect up to the end text (or the end of the file), block by block.
  for (;;) {
    const std::int32_t m =
        end_text.empty() ? 0
                         : runtime::InStr(static_cast<std::int32_t>(p + 1), block, end_text, mode);
    if (m > 0) {
      result.end_pos = static_cast<std::int32_t>(offset + m);
      append(std::string_view(block).substr(p, static_cast<std::size_t>(m - 1) - p));
      result.end_found = kTrue;
      break;
    }
    const bool at_end = offset + static_cast<std::int64_t>(block.size()) >= length;
    if (at_end) {
      append(std::string_view(block).substr(std::min(p, block.size())));
      break;
    }
    // Keep the last bytes that could begin the end text for the next block.
    const std::size_t keep = keep_for(end_text, block);
    const std::size_t upto = std::max(p, block.size() - keep);
    append(std::string_view(block).substr(p, upto - p));
    offset += static_cast<std::int64_t>(upto);
    block = read_block(offset);
    p = 0;
    if (time_up()) {
      result.timed_out = kTrue;
      break;
    }
  }
  // 8. Close the file.
  runtime::Close(fn);
  return kTrue;
}

VbBool DLG_ChooseFont(platform::Control& control, platform::CommonDialog& dialog) {
  // 1. Start from the control's font; cancelling raises an error.
  dialog.font = control.GetFont();
  dialog.cancel_error = true;
  // 2. The one-shot flags override, else the screen-fonts flag set.
  auto& s = FN_State();
  if (s.DLG_FlagsOverride != 0) {
    dialog.flags = s.DLG_FlagsOverride == -1 ? 0 : s.DLG_FlagsOverride;
    s.DLG_FlagsOverride = 0;
  } else {
    dialog.flags = 0x10001;
  }
  // 3. Show the dialog; a cancel answers False.
  try {
    dialog.SetAction(4);
  } catch (const runtime::VbError& e) {
    if (e.Number() == kErrDialogCancelled) return kFalse;
    throw;
  }
  // 4. Copy the chosen font's name, size, bold and italic to the control.
  if (dialog.font.name.empty()) return kFalse;
  platform::Font f = control.GetFont();
  f.name = dialog.font.name;
  f.size = dialog.font.size;
  f.bold = dialog.font.bold;
  f.italic = dialog.font.italic;
  control.SetFont(f);
  return kTrue;
}

VbBool DLG_ChooseFile(std::string& name_INOUT, platform::CommonDialog& dialog,
                      const std::string& filter, std::int32_t filter_index) {
  auto& s = FN_State();
  try {
    // 1, 2. Multi-select gets the larger name buffer; the one-shot flags
    // override, else the default flags.
    if (s.DLG_FlagsOverride & 0x200) dialog.max_file_size = 7200;
    if (s.DLG_FlagsOverride != 0) {
      dialog.flags = s.DLG_FlagsOverride == -1 ? 0 : s.DLG_FlagsOverride;
      s.DLG_FlagsOverride = 0;
    } else {
      dialog.flags = 4100;
    }
    // 3. Start from the trimmed name without a trailing "\\".
    dialog.cancel_error = true;
    // A start typed as a Linux path ("~/x", "/x/y") is taken in its drive form.
    std::string name = runtime::Trim(PAFN_FromTyped(name_INOUT));
    if (name.ends_with('\\')) name.pop_back();
    dialog.file_name = name;
    if (!filter.empty()) {
      dialog.filter = filter;
      dialog.filter_index = static_cast<std::int16_t>(filter_index);
    }
    // 4. Show the dialog and hand back the chosen name.
    dialog.SetAction(1);
    name_INOUT = dialog.file_name;
    return kTrue;
  } catch (const runtime::VbError& e) {
    // 5. A name the dialog refuses starts again with an empty name; a cancel answers False.
    if (e.Number() == kErrBadDialogFileName) {
      name_INOUT.clear();
      const VbBool r = DLG_ChooseFile(name_INOUT, dialog, "", 1);
      name_INOUT = dialog.file_name;
      return r;
    }
    if (e.Number() == kErrDialogCancelled) return kFalse;
    MB_Msg(std::to_string(e.Number()) + runtime::ErrorDescription(e.Number()), "0", "", "");
    return kFalse;
  }
}

}  // namespace velto
