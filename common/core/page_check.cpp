/*
 * Forwards a page check to the function set in the host hooks, after copying the request's show
 * flags into the result.
 */
#include "common/core/page_check.h"

#include "common/core/host_hooks.h"

namespace velto {

bool PG_CheckPage(std::string& seen, const PageCheckRequest& req, std::string& mark_list,
                  PageCheckResult& result) {
  auto& check = HostHooks().PG_CheckPage;
  if (!check) return false;
  result.opts = req.opts;
  check(seen, req, mark_list, result);
  return true;
}

}  // namespace velto
