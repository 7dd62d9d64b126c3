#!/usr/bin/env bash
# Runs the description-reader fuzzer for a bounded time.
# Usage: fuzz/run.sh BUILD_DIR SECONDS
# Exits non-zero when libFuzzer finds a crash, a leak, a timeout or runs out of memory.
set -euo pipefail

build_dir=${1:?usage: fuzz/run.sh BUILD_DIR SECONDS}
seconds=${2:-60}
fuzzer="$(cd "$build_dir" && pwd)/fuzz/fuzz_read_description"
if [ ! -x "$fuzzer" ]; then
    echo "fuzz/run.sh: $fuzzer is not built" >&2
    exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vesk-fuzz-run-XXXXXX")
trap 'rm -rf "$work"' EXIT
corpus="$work/corpus"
artifacts="$work/artifacts"
mkdir -p "$corpus" "$artifacts"

# Seeds: both forms as the program writes them, and a few damaged ones.
printf 'VESK\001\001\003\000\012\000report.doc' >"$corpus/binary"
printf 'VESK\007\001\000\001\004\000a\000bc' >"$corpus/binary-zero-in-name"
printf 'VESK\001\002\001\000\001\000x' >"$corpus/binary-too-new"
printf 'VESK\001\001\377\377\000\001' >"$corpus/binary-truncated"
printf 'TEXTVESK\r\nVer=1\r\nMinVer=1\r\nFiles=3\r\nreport.doc\r\n\r\n' >"$corpus/text"
printf 'TEXTVESK\nVer=1\nMinVer=2\nFiles=12\nname\n' >"$corpus/text-too-new"
printf 'TEXTVESK\rxVer=1\rxMinVer=0\rxFiles= 4294967296\rxn' >"$corpus/text-cr"
printf 'TEXTVESK\r\nVer=1\r\nMinVer=1\r\nFiles=65535\r\n' >"$corpus/text-many"
printf 'textvesk\r\n' >"$corpus/not-an-archive"

status=0
(cd "$work" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$artifacts/" -print_final_stats=1 "$corpus" >"$work/log" 2>&1) || status=$?

tail -n 25 "$work/log"
if [ "$status" -ne 0 ] || ls "$artifacts" | grep -q .; then
    kept="$build_dir/fuzz-artifacts"
    mkdir -p "$kept"
    cp "$artifacts"/* "$kept"/ 2>/dev/null || true
    echo "fuzz/run.sh: the fuzzer failed (status $status); inputs kept in $kept:" >&2
    for f in "$kept"/*; do
        [ -e "$f" ] && { echo "$f:" >&2; od -c "$f" | head -20 >&2; }
    done
    exit 1
fi
echo "fuzz/run.sh: no crash, leak or hang in $seconds s"
