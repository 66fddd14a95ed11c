#include "browse/chkky_state.h"

namespace velto {

ChkKyState& CHKKY_State() {
  static ChkKyState state;
  return state;
}

ChkKyHooks& CHKKY_Hooks() {
  static ChkKyHooks hooks;
  return hooks;
}

}  // namespace velto
