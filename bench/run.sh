#!/usr/bin/env bash
# Speed and memory of vesk-cli against split, cat and one SHA-256 pass, timed as
# a user waits: until the bytes written are on the device.
#
#   bench/run.sh BUILD_DIR        (make bench)
#
# Environment:
#   BENCH_QUICK=1       a short trial: 128 MiB, 3 rounds, 4 cores only, no
#                       small pieces (about a minute)
#   BENCH_ROUNDS        rounds (default 7, quick 3)
#   BENCH_MIB           size of the file in MiB (default 1024, quick 128)
#   BENCH_PLACES        folders to measure in, each with about three times
#                       BENCH_MIB free (default "/dev/shm /var/tmp": in memory
#                       on tmpfs and on the disk)
#   BENCH_CORES         how many cores each run is pinned to with taskset, one
#                       set of rounds per count (default "4 2", quick "4"); 2
#                       cores are measured in memory only
#   BENCH_SMALL=0       leaves out the 65,535 small pieces
#   BENCH_WINDOW=0      leaves out the window's start
#   BENCH_COMPARE=FILE  another vesk-cli (an earlier build) timed in the same
#                       rounds, with its ratios to this one
#   BENCH_DROP_CACHES=1 also drops the page cache before each run on a disk and
#                       reads the run's input back into it (root only)
#
# The full default run takes about 15 minutes on the development machine (with
# BENCH_COMPARE about 25).
#
# Every round runs every arm once, the order rotated by one arm each round, so
# that no arm always follows the same one. Each arm starts from the same state:
# the previous arm's output removed (a tmpfs writes more slowly the more of it
# is in use, and a disk has the previous output to write back and free), then a
# sync, so that nothing written earlier is still dirty; the file and the pieces
# read stay in the page cache. Each arm ends with `sync` of the files it wrote
# (coreutils' `sync FILE...` fsyncs each; the pieces' folder too), inside the
# timed part: on a disk a run is over when its bytes are on the device, not
# when they have been handed to the page cache; on tmpfs that sync costs next
# to nothing. vesk-cli pack is compared with `split -b SIZE`, unpack with
# `cat` of the same pieces; pack with checksums with split too and with one
# pass of `openssl dgst -sha256` (the library vesk-cli hashes with) over the
# pieces, the verifying unpack with cat and that pass, `verify` with that pass.
# Every run is pinned to the same cores with taskset.
#
# The window's start: `vesk` with VESK_QUIT_WHEN_SHOWN, which quits as soon as
# its event loop runs once the window is shown, against bench/SamePartsWindow
# (a plain Qt main window with the same menus, toolbar, list and status bar,
# built here as the target vesk-bench-window), from start to exit, on a
# private Xvfb when it is installed (else Qt's offscreen platform), with
# empty settings and data folders of the bench's own.
#
# Goals (medians of the per-round ratios, 4 cores): in memory pack <= 1.05 x
# split, unpack <= 1.00 x cat, pack with checksums <= 1.15 x split, the
# verifying unpack <= 1.05 x cat, verify <= 0.5 x one SHA-256 pass; on a disk
# pack <= 1.2 x split + sync and unpack <= 1.0 x cat + sync (the reference's own
# spread, its rounds over its median, is printed beside); 65,535 pieces: at most
# one stat-family call per piece name; peak resident memory <= the --memory
# limit + 8 MiB; the window's start <= 1.15 x the same-parts Qt window.
set -euo pipefail
shopt -s inherit_errexit # a failure inside $(...) ends the script too
export LC_ALL=C          # "." in EPOCHREALTIME, byte order in globs and sort

die() {
    echo "bench: $*" >&2
    exit 1
}

build=${1:?usage: bench/run.sh BUILD_DIR}
[ -d "$build" ] || die "$build is not a build folder (run make first)"
cli=$(cd "$build" && pwd)/cli/vesk-cli
quick=${BENCH_QUICK:-0}
if [ "$quick" = 1 ]; then
    rounds=${BENCH_ROUNDS:-3} mib=${BENCH_MIB:-128} cores_list=${BENCH_CORES:-4} small=${BENCH_SMALL:-0}
