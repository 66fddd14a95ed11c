// The user of the Save Page Options dialog in tests and benchmarks: every
// question is noted ("<dialog id> <proposed name>") and answered with the
// fields set here (a field left unset keeps what the dialog proposed), or
// cancelled. Installed for the life of the object.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sets/saving/sav_page.h"

namespace velto::testing {

class AnsweringSaveUi : public SaveUi {
 public:
  AnsweringSaveUi() : replaced_(SAV_InstallUi(this)) {}
  ~AnsweringSaveUi() override { SAV_InstallUi(replaced_); }
  AnsweringSaveUi(const AnsweringSaveUi&) = delete;
  AnsweringSaveUi& operator=(const AnsweringSaveUi&) = delete;

  bool OptionsDlg(bool, const std::string& dlg_id, SavOptions& opts) override {
    asked.push_back(dlg_id + " " + opts.name);
    if (cancel) return false;
    opts.dir = dir;
    if (name) opts.name = *name;
    if (complete) opts.complete = *complete;
    if (comment) opts.comment = *comment;
    opts.set_win = set_win;
    return true;
  }

  // The answer.
  std::string dir;
  std::optional<std::string> name, comment;
  std::optional<bool> complete;
  SetWin* set_win = nullptr;
  bool cancel = false;
  std::vector<std::string> asked;

 private:
  SaveUi* replaced_;
};

}  // namespace velto::testing
