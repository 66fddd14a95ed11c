// The browser's status line in tests: every text posted through
// KREQ_PostStatusNow is added to a list the test reads. Installed for the
// life of the object; the status line it replaced comes back afterwards.
#pragma once

#include <string>
#include <vector>

#include "keys/kreq_client.h"

namespace velto::testing {

class StatusLineRecorder : public StatusLine {
 public:
  explicit StatusLineRecorder(std::vector<std::string>& into) : into_(into), replaced_(KREQ_InstallStatusLine(this)) {}
  ~StatusLineRecorder() override { KREQ_InstallStatusLine(replaced_); }
  StatusLineRecorder(const StatusLineRecorder&) = delete;
  StatusLineRecorder& operator=(const StatusLineRecorder&) = delete;

  void Post(const std::string& text) override { into_.push_back(text); }

 private:
  std::vector<std::string>& into_;
  StatusLine* replaced_;
};

}  // namespace velto::testing
