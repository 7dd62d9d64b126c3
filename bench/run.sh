#!/usr/bin/env bash
# Speed and memory of vesk-cli against split and cat, on one file of random bytes.
#
#   bench/run.sh BUILD_DIR        (make bench)
#
# Environment: BENCH_ROUNDS (default 5), BENCH_MIB (file size, default 1024),
# TMPDIR (where the temporary folder goes; it needs five times the file size).
# The rounds interleave vesk-cli and its peer so that both meet the same machine.
set -euo pipefail

build=${1:?usage: bench/run.sh BUILD_DIR}
cli=$(cd "$build" && pwd)/cli/vesk-cli
rounds=${BENCH_ROUNDS:-5}
mib=${BENCH_MIB:-1024}
zip=100431872
timer=/usr/bin/time

[ -x "$cli" ] || { echo "bench: $cli is not built" >&2; exit 1; }
[ -x "$timer" ] || { echo "bench: $timer is missing (Debian package time)" >&2; exit 1; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/vesk-bench.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/src"
echo "Making $mib MiB of random bytes in $tmp ..."
head -c $((mib * 1048576)) /dev/urandom >"$tmp/src/data.bin"

# measure NAME DIR COMMAND...: runs COMMAND in DIR, appends "seconds peak-KiB" to NAME.times.
measure() {
    local name=$1 dir=$2
    shift 2
    sync
    (cd "$dir" && "$timer" -f '%e %M' -o "$tmp/$name.last" "$@")
    tail -n 1 "$tmp/$name.last" >>"$tmp/$name.times"
}

for round in $(seq 1 "$rounds"); do
    echo "Round $round of $rounds"
    rm -rf "$tmp/split" "$tmp/pack" "$tmp/cat.out" "$tmp/unpacked"
    mkdir "$tmp/split" "$tmp/pack"
    if [ $((round % 2)) -eq 1 ]; then
        measure split "$tmp/split" split -b $zip ../src/data.bin p.
        measure pack "$tmp/pack" "$cli" pack ../src/data.bin --size zip --no-include -q
    else
        measure pack "$tmp/pack" "$cli" pack ../src/data.bin --size zip --no-include -q
        measure split "$tmp/split" split -b $zip ../src/data.bin p.
    fi
    pieces=("$tmp"/pack/data.[0-9][0-9][0-9])
    if [ $((round % 2)) -eq 1 ]; then
        measure cat "$tmp" sh -c 'cat "$@" >cat.out' sh "${pieces[@]}"
        measure unpack "$tmp" "$cli" unpack pack/data.vsk -o unpacked -q
    else
        measure unpack "$tmp" "$cli" unpack pack/data.vsk -o unpacked -q
        measure cat "$tmp" sh -c 'cat "$@" >cat.out' sh "${pieces[@]}"
    fi
    if [ "$round" -eq 1 ]; then
        cmp "$tmp/unpacked" "$tmp/src/data.bin"
        cmp "$tmp/cat.out" "$tmp/src/data.bin"
        splits=("$tmp"/split/p.*)
        [ ${#splits[@]} -eq ${#pieces[@]} ] || { echo "bench: piece counts differ" >&2; exit 1; }
        for i in "${!pieces[@]}"; do cmp "${pieces[$i]}" "${splits[$i]}"; done
    fi
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
seconds() { cut -d' ' -f1 "$tmp/$1.times" | median; }
peak() { cut -d' ' -f2 "$tmp/$1.times" | sort -n | tail -n 1; }

pack_s=$(seconds pack)
split_s=$(seconds split)
unpack_s=$(seconds unpack)
cat_s=$(seconds cat)
limit_kib=$((2 * 1024 + 8 * 1024)) # the default 2 MB buffer plus 8 MiB

echo
echo "vesk-cli against its peers, $mib MiB of random bytes, $rounds rounds, medians:"
awk -v ps="$pack_s" -v ss="$split_s" -v us="$unpack_s" -v cs="$cat_s" \
    -v pm="$(peak pack)" -v um="$(peak unpack)" -v lim="$limit_kib" 'BEGIN {
    printf "  %-8s %9s %9s %7s %7s %12s\n", "", "vesk s", "peer s", "ratio", "target", "peak KiB"
    printf "  %-8s %9.2f %9.2f %7.2f %7s %12d   (split -b 100431872)\n", "pack", ps, ss, ps / ss, "<=1.00", pm
    printf "  %-8s %9.2f %9.2f %7.2f %7s %12d   (cat of the pieces)\n", "unpack", us, cs, us / cs, "<=1.10", um
    printf "  peak resident memory target: <= %d KiB (buffer limit 2 MiB + 8 MiB)\n", lim
    printf "  pack %s, unpack %s, memory %s\n",
        (ps <= ss ? "meets its target" : "misses its target"),
        (us <= 1.1 * cs ? "meets its target" : "misses its target"),
        ((pm <= lim && um <= lim) ? "within its target" : "above its target")
}'
for name in pack split unpack cat; do
    printf '  %-7s rounds (s): %s\n' "$name" "$(cut -d' ' -f1 "$tmp/$name.times" | tr '\n' ' ')"
done
