#!/usr/bin/env bash
# The quick start does only what it says:
#   1. `make run` installs the packages of building and running, and builds
#      vesk and vesk-cli: what those two targets build holds no test;
#   2. `make clean` takes the window's desktop files out of the home
#      (vesk --forget-desktop) before it removes the build folders;
#   3. the packages of `make run` are a part of those of `make test`, and the
#      test, fuzzing and packaging tools come only with their targets.
#   quick_start_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=${1:?usage: quick_start_test.sh SOURCE_DIR BUILD_DIR}
build=${2:?usage: quick_start_test.sh SOURCE_DIR BUILD_DIR}
fail() { echo "quick-start: $*" >&2; exit 1; }

run=$(make -s -n -C "$source_dir" run BUILD="$build" JOBS=2)
echo "$run"
grep -qx "bash scripts/install-deps.sh run" <<<"$run" || fail "make run does not install the run group"
builds=$(grep -E '^cmake --build ' <<<"$run" || true)
[ "$builds" = "cmake --build $build -j 2 --target vesk vesk-cli -- --no-print-directory" ] ||
  fail "make run builds: $builds"

# Everything the two targets would build, from nothing (make -n -B prints
# each command and runs none): the programs' own folders, no test.
if [ -f "$build/Makefile" ]; then
  commands=$(cmake --build "$build" --target vesk vesk-cli -- -n -B 2>/dev/null)
  objects=$(grep -oE 'CMakeFiles/[^ /]+\.dir/[^ ]+\.o\b' <<<"$commands" | sort -u)
  [ -n "$objects" ] || fail "make -n -B of vesk and vesk-cli printed no object"
  grep -q 'vesk-cli.dir/' <<<"$objects" || fail "vesk-cli is not among what make run builds"
  tests=$(cmake --build "$build" --target vesk vesk-cli -- -n -B 2>/dev/null |
    grep -oE '(tests|bench|fuzz)/[^ ]*\.(cpp|c)\b' | sort -u || true)
  [ -z "$tests" ] || fail "make run would build: $tests"
  echo "vesk and vesk-cli build $(wc -l <<<"$objects") objects, none of a test"
fi

clean=$(make -s -n -C "$source_dir" clean BUILD="$build")
forget_line=$(grep -n -- '--forget-desktop' <<<"$clean" | cut -d: -f1 | head -n 1)
remove_line=$(grep -n '^rm -rf ' <<<"$clean" | cut -d: -f1 | head -n 1)
[ -n "$forget_line" ] && [ -n "$remove_line" ] && [ "$forget_line" -lt "$remove_line" ] ||
  fail "make clean does not run vesk --forget-desktop before rm: $clean"
grep -q "$build/shell/vesk --forget-desktop" <<<"$clean" || fail "make clean forgets with another vesk: $clean"
echo "make clean runs $build/shell/vesk --forget-desktop, then removes the build folders"

list() { bash "$source_dir/scripts/install-deps.sh" --list "$@" | sort; }
for tool in googletest libgtest-dev xvfb clang lintian appstream par2 mingw-w64; do
  ! grep -qx "$tool" <(list run) || fail "make run installs $tool"
done
[ -z "$(comm -23 <(list run) <(list test))" ] || fail "make test lacks: $(comm -23 <(list run) <(list test))"
grep -qx googletest <(list test) || fail "make test installs no googletest"
grep -qx clang <(list fuzz) || fail "make fuzz installs no clang"
grep -qx lintian <(list package) || fail "make package installs no lintian"
[ "$(list mingw-w64)" = mingw-w64 ] || fail "a package name is not taken as it is"
echo "make run installs $(list run | wc -l) packages, make test $(list test | wc -l)"