else
    rounds=${BENCH_ROUNDS:-7} mib=${BENCH_MIB:-1024} cores_list=${BENCH_CORES:-4 2} small=${BENCH_SMALL:-1}
fi
window=${BENCH_WINDOW:-1}
read -r -a places <<<"${BENCH_PLACES:-/dev/shm /var/tmp}"
read -r -a cores_list <<<"$cores_list"
compare=${BENCH_COMPARE:-}
drop=${BENCH_DROP_CACHES:-0}
timer=/usr/bin/time

[[ $rounds =~ ^[1-9][0-9]*$ ]] || die "BENCH_ROUNDS must be a positive whole number, not '$rounds'"
[[ $mib =~ ^[1-9][0-9]*$ ]] || die "BENCH_MIB must be a positive whole number, not '$mib'"
[ -x "$cli" ] || die "$cli is not built (run make first)"
[ -z "$compare" ] || [ -x "$compare" ] || die "BENCH_COMPARE=$compare is not a program"
[ -x "$timer" ] || die "$timer is missing (Debian package time)"
command -v openssl >/dev/null || die "openssl is missing (Debian package openssl)"
command -v taskset >/dev/null || die "taskset is missing (Debian package util-linux)"
[ -n "${EPOCHREALTIME:-}" ] || die "needs bash 5 or later (EPOCHREALTIME)"
if [ "$drop" = 1 ] && [ ! -w /proc/sys/vm/drop_caches ]; then
    die "BENCH_DROP_CACHES=1 needs root (to write /proc/sys/vm/drop_caches)"
fi

# The cores a run is pinned to: the first N after core 0, which takes most
# interrupts, when there are enough.
online=$(nproc)
cpus_for() {
    local n=$1 first=1
    [ "$online" -gt "$n" ] || first=0
    [ "$online" -ge "$n" ] || die "BENCH_CORES asks for $n cores, this machine has $online"
    echo "$first-$((first + n - 1))"
}
for c in "${cores_list[@]}"; do
    [[ $c =~ ^[1-9][0-9]*$ ]] || die "BENCH_CORES must hold whole numbers, not '$c'"
    cpus_for "$c" >/dev/null
done

# Checksums are off by default in older builds (--checksum turns them on) and
# on in newer ones (--no-checksum turns them off): each program gets the
# options that mean "without" and "with" for it.
options_of() {
    if "$1" pack --help 2>&1 | grep -q -- '--no-checksum'; then
        echo "--no-checksum|"
    else
        echo "|--checksum"
    fi
}
IFS='|' read -r new_plain new_check <<<"$(options_of "$cli")"
if [ -n "$compare" ]; then
    IFS='|' read -r old_plain old_check <<<"$(options_of "$compare")"
fi

