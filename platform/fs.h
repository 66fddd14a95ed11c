// File-system facts for the platform stand-ins. The Windows-path to native
// mapping itself lives in the runtime (its file statements need it); this
// header gives the platform layer the same names.
#pragma once

#include "runtime/paths.h"

namespace velto::platform::fs {
using runtime::Prefix;
using runtime::SetPrefix;
using runtime::SpeltNative;
using runtime::ToNative;
using runtime::ToWindows;
using runtime::VbErrorFromErrno;
}  // namespace velto::platform::fs
