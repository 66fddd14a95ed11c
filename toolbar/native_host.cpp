/*
 * Turns the extension's byte stream into toolbar actions and the toolbar's answers into JSON. Feed
 * cuts the stream into events, and HandleMessage checks the text of one and acts on it. A button
 * press or menu choice is sent as a window message to the band's command window, while a context
 * entry goes straight to the form. Connect must come first, because the band has a form only until
 * Disconnect. Answers, among them those requested through the ToolbarBrowser overrides, leave
 * through send_ as bare JSON, which the callback has to frame.
 */
#include "toolbar/native_host.h"

#include <cstring>
#include <stdexcept>

#include "channel/ctx_record.h"
#include "platform/window.h"
#include "toolbar/buttons.h"
#include "toolbar/tb_log.h"

namespace velto {

using web::JsonValue;

// State, length bytes and partial body are members, so a call may end anywhere inside a frame and
// the next resumes there. Events are appended; clearing the vector is the caller's job.
void NativeFrameReader::Feed(std::string_view bytes, std::vector<Event>& events_OUT) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    switch (state_) {
      case State::kLength: {
        length_bytes_[length_have_++] = static_cast<unsigned char>(bytes[i++]);
        // This leaves the switch, not the loop, so the next byte is fetched while the length is
        // incomplete.
        if (length_have_ < 4) break;
        std::uint32_t length = 0;
        std::memcpy(&length, length_bytes_, 4);  // the machine's byte order
        length_have_ = 0;
        remaining_ = length;
        body_.clear();
        // Checked before any body byte is stored, so an oversized frame is never buffered. A
        // length of 65536 still passes; 65537 is skipped.
        if (length > kNativeMessageMax) {
          events_OUT.push_back({false, "message of " + std::to_string(length) + " bytes is too long"});
          state_ = State::kSkip;
        } else if (length == 0) {
          // An empty frame is complete already. Entering kBody would hold its event back until
          // another byte arrived.
          events_OUT.push_back({true, std::string()});
        } else {
          state_ = State::kBody;
        }
        break;
      }
      case State::kBody: {
        // Takes no more than this frame still needs. With 10 bytes remaining and 4 in hand it
        // takes 4 and waits for 6; with 12 in hand it takes 10, and the other 2 begin the next
        // length.
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, bytes.size() - i));
        body_.append(bytes.substr(i, take));
        i += take;
        remaining_ -= take;
        if (remaining_ == 0) {
          events_OUT.push_back({true, std::move(body_)});
          body_.clear();
          state_ = State::kLength;
        }
        break;
      }
      case State::kSkip: {
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, bytes.size() - i));
        i += take;
        remaining_ -= take;
        if (remaining_ == 0) state_ = State::kLength;
        break;
      }
    }
  }
}

// The length counts bytes, not characters, and excludes itself: a 7-byte text gives an 11-byte
// frame.
std::string NativeFrame(std::string_view json) {
  const auto length = static_cast<std::uint32_t>(json.size());
  std::string out(4, '\0');
  std::memcpy(out.data(), &length, 4);
  out.append(json);
  return out;
}

NativeHost::NativeHost(std::function<void(const std::string&)> send) : send_(std::move(send)) {}

// The band holds this object as its site, so it is taken down while url_ and send_ still exist.
// After Disconnect this repeats harmlessly.
NativeHost::~NativeHost() { band_.SetSite(nullptr); }

void NativeHost::Connect() {
  // SetSite comes first because replacing a standing toolbar clears the visible flag.
  band_.SetSite(this);
  band_.ShowDW(true);
}

void NativeHost::Disconnect() { band_.SetSite(nullptr); }

void NativeHost::Reply(const std::string& name, const std::string& text) {
  JsonValue v = JsonValue::MakeObject();
  v.Set(name, JsonValue::Str(text));
  send_(web::JsonWrite(v));
}

// Always returns false, so a handler can refuse and leave in one statement.
bool NativeHost::Refuse(const std::string& reason) {
  TB_Log("message refused: " + reason);
  Reply("error", reason);
  return false;
}

void NativeHost::SetStatusText(const std::string& text) { Reply("status", text); }

std::string NativeHost::LocationHref() {
  if (url_.empty()) throw std::runtime_error("the tab's address is not known");
  return url_;
}

bool NativeHost::Message(const std::string& text, bool) {
  // The extension shows the text; a question cannot wait for its answer over
  // this channel and counts as answered No.
  Reply("message", text);
  return false;
}

void NativeHost::ShowPopupMenu(const std::string& caption, const std::vector<ShownItem>& items) {
  JsonValue v = JsonValue::MakeObject();
  v.Set("menu", JsonValue::Str(caption));
  JsonValue list = JsonValue::MakeArray();
  for (const ShownItem& item : items) {
    JsonValue row = JsonValue::MakeObject();
    row.Set("id", JsonValue::Num(item.command_id));
    row.Set("caption", JsonValue::Str(item.caption));
    row.Set("checked", JsonValue::Boolean(item.checked));
    row.Set("separator", JsonValue::Boolean(item.separator));
    row.Set("depth", JsonValue::Num(item.depth));
    list.Push(std::move(row));
  }
  v.Set("items", std::move(list));
  send_(web::JsonWrite(v));
}