tmps=()
cleanup() { [ ${#tmps[@]} -eq 0 ] || rm -rf "${tmps[@]}"; }
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

for base in "${places[@]}"; do
    if [ ! -d "$base" ] || [ ! -w "$base" ]; then die "$base is not a writable folder"; fi
    need_kib=$(((3 * mib + 64) * 1024))
    free_kib=$(df -Pk "$base" | awk 'NR == 2 { print $4 }')
    [[ $free_kib =~ ^[0-9]+$ ]] || die "cannot read the free space of $base from df"
    if [ "$free_kib" -lt "$need_kib" ]; then
        die "$base has $((free_kib / 1024)) MiB free, about $((need_kib / 1024)) MiB are needed" \
            "(3 x BENCH_MIB=$mib); give a smaller BENCH_MIB or other BENCH_PLACES"
    fi
done

# State of the place being measured.
tmp='' src='' out='' scratch='' pieces='' checked='' on_disk=0 cpus='' piece_bytes=0
size_opts=()
piece_paths=()
T=

# One run's program, its options without and with checksums: set before each
# vesk arm.
prog='' plain='' check=''

sync_written() { sync "$scratch" "$scratch"/*; }
arm_pack() {
    # shellcheck disable=SC2086 # the options are one word or none
    taskset -c "$cpus" "$prog" pack "$src" -o "$scratch/data.vsk" "${size_opts[@]}" --no-include $plain -q
    sync_written
}
arm_cpack() {
    # shellcheck disable=SC2086
    taskset -c "$cpus" "$prog" pack "$src" -o "$scratch/data.vsk" "${size_opts[@]}" --no-include $check -q
    sync_written
}
arm_unpack() {
    taskset -c "$cpus" "$prog" unpack "$pieces/data.vsk" -o "$out" -q
    sync "$out"
}
# The checksum archive shares the pieces (hard links): only its description
# folder differs, and it holds data.vsk.sha256.
arm_cunpack() {
    taskset -c "$cpus" "$prog" unpack "$checked/data.vsk" -o "$out" -q
    sync "$out"
}
arm_verify() { taskset -c "$cpus" "$prog" verify "$checked/data.vsk" >/dev/null; }
arm_split() {
    taskset -c "$cpus" split -b "$piece_bytes" "$src" "$scratch/p."
    sync_written
}
arm_cat() {
    taskset -c "$cpus" cat "${piece_paths[@]}" >"$out"
    sync "$out"
}
# One SHA-256 pass over the pieces with the library vesk-cli hashes with.
arm_hash() { taskset -c "$cpus" openssl dgst -sha256 "${piece_paths[@]}" >/dev/null; }

# The 65,535 small pieces: named relative to their folder, so that cat's
# command line stays short; no sync (they are measured in memory only).
small_src='' small_pieces='' small_names=()
# shellcheck disable=SC2086
arm_spack() { (cd "$scratch" && taskset -c "$cpus" "$prog" pack "$small_src" -o data.vsk --size 512 --no-include $plain -q); }
arm_ssplit() { (cd "$scratch" && taskset -c "$cpus" split -b 512 "$small_src" p.); }
arm_sunpack() { taskset -c "$cpus" "$prog" unpack "$small_pieces/data.vsk" -o "$out" -q; }
arm_scat() { (cd "$small_pieces" && taskset -c "$cpus" cat "${small_names[@]}" >"$out"); }

# fresh [INPUT...]: the state every arm starts from.
fresh() {
    rm -rf "$scratch" "$out"
    mkdir "$scratch"
    sync
    if [ "$on_disk" -eq 1 ] && [ "$drop" = 1 ]; then
        echo 1 >/proc/sys/vm/drop_caches
        [ $# -eq 0 ] || cat "$@" >/dev/null
    fi
}

# run_arm NAME: one timed run of the arm NAME (its time appended to $T/NAME).
run_arm() {
    local name=$1 fn inputs=()
    fn=${name#old_}
    if [ "$fn" != "$name" ]; then
        prog=$compare plain=$old_plain check=$old_check
    else
        prog=$cli plain=$new_plain check=$new_check
    fi
    case $fn in
    pack | cpack | split | spack | ssplit) inputs=("$src") ;;
    *) inputs=("${piece_paths[@]}") ;;
    esac
    fresh "${inputs[@]}"
    local t0 t1
    t0=${EPOCHREALTIME/./}
    "arm_$fn"
    t1=${EPOCHREALTIME/./}
    echo $((t1 - t0)) >>"$T/$name"
}

# rounds ARM...: every arm once per round, the order rotated each round.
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
# row LABEL VESK REF REFERENCE-NAME [GOAL]: one line of the table, and of the
# summary when a goal is given.
row() {
    local label=$1 s
    s=$(stats "$T/$2" "$T/$3")
    local v
    read -r -a v <<<"$s"
    local verdict=""
    if [ -n "${5:-}" ] && [ "$5" != - ]; then
        verdict=$(awk -v q="${v[2]}" -v g="$5" 'BEGIN { printf "goal <= %s: %s", g, (q <= g ? "met" : "not met") }')
    fi
    printf '%-26s %8.3f %8.3f   %-24s %-13s %-22s %s\n' "$label" "${v[0]}" "${v[1]}" \
        "$(printf '%.3f (%.3f..%.3f)' "${v[2]}" "${v[3]}" "${v[4]}")" \
        "$(printf '%.2f..%.2f' "${v[5]}" "${v[6]}")" "$4" "$verdict"
    if [ -n "${5:-}" ]; then
        summaries+=("$(printf '%s: %s %.3f x %s (%.3f..%.3f)%s' "$heading" "$label" "${v[2]}" "$4" "${v[3]}" "${v[4]}" "${verdict:+, $verdict}")")
    fi
}
header() {
    printf '%-26s %8s %8s   %-24s %-13s %-22s %s\n' "" "vesk s" "ref s" "ratio median (min..max)" "ref spread" "against" "goal"
}

# peak_kib COMMAND...: runs COMMAND under time -v and prints its maximum resident set in KiB.
peak_kib() {
    local kib
    "$timer" -v -o "$tmp/time.txt" "$@"
    kib=$(awk -F': *' '/Maximum resident set size/ { print $2 }' "$tmp/time.txt")
    [[ $kib =~ ^[0-9]+$ ]] || die "no maximum resident set size in the output of time -v"
    echo "$kib"
}

# prepare NAME BYTES [PACK OPTIONS...]: the pieces of this size, checked once
# against split's and against the source.
prepare() {
    local name=$1 f
    piece_bytes=$2
    shift 2
    size_opts=("$@")
    rm -rf "$pieces" "$checked" "$out" "$scratch"
    mkdir "$pieces" "$checked" "$scratch"
    # shellcheck disable=SC2086
    "$cli" pack "$src" -o "$pieces/data.vsk" "${size_opts[@]}" --no-include $new_plain -q
    local names
    mapfile -t names < <("$cli" list "$pieces/data.vsk" -q 2>/dev/null | tail -n +2)
    piece_paths=()
    for f in "${names[@]}"; do
        [ -f "$pieces/$f" ] || die "$name: listed piece '$f' is not in $pieces"
        piece_paths+=("$pieces/$f")
    done
    split -b "$piece_bytes" "$src" "$scratch/p."
    local splits=("$scratch"/p.*)
    [ ${#splits[@]} -eq ${#piece_paths[@]} ] ||
        die "$name: vesk-cli made ${#piece_paths[@]} pieces, split ${#splits[@]}"
    for f in "${!splits[@]}"; do
        cmp "${piece_paths[$f]}" "${splits[$f]}" || die "$name: piece ${piece_paths[$f]##*/} differs from split's"
    done
    rm -rf "$scratch" && mkdir "$scratch"
    # shellcheck disable=SC2086
    "$cli" pack "$src" -o "$scratch/data.vsk" "${size_opts[@]}" --no-include $new_check -q
    for f in "${names[@]}"; do
        cmp "$pieces/$f" "$scratch/$f" || die "$name: pack with checksums made another piece $f"
        ln "$pieces/$f" "$checked/$f"
    done
    cp "$scratch/data.vsk" "$scratch/data.vsk.sha256" "$checked/"
    rm -rf "$scratch"
    (cd "$checked" && sha256sum -c --ignore-missing --quiet data.vsk.sha256) ||
        die "$name: sha256sum does not accept the checksum file"
    local d
    for d in "$pieces" "$checked"; do
        "$cli" unpack "$d/data.vsk" -o "$out" -q
        cmp "$out" "$src" || die "$name: unpack of $d joined wrong bytes"
        rm -f "$out"
    done
    cat "${piece_paths[@]}" | cmp - "$src" || die "$name: cat of the pieces differs from the source"
    echo "${#piece_paths[@]} pieces, equal to split's with and without checksums; sha256sum accepts the checksum file; unpack, the verifying unpack and cat give back the source"
}

# memory NAME: peak resident memory at each buffer limit, on this size's pieces.
memory() {
    local limits=(2) m pk cpk uk cuk kib
    [ "$1" = zip ] && limits=(2 16)
    for m in "${limits[@]}"; do
        rm -rf "$scratch" && mkdir "$scratch"
        # shellcheck disable=SC2086
        pk=$(peak_kib "$cli" pack "$src" -o "$scratch/data.vsk" "${size_opts[@]}" --no-include $new_plain --memory "$m" -q)
        rm -rf "$scratch" && mkdir "$scratch"
        # shellcheck disable=SC2086
        cpk=$(peak_kib "$cli" pack "$src" -o "$scratch/data.vsk" "${size_opts[@]}" --no-include $new_check --memory "$m" -q)
        rm -rf "$scratch" "$out"
        uk=$(peak_kib "$cli" unpack "$pieces/data.vsk" -o "$out" --memory "$m" -q)
        rm -f "$out"
        cuk=$(peak_kib "$cli" unpack "$checked/data.vsk" -o "$out" --memory "$m" -q)
        rm -f "$out"
        kib=$((pk > uk ? pk : uk))
        kib=$((cpk > kib ? cpk : kib))
        kib=$((cuk > kib ? cuk : kib))
        local line
        line=$(awk -v k="$kib" -v g="$(((m + 8) * 1024))" -v m="$m" -v a="$pk" -v b="$uk" -v c="$cpk" -v d="$cuk" 'BEGIN {
            printf "peak RSS at --memory %d: pack %.1f, unpack %.1f, with checksums %.1f and %.1f MiB (goal <= %d MiB: %s)",
                m, a / 1024, b / 1024, c / 1024, d / 1024, g / 1024, (k <= g ? "met" : "not met")
        }')
        echo "$line"
        summaries+=("$heading: $line")
    done
}

# The arms of one size: this vesk-cli's, the references', BENCH_COMPARE's.
arms=(pack split cpack unpack cat cunpack hash verify)
[ -z "$compare" ] || arms+=(old_pack old_cpack old_unpack old_cunpack old_verify)

# measure SIZE-NAME CORES: the rounds of one size on the prepared pieces, and their table.
measure() {
    local name=$1 cores=$2
    cpus=$(cpus_for "$cores")
    heading="$name, $where, $cores cores"
    T=$tmp/times-$name-$cores
    rm -rf "$T" && mkdir "$T"
    echo
    echo "== $heading: $piece_bytes-byte pieces, $mib MiB, $rounds rounds, cores $cpus =="
    run_rounds "${arms[@]}"
    local plus=""
    [ "$on_disk" -eq 0 ] || plus=" + sync"
    local g4=1
    [ "$cores" -eq 4 ] || g4=0
    # The goals hold for 4 cores; on 2 the figures are said against their own floor.
    goal() { [ "$g4" -eq 1 ] && [ -n "$1" ] && echo "$1" || echo -; }
    header
    row pack pack split "split$plus" "$(goal "$([ "$on_disk" -eq 1 ] && echo 1.20 || echo 1.05)")"
    row "unpack" unpack cat "cat$plus" "$(goal 1.00)"
    row "pack with checksums" cpack split "split$plus" "$(goal "$([ "$on_disk" -eq 1 ] && echo "" || echo 1.15)")"
    row "unpack, verifying" cunpack cat "cat$plus" "$(goal "$([ "$on_disk" -eq 1 ] && echo "" || echo 1.05)")"
    row "pack with checksums" cpack hash "one SHA-256 pass" -
    row "unpack, verifying" cunpack hash "one SHA-256 pass" -
    row "verify" verify hash "one SHA-256 pass" "$(goal "$([ "$on_disk" -eq 1 ] && echo "" || echo 0.50)")"
    if [ -n "$compare" ]; then
        local a ref
        for a in pack cpack unpack cunpack verify; do
            case $a in
            pack | cpack) ref="split" ;;
            verify) ref="hash" ;;
            *) ref="cat" ;;
            esac
            row "$a, earlier build" "old_$a" "$ref" "$([ "$ref" = hash ] && echo "one SHA-256 pass" || echo "$ref$plus")"
            row "$a, this / earlier" "$a" "old_$a" "earlier build" -
        done
    fi
    local a
    for a in "${arms[@]}"; do
        printf '  %-12s rounds (s):%s\n' "$a" "$(awk '{ printf " %.3f", $1 / 1e6 }' "$T/$a")"
    done
}

