// Stand-ins for the page check and the colour choice that build a set
// window's lists (pages/req_add.h): each is a function given here; one left
// empty is the page engine's own. Installed for the life of the object; the
// checks it replaced come back afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "pages/req_add.h"

namespace velto::testing {

class StandInChecks : public PageEngineChecks {
 public:
  using Check = std::function<bool(std::string& chain, const PageCheckRequest& req, std::string& comp_text,
                                   PageCheckResult& result)>;
  using Colour = std::function<std::int16_t(bool is_local, bool present, const std::string& comp_text,
                                            std::string& item)>;

  explicit StandInChecks(Check check_fn = nullptr, Colour colour_fn = nullptr)
      : check(std::move(check_fn)), colour(std::move(colour_fn)), replaced_(REQ_InstallChecks(this)) {}
  ~StandInChecks() override { REQ_InstallChecks(replaced_); }
  StandInChecks(const StandInChecks&) = delete;
  StandInChecks& operator=(const StandInChecks&) = delete;

  bool CheckPage(std::string& chain, const PageCheckRequest& req, std::string& comp_text,
                 PageCheckResult& result) override {
    return check ? check(chain, req, comp_text, result) : PageEngineChecks::CheckPage(chain, req, comp_text, result);
  }
  std::int16_t ChooseColour(bool is_local, bool present, const std::string& comp_text, std::string& item) override {
    return colour ? colour(is_local, present, comp_text, item)
                  : PageEngineChecks::ChooseColour(is_local, present, comp_text, item);
  }
  // Both back to the page engine's own.
  void UseEngine() {
    check = nullptr;
    colour = nullptr;
  }

  Check check;
  Colour colour;

 private:
  ReqAddChecks* replaced_;
};

}  // namespace velto::testing
