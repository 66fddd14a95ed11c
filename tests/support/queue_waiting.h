// How many entries of one channel of a queue file are still waiting, read
// the way any other program reads the file (through the INI cache, which
// sees every change another program made), for tests that wait until a
// queue has been worked off.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "channel/queue.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"

namespace velto::testing {

// The entries numbered below the channel's next number that are still in
// the file (or in their side file).
inline std::size_t QueueEntriesWaiting(const std::string& queue, std::int32_t ch) {
  std::string maxno, section;
  const std::int32_t next = Q_NextNo(queue, ch, maxno, section);
  std::size_t count = 0;
  for (std::int32_t n = 1; n < next; ++n) {
    const std::string v =
        INI_GetV(section, std::to_string(n), Q_SideFileName(n, ch, queue, kQSideFileSize), INI_MissingMode::kMarker);
    if (!v.starts_with(INI_NotFound)) ++count;
  }
  return count;
}

// The entries of the channel at or after its reader's restart point
// ([Main] NextNoToStart) that are still in the file: those not finished yet.
// An entry that was finished but whose erase failed (a full disk) lies
// before that point and is not counted.
inline std::size_t QueueEntriesUnfinished(const std::string& queue, std::int32_t ch) {
  const auto restart = static_cast<std::int32_t>(
      TXT_Val(CHUNK_Get(ch, INI_GetV("Main", "NextNoToStart", queue, INI_MissingMode::kEmpty))));
  std::string maxno, section;
  const std::int32_t next = Q_NextNo(queue, ch, maxno, section);
  std::size_t count = 0;
  for (std::int32_t n = restart > 1 ? restart : 1; n < next; ++n) {
    const std::string v =
        INI_GetV(section, std::to_string(n), Q_SideFileName(n, ch, queue, kQSideFileSize), INI_MissingMode::kMarker);
    if (!v.starts_with(INI_NotFound)) ++count;
  }
  return count;
}

}  // namespace velto::testing