# The 65,535 pieces of 512 bytes: pack against split, unpack against cat, and
# the stat-family calls per piece.
measure_small() {
    cpus=$(cpus_for 4)
    heading="65,535 pieces of 512 bytes, $where, 4 cores"
    T=$tmp/times-small
    rm -rf "$T" && mkdir "$T"
    small_src=$tmp/small.bin
    small_pieces=$tmp/small-pieces
    head -c $((65535 * 512)) "$src" >"$small_src"
    rm -rf "$small_pieces" && mkdir "$small_pieces"
    # shellcheck disable=SC2086
    (cd "$small_pieces" && "$cli" pack "$small_src" -o data.vsk --size 512 --no-include $new_plain -q)
    mapfile -t small_names < <("$cli" list "$small_pieces/data.vsk" -q 2>/dev/null | tail -n +2)
    [ ${#small_names[@]} -eq 65535 ] || die "65,535 pieces expected, vesk-cli made ${#small_names[@]}"
    piece_paths=("$small_src")
    echo
    echo "== $heading, $rounds rounds, cores $cpus =="
    local small_arms=(spack ssplit sunpack scat)
    [ -z "$compare" ] || small_arms+=(old_spack old_sunpack)
    run_rounds "${small_arms[@]}"
    header
    row "pack" spack ssplit "split -b 512" -
    row "unpack" sunpack scat "cat" -
    if [ -n "$compare" ]; then
        row "pack, earlier build" old_spack ssplit "split -b 512" -
        row "unpack, earlier build" old_sunpack scat "cat" -
        row "pack, this / earlier" spack old_spack "earlier build" -
        row "unpack, this / earlier" sunpack old_sunpack "earlier build" -
    fi
    if command -v strace >/dev/null; then
        local b label
        for b in "$cli" $compare; do
            label=$([ "$b" = "$cli" ] && echo "this build" || echo "earlier build")
            rm -rf "$scratch" && mkdir "$scratch"
            (cd "$scratch" && strace -c -f -o "$tmp/strace.txt" "$b" pack "$small_src" -o data.vsk --size 512 --no-include -q)
            local line
            line=$(awk '$NF ~ /^(newfstatat|fstatat64|stat|lstat|fstat|statx)$/ { n += $4 }
                        END { printf "pack, %s: %.2f stat-family calls per piece (strace -c)", label, n / 65535 }' label="$label" "$tmp/strace.txt")
            echo "$line"
            summaries+=("$heading: $line")
        done
        rm -rf "$scratch"
    fi
    rm -rf "$small_pieces" "$small_src"
}

# The window's start against the same-parts Qt window, each started and
# quit once a round (21 rounds: a start takes a tenth of a second).
measure_window() {
    local gui=$build/shell/vesk yard=$build/bench/vesk-bench-window
    if [ ! -x "$gui" ]; then
        echo "The window's start: $gui is not built, left out"
        return
    fi
    cmake --build "$build" --target vesk-bench-window >/dev/null ||
        die "cannot build the same-parts window (cmake --build $build --target vesk-bench-window)"
    local wtmp xvfb_pid='' how
    wtmp=$(mktemp -d)
    tmps+=("$wtmp")
    mkdir -m 700 "$wtmp/home" "$wtmp/runtime"
    if command -v Xvfb >/dev/null; then
        exec {display_fd}>"$wtmp/display"
        Xvfb -displayfd "$display_fd" -nolisten tcp -screen 0 1024x768x24 >"$wtmp/xvfb.log" 2>&1 &
        xvfb_pid=$!
        exec {display_fd}>&-
        local _
        for _ in $(seq 100); do
            [ -s "$wtmp/display" ] && break
            sleep 0.1
        done
        [ -s "$wtmp/display" ] || die "Xvfb did not start: $(tail -n 3 "$wtmp/xvfb.log")"
        how="on a private Xvfb"
    else
        how="on Qt's offscreen platform (Xvfb is not installed)"
    fi
    cpus=$(cpus_for 4)
    T=$tmp/times-window
    rm -rf "$T" && mkdir "$T"
    heading="the window's start, $how, 4 cores"
    echo
    echo "== $heading, 21 rounds, cores $cpus =="
    (
        export HOME=$wtmp/home XDG_CONFIG_HOME=$wtmp/home/.config
        export XDG_DATA_HOME=$wtmp/home/.local/share XDG_RUNTIME_DIR=$wtmp/runtime
        if [ -n "$xvfb_pid" ]; then
            DISPLAY=:$(tr -dc '0-9' <"$wtmp/display")
            export DISPLAY QT_QPA_PLATFORM=xcb
        else
            export QT_QPA_PLATFORM=offscreen
        fi
        # The first start writes the desktop files into the empty data folder.
        VESK_QUIT_WHEN_SHOWN=1 taskset -c "$cpus" "$gui" >/dev/null 2>&1
        local round t0 t1
        for round in $(seq 1 21); do
            printf ' %d' "$round"
            for arm in $( ((round % 2)) && echo "vesk qt" || echo "qt vesk"); do
                t0=${EPOCHREALTIME/./}
                if [ "$arm" = vesk ]; then
                    VESK_QUIT_WHEN_SHOWN=1 taskset -c "$cpus" "$gui" >/dev/null 2>&1
                else
                    taskset -c "$cpus" "$yard" >/dev/null 2>&1
                fi
                t1=${EPOCHREALTIME/./}
                echo $((t1 - t0)) >>"$T/$arm"
            done
        done
        echo
    ) || die "the window did not start and quit"
    [ -z "$xvfb_pid" ] || { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null || true; }
    header
    row "start and quit" vesk qt "same-parts Qt window" 1.15
}

for base in "${places[@]}"; do
    fstype=$(df -PT "$base" | awk 'NR == 2 { print $2 }')
    case $fstype in
    tmpfs | ramfs) on_disk=0 where="in memory ($base, $fstype)" ;;
    *) on_disk=1 where="on a disk ($base, $fstype)" ;;
    esac
    tmp=$(mktemp -d "$base/vesk-bench.XXXXXX")
    tmps+=("$tmp")
    mkdir "$tmp/src"
    src=$tmp/src/data.bin
    out=$tmp/out
    scratch=$tmp/scratch
    pieces=$tmp/pieces
    checked=$tmp/checked
    echo
    echo "Making $mib MiB of random bytes in $tmp, $where ..."
    head -c $((mib * 1048576)) /dev/urandom >"$src"
    for size in zip floppy; do
        if [ $size = zip ]; then
            prepare zip 100431872 --size zip
        else
            prepare floppy 1457664
        fi
        for cores in "${cores_list[@]}"; do
            [ "$cores" -eq 4 ] || [ "$on_disk" -eq 0 ] || continue
            measure "$size" "$cores"
        done
        heading="$size, $where"
        memory "$size"
    done
    if [ "$small" = 1 ] && [ "$on_disk" -eq 0 ]; then
        measure_small
    fi
    if [ "$window" = 1 ] && [ "$on_disk" -eq 0 ]; then
        measure_window
    fi
    rm -rf "$tmp"
done

echo
echo "Summary ($mib MiB, $rounds rounds, medians of the per-round ratios with their smallest and largest):"
printf '  %s\n' "${summaries[@]}"
