// The restart prompt: asks whether Velto should start again now and, on Yes,
// starts a new copy of the program and ends this one.
//
// Contract:
// - The new copy is started by its path with an argument vector (the blanks
//   of `args` separate the arguments), in window state 8 (shown without being
//   activated), never through a shell; a program folder with blanks needs no
//   quoting.
// - With use_restart_exe the helper "restart.exe" of the program folder is
//   started instead, with the program's path without extension and then the
//   arguments.
// - A start that fails raises its error to the caller before anything ends.
// - After the start the given form is unloaded (which ends the program in
//   the usual way); when it is not loaded the program ends at once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velto {

namespace platform {
class Form;
}  // namespace platform

// Starts a program: (Windows path, arguments, window state); returns its id.
using MbLauncher =
    std::function<std::int32_t(const std::string& path, const std::vector<std::string>& args, int show)>;

// The launcher the prompt uses; empty: platform::StartProcess. Tests record
// the starts through it.
MbLauncher& MB_RestartLauncher();

void MB_AskRestart(const std::string& text, const std::string& product_word, std::int16_t& use_restart_exe,
                   std::string& args, std::shared_ptr<platform::Form>& form);

}  // namespace velto
