#!/usr/bin/env bash
# Speed and memory of the recovery disks (PAR 2.0), in memory, at both disk
# sizes, against their floors and par2.
#
#   bench/recovery.sh BUILD_DIR        (make bench runs it after bench/run.sh)
#
# Environment:
#   BENCH_QUICK=1       a short trial: 128 MiB, 3 rounds, 4 cores, zip only
#   BENCH_ROUNDS        rounds (default 5, quick 3)
#   BENCH_MIB           size of the file in MiB (default 1024, quick 128)
#   BENCH_PLACE         the folder measured in, with about four times
#                       BENCH_MIB free (default /dev/shm: in memory)
#   BENCH_CORES         how many cores the runs are pinned to with taskset,
#                       one set of rounds per count (default "4 2", quick "4")
#   BENCH_SIZES         disk sizes (default "zip floppy", quick "zip")
#   BENCH_PAR2=0        leaves out par2 create (the slowest arm)
#
# Every round runs every arm once, the order rotated by one arm each round,
# each arm from the same state (the previous arm's output removed, then a
# sync), every run pinned to the same cores with taskset. The arms:
#   rpack     vesk-cli pack --recovery 1 (with its checksum file)
#   cpack     the same pack without recovery (with its checksum file)
#   md5       one MD5 pass of the file (openssl dgst -md5, the library
#             vesk-cli hashes with), of which a third is the floor's share
#   protect   vesk-cli protect --recovery 1 of the pack's pieces, on the cores
#   protect1  the same on the first of those cores alone
#   md5par    one MD5 pass shared out as the cores' count of openssl
#             processes over the pieces, against md5 on one core: what the
#             machine itself gives from more cores at the time (the other
#             work on it included)
#   par2      par2 create -s PIECE -c 1 -n 1 -t CORES of the same pieces
#   rebuild   the rebuild step alone after the join (build's rebuild_step):
#             the middle piece lost, rebuilt in its place in the output from
#             the recovery set and the pieces joined, read back
#   runpack   vesk-cli unpack --rebuild with that piece missing
#   cat       cat of the pieces into the output
#
# Goals (medians of the per-round ratios, 4 cores): rpack <= 1.2 x (cpack +
# md5 / 3); protect1 / protect >= 3; par2 / protect >= 5; rebuild <= 1.0 x
# cat. Peak resident memory of pack --recovery, protect and unpack --rebuild
# <= the --memory limit + 8 MiB.
set -euo pipefail
shopt -s inherit_errexit
export LC_ALL=C

die() {
    echo "bench: $*" >&2
    exit 1
}

build=${1:?usage: bench/recovery.sh BUILD_DIR}
[ -d "$build" ] || die "$build is not a build folder (run make first)"
cli=$(cd "$build" && pwd)/cli/vesk-cli
step=$(cd "$build" && pwd)/tests/engine/rebuild_step
quick=${BENCH_QUICK:-0}
if [ "$quick" = 1 ]; then
    rounds=${BENCH_ROUNDS:-3} mib=${BENCH_MIB:-128} cores_list=${BENCH_CORES:-4} sizes=${BENCH_SIZES:-zip}
else
    rounds=${BENCH_ROUNDS:-5} mib=${BENCH_MIB:-1024} cores_list=${BENCH_CORES:-4 2} sizes=${BENCH_SIZES:-zip floppy}
fi
place=${BENCH_PLACE:-/dev/shm}
with_par2=${BENCH_PAR2:-1}
read -r -a cores_list <<<"$cores_list"
read -r -a sizes <<<"$sizes"
timer=/usr/bin/time

[[ $rounds =~ ^[1-9][0-9]*$ ]] || die "BENCH_ROUNDS must be a positive whole number, not '$rounds'"
[[ $mib =~ ^[1-9][0-9]*$ ]] || die "BENCH_MIB must be a positive whole number, not '$mib'"
[ -x "$cli" ] || die "$cli is not built (run make first)"
if [ ! -x "$step" ]; then
    cmake --build "$build" --target rebuild_step >/dev/null || die "cannot build rebuild_step"
