// Short builders of DevTools JSON values for tests that script a browser's
// answers: an object from its members, a string, a number, a boolean.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "web/json.h"

namespace velto::testing {

inline web::JsonValue Obj(const std::vector<std::pair<std::string, web::JsonValue>>& members) {
  web::JsonValue o = web::JsonValue::MakeObject();
  for (const auto& [k, v] : members) o.Set(k, v);
  return o;
}
inline web::JsonValue S(const std::string& s) { return web::JsonValue::Str(s); }
inline web::JsonValue N(double d) { return web::JsonValue::Num(d); }
inline web::JsonValue B(bool b) { return web::JsonValue::Boolean(b); }

}  // namespace velto::testing
