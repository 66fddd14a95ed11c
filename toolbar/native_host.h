// The native messaging side of the toolbar: the browser extension that shows
// the buttons, menus and context-menu entries talks to velto-ietoolbar over
// its standard input and output, one message per frame (a 4-byte length in
// the machine's byte order, then that many bytes of UTF-8 JSON).
//
// Messages from the extension (one JSON object each; "url" is the address of
// the tab the toolbar sits in, optional everywhere):
//   {"cmd":"button","id":<1..6>}             a press of a toolbar button
//   {"cmd":"item","id":<command id>}         a chosen menu item
//   {"cmd":"context","entry":<entry>, ...}   a context-menu entry: "save",
//       "saveAs", "grab" (the page), "image"/"imageAs" with "src", or
//       "link"/"linkAs" with "href" and "text"; "pageUrl" and "title" give the
//       page's address and title
// Replies to the extension:
//   {"status":<text>}   the toolbar's status line
//   {"menu":<caption>,"items":[{"id","caption","checked","separator","depth"}]}
//   {"message":<text>}  a message to show
//   {"error":<reason>}  the message was refused
// A frame that is too long, text that is not one JSON object, and a command
// or entry the toolbar does not have are refused and logged; nothing else
// happens for them. The connection's life is the band's: its start is the
// band's site, its end takes the band down.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "toolbar/band.h"
#include "web/json.h"

namespace velto {

// The longest message taken from the extension (the browser's own limit the
// other way is 1 MB; the toolbar's messages are small).
inline constexpr std::size_t kNativeMessageMax = 64 * 1024;

// Splits the byte stream into messages; input may arrive split at any byte. A
// frame longer than the limit is reported once and its body skipped, so the
// stream stays in step.
class NativeFrameReader {
 public:
  struct Event {
    bool ok;
    std::string text;  // the message, or the reason it was refused
  };
  void Feed(std::string_view bytes, std::vector<Event>& events_OUT);

 private:
  enum class State { kLength, kBody, kSkip };
  State state_ = State::kLength;
  unsigned char length_bytes_[4] = {0, 0, 0, 0};
  int length_have_ = 0;
  std::uint64_t remaining_ = 0;
  std::string body_;
};

// Writes one frame.
std::string NativeFrame(std::string_view json);

class NativeHost : public ToolbarBrowser {
 public:
  // `send` writes a reply frame's JSON text.
  explicit NativeHost(std::function<void(const std::string&)> send);
  ~NativeHost() override;

  // The connection opened: the band builds its toolbar.
  void Connect();
  // One message's text; false (logged, an error reply sent) when refused.
  bool HandleMessage(std::string_view text);
  // The connection closed: the band takes its toolbar down.
  void Disconnect();
  CToolBar& band() { return band_; }

  void SetStatusText(const std::string& text) override;
  std::string LocationHref() override;
  bool Message(const std::string& text, bool yes_no) override;
  void ShowPopupMenu(const std::string& caption, const std::vector<ShownItem>& items) override;

 private:
  bool Refuse(const std::string& reason);
  bool HandleContext(const web::JsonValue& msg);
  void Reply(const std::string& name, const std::string& text);

  std::function<void(const std::string&)> send_;
  CToolBar band_;
  std::string url_;
};

}  // namespace velto
