// Velto's command line: the whole text after the program name, read as one
// text (not split into arguments).
//
// Before it is classified one leading double quote is handled: the quote is
// dropped and the text is cut before the next double quote. Forms:
//
//   "DoDosCmd_Done" + job number   prefix, any case    a command job finished
//   "/RSTRT"                       exact               restart: no instance test
//   "/UNINST"                      exact               uninstall options, then end
//   "/SetupIEcontext"              exact               browser add-in setup, then end
//   "/FromIEContext/" + command    prefix, exact case  a context-menu command
//   "/1INST" ["|" path]            prefix, any case    post-installation set-up, then end
//   anything else, or nothing                          a normal start
//
// and, anywhere in the text, "/NOSETS" (start with a new empty set) and
// "|k7qm|" (exact case: debug mode).
#pragma once

#include <string>
#include <string_view>

namespace velto {

inline constexpr std::string_view kCmdDosDone = "DoDosCmd_Done";
inline constexpr std::string_view kCmdRestart = "/RSTRT";
inline constexpr std::string_view kCmdUninstall = "/UNINST";
inline constexpr std::string_view kCmdSetupIE = "/SetupIEcontext";
inline constexpr std::string_view kCmdFromIE = "/FromIEContext/";
inline constexpr std::string_view kCmdFirstInstall = "/1INST";
inline constexpr std::string_view kCmdNoSets = "/NOSETS";
inline constexpr std::string_view kCmdDebugToken = "|k7qm|";

enum class CmdKind {
  kNormal,
  kDosDone,
  kRestart,
  kUninstall,
  kSetupIE,
  kFromIE,
  kFirstInstall,
};

struct VeltoCmdLine {
  CmdKind kind = CmdKind::kNormal;
  // The text after the quote handling.
  std::string text;
  // kDosDone: the received text after the first "DoDosCmd_Done" (before the
  // quote handling). kFromIE: the command. kFirstInstall: chunk 2 ("|").
  std::string arg;
  bool no_sets = false;
  bool debug = false;
  // Whether the single-instance rule applies.
  bool needs_instance_test = true;
};

// The quote handling alone.
std::string CMD_StripLeadingQuote(std::string_view text);
// Classifies a received command line.
VeltoCmdLine CMD_Classify(std::string_view received);

}  // namespace velto
