/*
 * Keeps the last text set in a function-local static, so it exists from first use, and stores it
 * before calling the sink, which may therefore read it back.
 */
#include "platform/clipboard.h"

#include <utility>

namespace velto::platform {

namespace {

struct ClipboardState {
  std::string text;
  std::function<void(const std::string&)> sink;
};

ClipboardState& State() {
  static ClipboardState s;
  return s;
}

}  // namespace

void SetClipboardText(const std::string& text) {
  State().text = text;
  if (State().sink) State().sink(text);
}

std::string ClipboardText() { return State().text; }

void SetClipboardSink(std::function<void(const std::string&)> sink) { State().sink = std::move(sink); }

}  // namespace velto::platform
