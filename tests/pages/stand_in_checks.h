// Stand-ins for the page check and the colour choice that build a set
// window's lists (pages/req_add.h): each is a function given here; one left
// empty is the page engine's own. The check stands behind the host's page
// check (PG_CheckPage), the colour choice is the installed ReqAddChecks; both
// for the life of the object, and what they replaced comes back afterwards.
// A fixture that sets the host hooks anew after the object was made puts the
// check back with Install().
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "common/core/host_hooks.h"
#include "common/core/page_check.h"
#include "pages/pg_check.h"
#include "pages/req_add.h"

namespace velto::testing {

class StandInChecks : public PageEngineChecks {
 public:
  // False: the page was not checked (the list building skips the link).
  using Check = std::function<bool(std::string& chain, const PageCheckRequest& req, std::string& comp_text,
                                   PageCheckResult& result)>;
  using Colour = std::function<std::int16_t(bool is_local, bool present, const std::string& comp_text,
                                            std::string& item)>;

  explicit StandInChecks(Check check_fn = nullptr, Colour colour_fn = nullptr)
      : check(std::move(check_fn)),
        colour(std::move(colour_fn)),
        replaced_(REQ_InstallChecks(this)),
        replaced_check_(HostHooks().PG_CheckPage) {
    Install();
  }
  ~StandInChecks() override {
    REQ_InstallChecks(replaced_);
    HostHooks().PG_CheckPage = replaced_check_;
  }
  StandInChecks(const StandInChecks&) = delete;
  StandInChecks& operator=(const StandInChecks&) = delete;

  // Puts the check behind the host's page check.
  void Install() {
    HostHooks().PG_CheckPage = [this](std::string& chain, const PageCheckRequest& req, std::string& comp_text,
                                      PageCheckResult& result) {
      if (!check) {
        PG_Check(chain, req, comp_text, result);
      } else if (!check(chain, req, comp_text, result)) {
        result.page = 0;
      }
    };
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
  std::function<void(std::string&, const PageCheckRequest&, std::string&, PageCheckResult&)> replaced_check_;
};

}  // namespace velto::testing
