#!/usr/bin/env bash
# tests/iwyu_check.sh <scripts/iwyu> <c++ compiler>
# Runs the include check on a small repository of its own: one source uses
# one project header and includes another it does not use. The check must
# name the unused one (and only it), pass once it is gone, and look only at
# the files changed since the base commit.
set -euo pipefail
check="$1"
cxx="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p scripts lib build/test
cp "$check" scripts/iwyu
printf 'inline int Used() { return 1; }\n' >lib/used.h
printf 'inline int Idle() { return 2; }\n' >lib/idle.h
printf '#include "lib/used.h"\nint Other() { return Used(); }\n' >lib/other.cpp
write_main() {
  printf '%s\n' "$@" 'int Main() { return Used(); }' >lib/main.cpp
}
write_main '#include "lib/idle.h"' '#include "lib/used.h"'
python3 - "$work" "$cxx" <<'EOF'
import json, sys
root, cxx = sys.argv[1], sys.argv[2]
json.dump([{"directory": f"{root}/build/test", "file": f"{root}/lib/{f}",
            "command": f"{cxx} -std=c++20 -I{root} -c {root}/lib/{f} -o {f}.o"}
           for f in ("main.cpp", "other.cpp")], open(f"{root}/build/test/compile_commands.json", "w"))
EOF
git init -q . && git add lib scripts && git -c user.name=t -c user.email=t@t commit -qm base

fail() { echo "FAILED: $*"; echo "$out"; exit 1; }

# 1. The whole tree: the idle include is named, the used one is not.
if out="$(scripts/iwyu --all 2>&1)"; then fail "an unused include passed"; fi
grep -q 'lib/main.cpp: unused #include "lib/idle.h"' <<<"$out" || fail "the unused include is not named"
! grep -q 'used.h"' <<<"$out" || fail "a used include was named"

# 2. Compiled through a precompiled header, as the test programs are, the
#    idle include is still named.
#    (Made the way CMake makes it: GoogleTest as a system header, from an
#    empty source. Reading one, the checker crashes on an assertion with a
#    message, without a word.)
printf '#pragma clang system_header\n#include <gtest/gtest.h>\n' >build/test/pch.hxx
: >build/test/pch.hxx.cxx
"$cxx" -std=c++20 -Xclang -emit-pch -Xclang -include -Xclang build/test/pch.hxx -x c++-header \
  -o build/test/pch.hxx.pch -c build/test/pch.hxx.cxx
python3 - "$work" "$cxx" <<'EOF'
import json, sys
root, cxx = sys.argv[1], sys.argv[2]
pch = (f"-Winvalid-pch -Xclang -include-pch -Xclang {root}/build/test/pch.hxx.pch"
       f" -Xclang -include -Xclang {root}/build/test/pch.hxx")
json.dump([{"directory": f"{root}/build/test", "file": f"{root}/lib/{f}",
            "command": f"{cxx} -std=c++20 -I{root} {pch} -c {root}/lib/{f} -o {f}.o"}
           for f in ("main.cpp", "other.cpp")], open(f"{root}/build/test/compile_commands.json", "w"))
EOF
write_main '#include "lib/idle.h"' '#include "lib/used.h"' '#include <gtest/gtest.h>' 'TEST(Main, Used) { EXPECT_EQ(Used(), 1) << "a message"; }'
if out="$(scripts/iwyu --all 2>&1)"; then fail "an unused include passed through a precompiled header"; fi
grep -q 'lib/main.cpp: unused #include "lib/idle.h"' <<<"$out" || fail "the unused include is not named"
write_main '#include "lib/idle.h"' '#include "lib/used.h"'

# 3. A change that leaves main.cpp alone is not held up by it.
base="$(git rev-parse HEAD)"
printf '// touched\n' >>lib/other.cpp
out="$(scripts/iwyu "$base" 2>&1)" || fail "a file outside the change was judged"
grep -q 'checking 1 file' <<<"$out" || fail "the change was not limited to other.cpp"

# 4. Without the idle include the tree passes.
write_main '#include "lib/used.h"'
out="$(scripts/iwyu --all 2>&1)" || fail "a clean tree failed"
echo "ok"
