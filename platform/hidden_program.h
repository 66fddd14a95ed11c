// The start of a hidden program (the page fetcher, the background localiser):
// it has no display, so a message box that a shared routine would show goes
// to standard error, after the program's name, and answers its default
// button; a modal form runs the loop until it closes; a pop-up menu, a file
// or a font dialog chooses nothing. Nothing modal ever waits for a user.
#pragma once

#include <functional>
#include <string_view>

namespace velto::platform {

// Sets the program up (InitApp with its command line, the title "Velto",
// the hidden backend above naming `program`) and runs `start` and then the
// loop as RunProgram does; returns the program's exit code.
int RunHiddenProgram(int argc, char** argv, std::string_view program, const std::function<void()>& start);

}  // namespace velto::platform
