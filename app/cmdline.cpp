/*
 * Sorts the raw command line into one kind by a chain of tests in which the first match wins. Text
 * that fits no form is no error: it keeps the defaults, a normal start with the instance test.
 */
#include "app/cmdline.h"

#include "common/text/chunk.h"
#include "common/text/txt.h"

namespace velto {

std::string CMD_StripLeadingQuote(std::string_view text) {
  if (text.empty() || text.front() != '"') return std::string(text);
  text.remove_prefix(1);
  const std::size_t quote = text.find('"');
  // Without a closing quote the whole rest is kept, so a lone quote gives an empty text.
  return std::string(quote == std::string_view::npos ? text : text.substr(0, quote));
}

VeltoCmdLine CMD_Classify(std::string_view received) {
  VeltoCmdLine c;
  // The debug token and "/NOSETS" are looked for in the text as received.
  c.debug = received.find(kCmdDebugToken) != std::string_view::npos;
  // A command job's completion is tested before the quote handling, on the
  // received text.
  if (TXT_StartsWith(received, kCmdDosDone, kFalse)) {
    c.kind = CmdKind::kDosDone;
    c.text = std::string(received);
    // The match ignores case but not length, so cutting by the token's size is exact:
    // "dodoscmd_done7" gives "7".
    c.arg = std::string(received.substr(kCmdDosDone.size()));
    c.needs_instance_test = false;
    return c;
  }
  c.text = CMD_StripLeadingQuote(received);
  c.no_sets = c.text.find(kCmdNoSets) != std::string::npos;
  // The whole text must match: "/RSTRT /NOSETS" sets no_sets but stays kNormal.
  if (c.text == kCmdRestart) {
    c.kind = CmdKind::kRestart;
    c.needs_instance_test = false;
  } else if (c.text == kCmdUninstall) {
    c.kind = CmdKind::kUninstall;
    c.needs_instance_test = false;
  } else if (c.text == kCmdSetupIE) {
    c.kind = CmdKind::kSetupIE;
    c.needs_instance_test = false;
  } else if (c.text.starts_with(kCmdFromIE)) {
    c.kind = CmdKind::kFromIE;
    // May be empty, when nothing follows the switch.
    c.arg = c.text.substr(kCmdFromIE.size());
    c.needs_instance_test = false;
  } else if (TXT_StartsWith(c.text, kCmdFirstInstall, kFalse)) {
    c.kind = CmdKind::kFirstInstall;
    c.arg = CHUNK_Get(2, c.text);
    c.needs_instance_test = false;
  }
  return c;
}

}  // namespace velto