fi
[ -x "$timer" ] || die "$timer is missing (Debian package time)"
command -v openssl >/dev/null || die "openssl is missing (Debian package openssl)"
command -v taskset >/dev/null || die "taskset is missing (Debian package util-linux)"
if [ "$with_par2" = 1 ] && ! command -v par2 >/dev/null; then
    echo "par2 is not installed: its arm is left out"
    with_par2=0
fi
[ -d "$place" ] && [ -w "$place" ] || die "$place is not a writable folder"
need_kib=$(((4 * mib + 64) * 1024))
free_kib=$(df -Pk "$place" | awk 'NR == 2 { print $4 }')
[ "$free_kib" -ge "$need_kib" ] ||
    die "$place has $((free_kib / 1024)) MiB free, about $((need_kib / 1024)) MiB are needed"

# The cores a run is pinned to: the first N after core 0, which takes most
# interrupts, when there are enough.
online=$(nproc)
cpus_for() {
    local n=$1 first=1
    [ "$online" -gt "$n" ] || first=0
    [ "$online" -ge "$n" ] || die "BENCH_CORES asks for $n cores, this machine has $online"
    echo "$first-$((first + n - 1))"
}

tmp=$(mktemp -d "$place/vesk-bench-recovery.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
src=$tmp/src/data.bin out=$tmp/out scratch=$tmp/scratch pieces=$tmp/pieces lost=$tmp/lost
mkdir "$tmp/src"
cpus='' one='' ncores=0 size_opts=() piece_paths=() piece_names=() slice=0 lost_name=''

sync_written() { sync "$scratch" "$scratch"/* "$tmp/src"; }
arm_rpack() {
    taskset -c "$cpus" "$cli" pack "$src" -o "$scratch/data.vsk" "${size_opts[@]}" --recovery 1 -q
    sync_written
}
arm_cpack() {
    taskset -c "$cpus" "$cli" pack "$src" -o "$scratch/data.vsk" "${size_opts[@]}" -q
    sync_written
}
arm_md5() { taskset -c "$cpus" openssl dgst -md5 "$src" >/dev/null; }
arm_md5one() { taskset -c "$one" openssl dgst -md5 "${piece_paths[@]}" >/dev/null; }
arm_md5par() {
    local k
    for k in $(seq 0 $((ncores - 1))); do
        taskset -c "$cpus" openssl dgst -md5 $(printf '%s\n' "${piece_paths[@]}" | awk -v n="$ncores" -v k="$k" 'NR % n == k') >/dev/null &
    done
    wait
}
arm_protect() {
    taskset -c "$cpus" "$cli" protect "$pieces/data.vsk" --recovery 1 -o "$scratch" -q
    sync_written
}
arm_protect1() {
    taskset -c "$one" "$cli" protect "$pieces/data.vsk" --recovery 1 -o "$scratch" -q
    sync_written
}
arm_par2() {
    (cd "$pieces" && taskset -c "$cpus" par2 create -q -q -s"$slice" -c1 -n1 -t"$ncores" \
        -B"$pieces" "$scratch/data.vsk.par2" "${piece_names[@]}")
    sync_written
}
arm_rebuild() {
    local t
    t=$(taskset -c "$cpus" "$step" "$pieces" data.vsk "$lost_name" "$out" "${piece_names[@]}")
    # Its own figure: the step alone, not the join before it.
    echo "$t" | awk '{ printf "%d\n", $1 * 1e6 }' >>"$T/rebuild"
    sync "$out"
}
arm_runpack() {
    taskset -c "$cpus" "$cli" unpack "$lost/data.vsk" -o "$out" --rebuild --no-prompt -q
    sync "$out"
}
arm_cat() {
    taskset -c "$cpus" cat "${piece_paths[@]}" >"$out"
    sync "$out"
}

fresh() {
    rm -rf "$scratch" "$out" "$tmp"/src/*.par2
    mkdir "$scratch"
    sync
}

run_arm() {
    local name=$1 t0 t1
    fresh
    t0=${EPOCHREALTIME/./}
    "arm_$name"
    t1=${EPOCHREALTIME/./}
    [ "$name" = rebuild ] || echo $((t1 - t0)) >>"$T/$name"
}

run_rounds() {
    local arms=("$@") n=$# round i
    printf 'round'
    for round in $(seq 1 "$rounds"); do
        printf ' %d' "$round"
        for i in $(seq 0 $((n - 1))); do
            run_arm "${arms[$(((i + round - 1) % n))]}"
        done
    done
    echo
    rm -rf "$scratch" "$out"
}

. "$(dirname "$0")/stats.sh"

summaries=()
# row LABEL A B AGAINST [GOAL-OP GOAL]: the ratio a / b; GOAL-OP is <= or >=.
row() {
    local v verdict=""
    read -r -a v <<<"$(stats "$T/$2" "$T/$3")"
    if [ -n "${5:-}" ]; then
        verdict=$(awk -v q="${v[2]}" -v op="$5" -v g="$6" 'BEGIN {
            ok = (op == "<=") ? q <= g : q >= g; printf "goal %s %s: %s", op, g, (ok ? "met" : "not met") }')
    fi
    printf '%-30s %8.3f %8.3f   %-24s %-30s %s\n' "$1" "${v[0]}" "${v[1]}" \
        "$(printf '%.3f (%.3f..%.3f)' "${v[2]}" "${v[3]}" "${v[4]}")" "$4" "$verdict"
    summaries+=("$(printf '%s: %s %.3f x %s (%.3f..%.3f)%s' "$heading" "$1" "${v[2]}" "$4" "${v[3]}" "${v[4]}" "${verdict:+, $verdict}")")
}
header() {
    printf '%-30s %8s %8s   %-24s %-30s %s\n' "" "a s" "b s" "a / b median (min..max)" "b" "goal"
}

peak_kib() {
    "$timer" -v -o "$tmp/time.txt" "$@"
    awk -F': *' '/Maximum resident set size/ { print $2 }' "$tmp/time.txt"
}

# prepare SIZE-NAME PACK-OPTIONS...: the pieces without recovery, their
# recovery set beside them, and the folder with the middle piece lost.
prepare() {
    size_opts=("${@:2}")
    rm -rf "$pieces" "$lost" && mkdir "$pieces" "$lost"
    "$cli" pack "$src" -o "$pieces/data.vsk" "${size_opts[@]}" -q
    mapfile -t piece_names < <("$cli" list "$pieces/data.vsk" -q 2>/dev/null | tail -n +2)
    piece_paths=()
    local f largest=0 n
    for f in "${piece_names[@]}"; do
        piece_paths+=("$pieces/$f")
        n=$(stat -c %s "$pieces/$f")
        [ "$n" -le "$largest" ] || largest=$n
    done
    slice=$(((largest + 3) / 4 * 4))
    "$cli" protect "$pieces/data.vsk" --recovery 1 -q
    lost_name=${piece_names[$((${#piece_names[@]} / 2))]}
    for f in "$pieces"/*; do
        [ "${f##*/}" = "$lost_name" ] || ln "$f" "$lost/"
    done
    "$step" "$pieces" data.vsk "$lost_name" "$out" "${piece_names[@]}" >/dev/null
    cmp "$out" "$src" || die "$1: rebuild_step did not give back the source"
    rm -f "$out"
    "$cli" unpack "$lost/data.vsk" -o "$out" --rebuild --no-prompt -q
    cmp "$out" "$src" || die "$1: unpack --rebuild did not give back the source"
    rm -f "$out"
    echo "${#piece_names[@]} pieces, slice $slice bytes, $lost_name lost: rebuild_step and unpack --rebuild give back the source"
}

