// The system clipboard, text only. The program keeps the last text it put
// there, so a reader in this process (and a test) sees it whatever backend
// runs; a graphical backend installs a sink that hands the text to the
// desktop's clipboard as well.
//
// Contract:
// - SetClipboardText replaces the kept text and passes it to the sink, when
//   one is installed.
// - ClipboardText returns the kept text ("" before the first set).
// - SetClipboardSink(nullptr) removes the sink (the headless backend).
#pragma once

#include <functional>
#include <string>

namespace velto::platform {

void SetClipboardText(const std::string& text);
std::string ClipboardText();
void SetClipboardSink(std::function<void(const std::string&)> sink);

}  // namespace velto::platform
