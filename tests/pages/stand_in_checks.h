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
  using Check = std::function<bool(std::string& chain, const std::string& url, const std::string& kind,
                                   ShowFlags& opts, std::int32_t& page_OUT, std::string& comp_text,
                                   std::string& fragment_OUT, VbBool& is_local_OUT, VbBool& present_OUT,
                                   double request_time, std::int32_t parent, const std::string& cache_folder,
                                   const std::string& override_file, VbBool refresh, std::string& norm_url_OUT,
                                   std::string& page_file_OUT)>;
  using Colour = std::function<std::int16_t(bool is_local, bool present, const std::string& comp_text,
                                            std::string& item)>;

  explicit StandInChecks(Check check_fn = nullptr, Colour colour_fn = nullptr)
      : check(std::move(check_fn)), colour(std::move(colour_fn)), replaced_(REQ_InstallChecks(this)) {}
  ~StandInChecks() override { REQ_InstallChecks(replaced_); }
  StandInChecks(const StandInChecks&) = delete;
  StandInChecks& operator=(const StandInChecks&) = delete;

  bool CheckPage(std::string& chain, const std::string& url, const std::string& kind, ShowFlags& opts,
                 std::int32_t& page, std::string& comp_text, std::string& fragment, VbBool& is_local,
                 VbBool& present, double request_time, std::int32_t parent, const std::string& cache_folder,
                 const std::string& override_file, VbBool refresh, std::string& norm_url,
                 std::string& page_file) override {
    if (!check) {
      return PageEngineChecks::CheckPage(chain, url, kind, opts, page, comp_text, fragment, is_local, present,
                                         request_time, parent, cache_folder, override_file, refresh, norm_url,
                                         page_file);
    }
    return check(chain, url, kind, opts, page, comp_text, fragment, is_local, present, request_time, parent,
                 cache_folder, override_file, refresh, norm_url, page_file);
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
