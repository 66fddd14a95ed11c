// The four fields the system reads from an HTTP reply header: content type,
// transfer encoding, location and content encoding.
//
// The header is lines separated by CR LF, each a name, ":" and a value; names
// are compared ignoring case, a later line of a name overrides an earlier
// one, unknown lines and lines without ":" are ignored. Every value is given
// without the blanks and tabs around it (the optional white space of HTTP), so
// "Transfer-Encoding: chunked" compares equal to "chunked" and a redirect
// address starts with its first character.
#pragma once

#include <string>
#include <string_view>

namespace velto {

// Fields that do not occur give "".
void HTTP_HdrFields(std::string_view header, std::string& content_type_OUT,
                    std::string& transfer_encoding_OUT, std::string& location_OUT,
                    std::string& content_encoding_OUT);

}  // namespace velto
