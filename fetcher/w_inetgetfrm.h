// The slot window of the page fetcher: one per fetch slot, holding that
// slot's HTTP client and passing the client's events on to the fetcher's slot
// routines. While the slot follows a redirect, the end events the client
// raises for the connection it drops do not reach the slot as an end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "fetcher/http_client.h"
#include "platform/loop.h"

namespace velto {

// The fetcher program's slot routines the window calls.
struct WGS_SlotRoutines {
  // (slot, event kind, value, failure code)
  std::function<void(std::int16_t slot, std::int32_t kind, std::int64_t value, std::int32_t why)> WGS_SlotEvent;
  std::function<void(std::int32_t err)> WGS_RunTimeErr;
  // (slot, new URL in-out)
  std::function<void(std::int16_t slot, std::string& url)> WGS_Redirect;
};
WGS_SlotRoutines& WGS_Routines();

class w_inetgetFrm : public WInetGetEvents {
 public:
  // Loading the window creates its client and attaches itself as listener.
  explicit w_inetgetFrm(std::int16_t slot_no, platform::Hwnd result_form = 0);

  std::int16_t dSlotNo = 0;
  platform::Hwnd dResultForm = 0;
  bool dRedirecting = false;
  w_inetget fInetGet_Slot;

  void WBytesRecd(std::int64_t lByteCount, std::int32_t ID) override;
  void WComplete(std::int32_t ID) override;
  void WErr(std::int32_t Err_IN) override;
  void WFailed(std::int32_t Why, std::int32_t ID) override;
  void WObjectMoved(std::string& NewURL_INOUT, std::int32_t ID, std::string_view bBytes,
                    std::int64_t lBytes) override;
  void WReqSent(std::int32_t ID) override;
};

}  // namespace velto
