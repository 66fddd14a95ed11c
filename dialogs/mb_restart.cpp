#include "dialogs/mb_restart.h"

#include "common/text/txt.h"
#include "dialogs/mb_wrappers.h"
#include "platform/forms/form.h"
#include "platform/loop.h"
#include "platform/process.h"
#include "runtime/variant.h"

namespace velto {

namespace {

constexpr std::int32_t kYesNoStyle = 4;

std::vector<std::string> SplitArgs(const std::string& args) {
  std::vector<std::string> out;
  std::string current;
  for (char c : args) {
    if (c == ' ') {
      if (!current.empty()) out.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

}  // namespace

MbLauncher& MB_RestartLauncher() {
  static MbLauncher launcher;
  return launcher;
}

void MB_AskRestart(const std::string& text, const std::string& product_word, std::int16_t& use_restart_exe,
                   std::string& args, std::shared_ptr<platform::Form>& form) {
  // 1.-3. Only Yes restarts.
  const std::string question = text + gCRCR() + "Do you wish to re-start " + product_word + " now.";
  std::string def_section, def_key, def_file, details, val_file, val_section;
  if (MB_Msg(question, runtime::Variant(kYesNoStyle), runtime::Variant(std::string()), "", def_section,
             def_key, def_file, details, val_file, val_section) != 1) {
    return;
  }

  // 4.-5. The program by its path without extension (the system finds its
  // file), or the restart helper with that path as its first argument; then
  // the caller's arguments, each its own argument.
  const platform::AppObject& app = platform::App();
  const std::string program = app.Path + "\\" + app.EXEName;
  std::string path = program;
  std::vector<std::string> argv;
  if (use_restart_exe != 0) {
    path = app.Path + "\\restart.exe";
    argv.push_back(program);
  }
  for (std::string& a : SplitArgs(args)) argv.push_back(std::move(a));

  // 6. Shown without being activated; a failed start ends nothing.
  if (MB_RestartLauncher()) {
    MB_RestartLauncher()(path, argv, platform::SW_SHOWNA);
  } else {
    platform::StartProcess(path, argv, platform::SW_SHOWNA);
  }

  // 7. The old copy ends.
  if (form && form->IsLoaded()) {
    platform::Unload(*form);
  } else {
    platform::EndProgram(0);
  }
}

}  // namespace velto