// True means the command was passed on, not that its action succeeded.
bool NativeHost::HandleMessage(std::string_view text) {
  JsonValue msg;
  std::string reason;
  if (text.size() > kNativeMessageMax) return Refuse("message too long");
  if (!web::JsonParse(text, msg, reason)) return Refuse("not JSON: " + reason);
  if (!msg.IsObject() || !msg.Get("cmd").IsString()) return Refuse("no command");
  if (msg.Has("url") && !msg.Get("url").IsString()) return Refuse("address is not text");
  // Stored before the command runs, so a LocationHref call made meanwhile sees this message's
  // address.
  url_ = msg.Get("url").AsString();
  const std::string& cmd = msg.Get("cmd").AsString();
  ToolbarFrm* form = band_.form();
  if (!form) return Refuse("the toolbar is not connected");
  std::int64_t id = 0;
  if (cmd == "button") {
    // Identifiers run from 1 to the table size. The check matters because FindButtonByCommand
    // answers row 0 for an unknown identifier, which would press the first button.
    if (!msg.Get("id").AsInt(id) || id < 1 || id > static_cast<std::int64_t>(TB_Buttons().buttons.size())) {
      return Refuse("unknown button");
    }
    // The press arrives as the toolbar's drop-down notification.
    NmToolbar nm{band_.command_window(), 0, kTbnDropDown, static_cast<std::int32_t>(id)};
    // nm lives on this stack frame, so the notification must be fully handled before SendMessage
    // returns.
    platform::SendMessage(band_.command_window(), WM_NOTIFY, 0, reinterpret_cast<platform::LParam>(&nm));
    return true;
  }
  if (cmd == "item") {
    const std::int64_t count = static_cast<std::int64_t>(TB_MenuItems().size());
    if (!msg.Get("id").AsInt(id) || id < kFirstItemCommandId || id >= kFirstItemCommandId + count) {
      return Refuse("unknown menu item");
    }
    // Item identifiers are consecutive, so the offset from the first is the table row. Separators
    // and submenus occupy rows too and are refused next.
    const TbItemKind kind = TB_MenuItems()[static_cast<std::size_t>(id - kFirstItemCommandId)].kind;
    if (kind == TbItemKind::kSeparator || kind == TbItemKind::kSubmenu) return Refuse("not a menu command");
    // The choice arrives as the form's WM_COMMAND.
    platform::SendMessage(band_.command_window(), WM_COMMAND, static_cast<platform::WParam>(id));
    return true;
  }
  if (cmd == "context") return HandleContext(msg);
  return Refuse("unknown command");
}

// Relies on HandleMessage having found a form, since band_.form() is used below without a check.
bool NativeHost::HandleContext(const JsonValue& msg) {
  struct Entry {
    std::string_view name;
    std::string_view caption;
    std::string_view code;  // empty for the record entries
    bool image, link, save_as;
  };
  static constexpr Entry kEntries[] = {
      {"save", "&V Save Page [F2]", "EK", false, false, false},
      {"saveAs", "V Save Pa&ge As ... [Ctrl+F2]", "EG", false, false, false},
      {"image", "&V Save Image", "", true, false, false},
      {"imageAs", "V Save Ima&ge As", "", true, false, true},
      {"link", "V Save &Link", "", false, true, false},
      {"linkAs", "V Save Link A&s", "", false, true, true},
      {"grab", "V Gra&b Links [F7]", "EZ", false, false, false},
  };
  const std::string& name = msg.Get("entry").AsString();
  const Entry* entry = nullptr;
  for (const Entry& e : kEntries) {
    if (e.name == name) entry = &e;
  }
  if (!entry) return Refuse("unknown context entry");
  // An absent field passes here; only one present with another type is refused.
  for (std::string_view field : {"src", "href", "pageUrl", "text", "title"}) {
    if (msg.Has(field) && !msg.Get(field).IsString()) return Refuse(std::string(field) + " is not text");
  }
  std::string command(entry->code);
  if (entry->image || entry->link) {
    CtxGrabRecord record;
    record.image = entry->image;
    record.save_as = entry->save_as;
    // For "imageAs" the target is "src" with save_as set and no link text; for "link" it is "href"
    // plus "text".
    record.target = msg.Get(entry->image ? "src" : "href").AsString();
    record.page_url = msg.Get("pageUrl").AsString();
    record.link_text = entry->link ? msg.Get("text").AsString() : std::string();
    record.title = msg.Get("title").AsString();
    if (record.target.empty()) return Refuse("context entry without an address");
    command = CTX_BuildRecord(record);
  }
  band_.form()->GTOOLBAR_DoVeltoMnu(command, entry->caption);
  return true;
}

}  // namespace velto
