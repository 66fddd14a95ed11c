// The fetcher's socket module: starting and stopping Windows Sockets, the
// hidden window that receives every socket notification of the process, the
// registry through which a notification finds its HTTP client, and the line
// splitter of the response parser.
#pragma once

#include <string>

namespace velto {

// Removes and returns the first line of `text_INOUT`. A line ends at the
// first CR LF or lone LF, whichever comes first; a CR without LF is no break.
// A text without LF is returned whole and becomes empty.
std::string WIG_TakeLine(std::string& text_INOUT);

}  // namespace velto