memory() {
    local m=2 rp pp up line
    fresh
    rp=$(peak_kib "$cli" pack "$src" -o "$scratch/data.vsk" "${size_opts[@]}" --recovery 1 --memory $m -q)
    fresh
    pp=$(peak_kib "$cli" protect "$pieces/data.vsk" --recovery 1 -o "$scratch" --memory $m -q)
    fresh
    up=$(peak_kib "$cli" unpack "$lost/data.vsk" -o "$out" --rebuild --no-prompt --memory $m -q)
    fresh
    line=$(awk -v a="$rp" -v b="$pp" -v c="$up" -v g="$(((m + 8) * 1024))" -v m="$m" 'BEGIN {
        k = a; if (b > k) k = b; if (c > k) k = c
        printf "peak RSS at --memory %d: pack --recovery 1 %.1f, protect %.1f, unpack --rebuild %.1f MiB (goal <= %d MiB: %s)",
            m, a / 1024, b / 1024, c / 1024, g / 1024, (k <= g ? "met" : "not met") }')
    echo "$line"
    summaries+=("$heading: $line")
}

echo "Making $mib MiB of random bytes in $tmp ..."
head -c $((mib * 1048576)) /dev/urandom >"$src"
for size in "${sizes[@]}"; do
    case $size in
    zip) prepare zip --size zip ;;
    floppy) prepare floppy --size floppy ;;
    *) die "BENCH_SIZES takes zip and floppy, not '$size'" ;;
    esac
    for ncores in "${cores_list[@]}"; do
        cpus=$(cpus_for "$ncores")
        one=${cpus%%-*}
        heading="$size, $ncores cores"
        T=$tmp/times-$size-$ncores
        rm -rf "$T" && mkdir "$T"
        arms=(rpack cpack md5 protect protect1 md5one md5par rebuild runpack cat)
        [ "$with_par2" = 0 ] || arms+=(par2)
        echo
        echo "== $heading: ${#piece_names[@]} pieces, $mib MiB, $rounds rounds, cores $cpus =="
        run_rounds "${arms[@]}"
        # The floor of a pack with recovery: the pack without it and a third of an MD5 pass.
        paste -d' ' "$T/cpack" "$T/md5" | awk '{ printf "%d\n", $1 + $2 / 3 }' >"$T/floor"
        g() { [ "$ncores" -eq 4 ] && echo "$1 $2" || true; }
        header
        # shellcheck disable=SC2046 # the goal is two words or none
        row "pack --recovery 1" rpack floor "pack + MD5 pass / 3" $(g "<=" 1.2)
        row "pack --recovery 1" rpack cpack "pack without recovery"
        # shellcheck disable=SC2046
        row "protect, 1 core / $ncores" protect1 protect "(scaling)" $(g ">=" 3)
        row "MD5 on 1 core / $ncores" md5one md5par "(the machine's own scaling)"
        if [ "$with_par2" = 1 ]; then
            # shellcheck disable=SC2046
            row "par2 create / protect" par2 protect "(times faster than par2)" $(g ">=" 5)
        fi
        # shellcheck disable=SC2046
        row "rebuild step" rebuild cat "cat of the archive" $([ "$size" = zip ] && g "<=" 1.0)
        row "unpack --rebuild" runpack cat "cat of the archive"
        for a in "${arms[@]}"; do
            printf '  %-10s rounds (s):%s\n' "$a" "$(awk '{ printf " %.3f", $1 / 1e6 }' "$T/$a")"
        done
    done
    heading="$size"
    memory
done

echo
echo "Summary ($mib MiB in $place, $rounds rounds, medians of the per-round ratios with their smallest and largest):"
printf '  %s\n' "${summaries[@]}"
