#include "common/core/page_check.h"

#include "common/core/host_hooks.h"

namespace velto {

bool PG_CheckPage(std::string& seen, const PageCheckRequest& req, std::string& mark_list,
                  PageCheckResult& result) {
  // The host operation may set the seventh show flag; the request's stay
  // as they are.
  ShowFlags flags = req.opts;
  return PG_CheckPage(seen, req.url, req.kind, flags, result.page, mark_list, result.fragment,
                      result.is_local, result.present, req.request_time, req.parent, req.cache_folder,
                      req.override_file, req.refresh ? kTrue : kFalse, result.norm_url, result.page_file);
}

}  // namespace velto
