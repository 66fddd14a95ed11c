// The set window's result intake on arbitrary lists: items of any text in
// any colour, any component list, any listed parents, any outcome and flags.
// Whatever the input, no item is lost or doubled: the five lists hold as many
// items as before, every blank element 0 stays blank, Blue items of other
// pages stay where they were (all of them when the outcome is unknown), and Red, Green and Purple never lose an item.
//
// Input: NUL-separated parts. Part 0: outcome selector, page, reason and
// flags (bytes). Part 1: items, one per line, the first character the
// colour digit. Part 2: the component list. Part 3: listed parents, one
// number per line.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "common/core/err.h"
#include "common/core/host_hooks.h"
#include "common/core/llist.h"
#include "common/files/pafn.h"
#include "fuzz/fuzz_files.h"
#include "pages/uau_table.h"
#include "platform/profile.h"
#include "testing/test_user.h"
#include "sets/window/blockssetfrm.h"
#include "sets/store/set_delete.h"
#include "sets/window/set_page_index.h"
#include "sets/state/set_state.h"

namespace {

constexpr std::int16_t kColours[] = {velto::kColBlue, velto::kColRed, velto::kColAmber, velto::kColGreen,
                                     velto::kColPurple};

void Setup() {
  static bool done = [] {
    const std::string root = velto::fuzz::MakeRoot("set-intake-fuzz");
    const std::string ini = "C:\\Hoardix.ini";
    velto::fuzz::WriteFile(root + "/drive_c/Hoardix.ini", "[Main]\r\nCntColorsBRAGY=1|2|3|4|5|6\r\n");
    velto::platform::ProfileClearCache();
    velto::PAFN_State().gPAFN_MainIni = ini;
    velto::UAU_Init();
    // Errors (8342 for an unknown outcome) are counted, never shown.
    velto::HostHooks().ErrorHandler = [](std::int32_t, velto::HookForm, std::string&, std::string&) {};
    return true;
  }();
  (void)done;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::vector<std::string> Items(velto::BlocksSetfrm& w, std::int16_t c) {
  const auto& all = w.ColourList(c)->Items();
  if (all.empty() || !all[0].empty()) std::abort();
  return std::vector<std::string>(all.begin() + 1, all.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Setup();
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string head = velto::fuzz::InputPart(input, 0);
  const auto byte = [&head](std::size_t i) { return i < head.size() ? static_cast<std::uint8_t>(head[i]) : 0; };
  const std::int32_t results[] = {-4, 1, 0, 7};
  const std::int32_t result = results[byte(0) % 4];
  const std::int32_t page = byte(1) == 255 ? -99 : byte(1) % 40 + (byte(2) & 1 ? 40000 : 0);
  const std::int32_t why = byte(3);
  const bool retry = byte(4) & 1, used_with_err = byte(4) & 2;
  velto::ERR_State().Err_ResumeNext = byte(4) & 4;

  auto w = velto::platform::NewForm<velto::BlocksSetfrm>();
  w->Load();
  for (const std::string& line : Lines(velto::fuzz::InputPart(input, 1))) {
    if (line.empty()) continue;
    w->pPutArr_Inx(-3, -1, line.substr(1), 0, static_cast<std::int16_t>((line[0] - '0') % 6));
  }
  velto::L_ListL users(0, 0);
  for (const std::string& line : Lines(velto::fuzz::InputPart(input, 3))) {
    velto::L_PutL(users, -1, static_cast<std::int32_t>(std::strtol(line.c_str(), nullptr, 10)));
  }

  std::vector<std::vector<std::string>> before;
  std::size_t total = 0;
  for (std::int16_t c : kColours) total += before.emplace_back(Items(*w, c)).size();
  w->pRecdOrFailedUAU(result, page, velto::fuzz::InputPart(input, 2), why, retry, used_with_err, users);

  std::size_t after = 0;
  for (std::int16_t c : kColours) after += Items(*w, c).size();
  if (after != total) std::abort();
  // Blue: the items of other pages, unchanged and in order.
  std::vector<std::string> others;
  for (const auto& item : before[0]) {
    if (velto::LST_ItemPageNo(item) != page) others.push_back(item);
  }
  const bool handled = result == -4 || result == 1 || used_with_err;
  if (handled && !retry && page != -99 && Items(*w, velto::kColBlue) != others) std::abort();
  if (!handled && Items(*w, velto::kColBlue) != before[0]) std::abort();
  if (Items(*w, velto::kColRed).size() < before[1].size()) std::abort();
  if (Items(*w, velto::kColGreen).size() < before[3].size()) std::abort();
  if (Items(*w, velto::kColPurple).size() != before[4].size()) std::abort();
  w->Unload();
  velto::platform::TestUser().Reset();
  return 0;
}
