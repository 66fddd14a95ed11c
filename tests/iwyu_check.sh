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

# 2. A change that leaves main.cpp alone is not held up by it.
base="$(git rev-parse HEAD)"
printf '// touched\n' >>lib/other.cpp
out="$(scripts/iwyu "$base" 2>&1)" || fail "a file outside the change was judged"
grep -q 'checking 1 file' <<<"$out" || fail "the change was not limited to other.cpp"

# 3. Without the idle include the tree passes.
write_main '#include "lib/used.h"'
out="$(scripts/iwyu --all 2>&1)" || fail "a clean tree failed"
echo "ok"
