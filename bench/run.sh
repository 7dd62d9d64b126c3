#!/usr/bin/env bash
# Speed and memory of vesk-cli against split and cat, on one file of random bytes,
# at both disk sizes: Zip (100,431,872-byte pieces) and floppy (the default,
# 1,457,664-byte pieces).
#
#   bench/run.sh BUILD_DIR        (make bench)
#
# Environment:
#   BENCH_ROUNDS  rounds per size and operation (default 7)
#   BENCH_MIB     size of the file in MiB (default 1024)
#   TMPDIR        folder the temporary folder goes in (default /tmp); it needs
#                 about three times BENCH_MIB free. Choose it to pick what is measured:
#                   TMPDIR=/dev/shm make bench     in memory (tmpfs)
#                   TMPDIR=/var/tmp make bench     on the disk
#
# Each round runs vesk-cli and its reference one after the other, alternating which
# goes first, with a sync before each timed run so that the write-back of one run
# does not land on the next; the page cache stays warm. pack is compared with
# `split -b SIZE`, unpack with `cat` of the same pieces. So are `pack --checksum`
# (every piece and the whole file hashed as they are written, the checksum file
# written) and an unpack that verifies (of an archive with that checksum file:
# every piece hashed as it is joined, the whole file compared at the end), each
# in rounds of its own against its own runs of split and cat. On a disk, unpack flushes
# its output to the device before it reports success, so there the reference is
# `cat ... >out; sync out` (coreutils `sync FILE` fsyncs that file); in memory it
# is plain cat.
#
# Goals: in memory, pack <= 1.00 x split and unpack <= 1.05 x cat (medians of the
# per-round ratios); with checksums, pack --checksum <= 1.30 x split and the
# verifying unpack <= 1.30 x cat. On a disk, where rounds spread widely, the
# median ratio must lie within the reference's own spread (its slowest round
# over its median). Peak resident memory <= the --memory limit + 8 MiB, with and
# without checksums. Each round also times one SHA-256 pass over the file with
# the library vesk-cli uses (openssl dgst -sha256): the checksum runs hash every
# byte twice, on two threads, and can never take less than that one pass.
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
rounds=${BENCH_ROUNDS:-7}
mib=${BENCH_MIB:-1024}
base=${TMPDIR:-/tmp}
timer=/usr/bin/time

[[ $rounds =~ ^[1-9][0-9]*$ ]] || die "BENCH_ROUNDS must be a positive whole number, not '$rounds'"
[[ $mib =~ ^[1-9][0-9]*$ ]] || die "BENCH_MIB must be a positive whole number, not '$mib'"
[ -x "$cli" ] || die "$cli is not built (run make first)"
[ -x "$timer" ] || die "$timer is missing (Debian package time)"
command -v openssl >/dev/null || die "openssl is missing (Debian package openssl)"
[ -n "${EPOCHREALTIME:-}" ] || die "needs bash 5 or later (EPOCHREALTIME)"
if [ ! -d "$base" ] || [ ! -w "$base" ]; then die "TMPDIR=$base is not a writable folder"; fi

# The source, the pieces kept for unpack and the output of one run live side by side.
need_kib=$(((3 * mib + 16) * 1024))
free_kib=$(df -Pk "$base" | awk 'NR == 2 { print $4 }')
[[ $free_kib =~ ^[0-9]+$ ]] || die "cannot read the free space of $base from df"
if [ "$free_kib" -lt "$need_kib" ]; then
    die "$base has $((free_kib / 1024)) MiB free, about $((need_kib / 1024)) MiB are needed" \
        "(3 x BENCH_MIB=$mib); give a smaller BENCH_MIB or another TMPDIR"
fi

fstype=$(stat -f -c %T "$base")
case $fstype in
tmpfs | ramfs) on_disk=0 where="in memory" ;;
*) on_disk=1 where="on the disk" ;;
esac

tmp=$(mktemp -d "$base/vesk-bench.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Whether this vesk-cli's unpack takes --memory; a usage error (2) says it does not.
mkdir "$tmp/probe"
head -c 4096 /dev/urandom >"$tmp/probe/p.bin"
"$cli" pack "$tmp/probe/p.bin" -o "$tmp/probe/p.vsk" --no-checksum -q
unpack_memory=1
rc=0
"$cli" unpack "$tmp/probe/p.vsk" -o "$tmp/probe/p.out" --memory 2 -q 2>"$tmp/probe/err" || rc=$?
case $rc in
0) cmp -s "$tmp/probe/p.bin" "$tmp/probe/p.out" || die "unpack --memory 2 joined wrong bytes" ;;
2) unpack_memory=0 ;;
*) die "a trial unpack failed ($rc): $(cat "$tmp/probe/err")" ;;
esac
rm -rf "$tmp/probe"

mkdir "$tmp/src"
src=$tmp/src/data.bin
echo "Making $mib MiB of random bytes in $tmp ($fstype, $where) ..."
head -c $((mib * 1048576)) /dev/urandom >"$src"

out=$tmp/out         # output of one unpack or cat run
scratch=$tmp/scratch # output of one pack or split run
pieces=$tmp/pieces   # the pieces every unpack and cat run reads
checked=$tmp/checked # the same pieces, linked, with a checksum file beside the description
size_opts=()         # vesk-cli pack's options for the size being measured
piece_bytes=0
piece_paths=()

# timed FILE COMMAND...: runs COMMAND after a sync and appends its wall-clock
# microseconds to FILE.
timed() {
    local file=$1 t0 t1
    shift
    sync
    t0=${EPOCHREALTIME/./}
    "$@"
    t1=${EPOCHREALTIME/./}
    echo $((t1 - t0)) >>"$file"
}

vesk_pack() { "$cli" pack "$src" -o "$scratch/data.vsk" "${size_opts[@]}" --no-include --no-checksum -q; }
split_pack() { split -b "$piece_bytes" "$src" "$scratch/p."; }
vesk_unpack() { "$cli" unpack "$pieces/data.vsk" -o "$out" -q; }
vesk_pack_checksum() { "$cli" pack "$src" -o "$scratch/data.vsk" "${size_opts[@]}" --no-include --checksum -q; }
# The checksum archive shares the pieces (hard links): only its description
# folder differs, and it holds data.vsk.sha256.
vesk_unpack_verifying() { "$cli" unpack "$checked/data.vsk" -o "$out" -q; }
# One SHA-256 pass over the source with the library vesk-cli hashes with: the
# least time any program takes that hashes every byte once. pack --checksum and
# the verifying unpack hash every byte twice (its piece and the whole file), on
# two threads, so this is their floor whatever the copy costs.
hash_once() { openssl dgst -sha256 "$src" >/dev/null; }
if [ "$on_disk" -eq 1 ]; then
    cat_unpack() {
        cat "${piece_paths[@]}" >"$out"
        sync "$out"
    }
    cat_name="cat + sync of the file"
else
    cat_unpack() { cat "${piece_paths[@]}" >"$out"; }
    cat_name="cat"
fi
fresh_scratch() { rm -rf "$scratch" && mkdir "$scratch"; }

# peak_kib COMMAND...: runs COMMAND under time -v and prints its maximum resident set in KiB.
peak_kib() {
    local kib
    sync
    "$timer" -v -o "$tmp/time.txt" "$@"
    kib=$(awk -F': *' '/Maximum resident set size/ { print $2 }' "$tmp/time.txt")
    [[ $kib =~ ^[0-9]+$ ]] || die "no maximum resident set size in the output of time -v"
    echo "$kib"
}

# stats VESK_FILE REF_FILE: from one time per line and round, prints
# "vesk-median ref-median ratio-median ratio-min ratio-max ref-min/median ref-max/median".
stats() {
    paste -d' ' "$1" "$2" | awk '
        function median(a, n,    i, j, t) {
            for (i = 2; i <= n; i++)
                for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
            return (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
        }
        NF != 2 || $2 <= 0 { print "bench: unreadable times: " $0 > "/dev/stderr"; exit 1 }
        {
            n++; v[n] = $1; r[n] = $2; q[n] = $1 / $2
            if (n == 1 || q[n] < qmin) qmin = q[n]
            if (n == 1 || q[n] > qmax) qmax = q[n]
            if (n == 1 || $2 < rmin) rmin = $2
            if (n == 1 || $2 > rmax) rmax = $2
        }
        END {
            if (n == 0) exit 1
            vm = median(v, n); rm = median(r, n); qm = median(q, n)
            printf "%.6f %.6f %.4f %.4f %.4f %.4f %.4f\n", vm / 1e6, rm / 1e6, qm, qmin, qmax, rmin / rm, rmax / rm
        }'
}

# verdict RATIO GOAL REF_LO REF_HI: "met"/"not met" against GOAL in memory, the
# reference's spread on a disk.
verdict() {
    awk -v q="$1" -v goal="$2" -v lo="$3" -v hi="$4" -v disk="$on_disk" 'BEGIN {
        if (!disk) print (q <= goal ? "met" : "not met")
        else if (q > hi) print "outside spread: not met"
        else if (q < lo) print "below spread, faster: met"
        else print "within spread: met"
    }'
}

summaries=()

# measure NAME BYTES [PACK OPTIONS...]
measure() {
    local name=$1 f
    piece_bytes=$2
    shift 2
    size_opts=("$@")
    rm -rf "$tmp/times" "$pieces" "$checked" "$out"
    mkdir "$tmp/times" "$pieces" "$checked"
    local T=$tmp/times

    echo
    echo "== $name: $piece_bytes-byte pieces, $mib MiB, $rounds rounds, $where ($fstype) =="

    # One untimed pass, which warms the cache, leaves the pieces for unpack and
    # checks that every output equals its reference.
    "$cli" pack "$src" -o "$pieces/data.vsk" "${size_opts[@]}" --no-include --no-checksum -q
    local listing names
    listing=$("$cli" list "$pieces/data.vsk" -q)
    mapfile -t names < <(printf '%s\n' "$listing" | tail -n +2)
    piece_paths=()
    for f in "${names[@]}"; do
        [ -f "$pieces/$f" ] || die "$name: listed piece '$f' is not in $pieces"
        piece_paths+=("$pieces/$f")
    done
    fresh_scratch
    split_pack
    local splits=("$scratch"/p.*)
    [ ${#splits[@]} -eq ${#piece_paths[@]} ] ||
        die "$name: vesk-cli made ${#piece_paths[@]} pieces, split ${#splits[@]}"
    for f in "${!splits[@]}"; do
        cmp "${piece_paths[$f]}" "${splits[$f]}" || die "$name: piece ${piece_paths[$f]##*/} differs from split's"
    done
    rm -rf "$scratch"
    # pack --checksum makes the same pieces and a checksum file sha256sum accepts.
    fresh_scratch
    vesk_pack_checksum
    for f in "${names[@]}"; do
        cmp "$pieces/$f" "$scratch/$f" || die "$name: pack --checksum made another piece $f"
        ln "$pieces/$f" "$checked/$f"
    done
    cp "$scratch/data.vsk" "$scratch/data.vsk.sha256" "$checked/"
    rm -rf "$scratch"
    (cd "$checked" && sha256sum -c --ignore-missing --quiet data.vsk.sha256) ||
        die "$name: sha256sum does not accept the checksum file of pack --checksum"
    vesk_unpack
    cmp "$out" "$src" || die "$name: unpack joined wrong bytes"
    rm -f "$out"
    vesk_unpack_verifying
    cmp "$out" "$src" || die "$name: the verifying unpack joined wrong bytes"
    rm -f "$out"
    cat_unpack
    cmp "$out" "$src" || die "$name: cat of the pieces differs from the source"
    rm -f "$out"
    echo "${#piece_paths[@]} pieces, equal to split's with and without --checksum; sha256sum accepts the checksum file; unpack, the verifying unpack and cat give back the source"

    # Odd rounds run vesk-cli first, even rounds its reference; every run starts
    # without the previous run's output.
    local round op first second
    printf 'round'
    for round in $(seq 1 "$rounds"); do
        printf ' %d' "$round"
        for op in pack unpack cpack cunpack; do
            case $op in
            pack) first=(pack vesk_pack) second=(split split_pack) ;;
            unpack) first=(unpack vesk_unpack) second=(cat cat_unpack) ;;
            cpack) first=(cpack vesk_pack_checksum) second=(csplit split_pack) ;;
            cunpack) first=(cunpack vesk_unpack_verifying) second=(ccat cat_unpack) ;;
            esac
            if [ $((round % 2)) -eq 0 ]; then
                local swap=("${first[@]}")
                first=("${second[@]}") second=("${swap[@]}")
            fi
            fresh_scratch
            rm -f "$out"
            timed "$T/${first[0]}" "${first[1]}"
            fresh_scratch
            rm -f "$out"
            timed "$T/${second[0]}" "${second[1]}"
        done
        timed "$T/hash" hash_once
    done
    echo
    rm -rf "$scratch" "$out"

    local line ps us cps cus
    line=$(stats "$T/pack" "$T/split")
    read -r -a ps <<<"$line"
    line=$(stats "$T/unpack" "$T/cat")
    read -r -a us <<<"$line"
    line=$(stats "$T/cpack" "$T/csplit")
    read -r -a cps <<<"$line"
    line=$(stats "$T/cunpack" "$T/ccat")
    read -r -a cus <<<"$line"
    local hs hps hus
    line=$(stats "$T/hash" "$T/csplit")
    read -r -a hs <<<"$line"
    line=$(stats "$T/cpack" "$T/hash")
    read -r -a hps <<<"$line"
    line=$(stats "$T/cunpack" "$T/hash")
    read -r -a hus <<<"$line"
    # row LABEL STATS... REFERENCE
    row() {
        printf '%-17s %8.3f %8.3f   %-24s %-18s %s\n' "$1" "$2" "$3" \
            "$(printf '%.3f (%.3f..%.3f)' "$4" "$5" "$6")" "$(printf '%.3f..%.3f' "$7" "$8")" "$9"
    }
    printf '%-17s %8s %8s   %-24s %-18s %s\n' "" "vesk s" "ref s" "ratio median (min..max)" "ref rounds/median" "reference"
    row pack "${ps[@]}" "split -b $piece_bytes"
    row unpack "${us[@]}" "$cat_name"
    row "pack --checksum" "${cps[@]}" "split -b $piece_bytes"
    row "unpack, verifying" "${cus[@]}" "$cat_name"
    for f in pack split unpack cat cpack csplit cunpack ccat hash; do
        printf '  %-7s rounds (s):%s\n' "$f" "$(awk '{ printf " %.3f", $1 / 1e6 }' "$T/$f")"
    done
    printf 'floor: one SHA-256 pass over the file (openssl dgst -sha256) %.3f s = %.3fx split; pack --checksum %.3fx it (%.3f..%.3f), the verifying unpack %.3fx it (%.3f..%.3f)\n' \
        "${hs[0]}" "${hs[2]}" "${hps[2]}" "${hps[3]}" "${hps[4]}" "${hus[2]}" "${hus[3]}" "${hus[4]}"

    # Peak resident memory at each buffer limit; on this size's pieces.
    local limits=(2)
    [ "$name" = zip ] && limits=(2 16)
    local rss_text="" m pk uk cpk cuk kib goal_kib memnote=""
    for m in "${limits[@]}"; do
        fresh_scratch
        pk=$(peak_kib "$cli" pack "$src" -o "$scratch/data.vsk" "${size_opts[@]}" --no-include --memory "$m" -q)
        fresh_scratch
        cpk=$(peak_kib "$cli" pack "$src" -o "$scratch/data.vsk" "${size_opts[@]}" --no-include --checksum --memory "$m" -q)
        rm -rf "$scratch"
        rm -f "$out"
        if [ "$unpack_memory" -eq 1 ]; then
            uk=$(peak_kib "$cli" unpack "$pieces/data.vsk" -o "$out" --memory "$m" -q)
            rm -f "$out"
            cuk=$(peak_kib "$cli" unpack "$checked/data.vsk" -o "$out" --memory "$m" -q)
        else
            uk=$(peak_kib "$cli" unpack "$pieces/data.vsk" -o "$out" -q)
            rm -f "$out"
            cuk=$(peak_kib "$cli" unpack "$checked/data.vsk" -o "$out" -q)
            memnote=" (unpack without --memory, which this vesk-cli does not take)"
        fi
        rm -f "$out"
        printf 'peak RSS at --memory %-2s: pack %d KiB, unpack %d KiB, pack --checksum %d KiB, unpack verifying %d KiB%s\n' \
            "$m" "$pk" "$uk" "$cpk" "$cuk" "$memnote"
        kib=$((pk > uk ? pk : uk))
        kib=$((cpk > kib ? cpk : kib))
        kib=$((cuk > kib ? cuk : kib))
        goal_kib=$(((m + 8) * 1024))
        rss_text+=$(awk -v k="$kib" -v g="$goal_kib" -v m="$m" 'BEGIN {
            printf ", peak RSS %.1f MiB at --memory %d (goal <= %d MiB: %s)", k / 1024, m, g / 1024, (k <= g ? "met" : "not met")
        }')
    done
    [ "$unpack_memory" -eq 1 ] || rss_text+=" [unpack has no --memory yet]"

    # goal STATS... IN_MEMORY_GOAL REFERENCE: the goal as the summary says it.
    goal() {
        if [ "$on_disk" -eq 1 ]; then
            printf "goal within %s's spread %.2f..%.2f" "$9" "$6" "$7"
        else
            printf 'goal <= %s' "$8"
        fi
    }
    local ref_unpack
    ref_unpack=$([ "$on_disk" -eq 1 ] && echo cat+sync || echo cat)
    summaries+=("$(printf '%s: pack %.3fx split (%s: %s), unpack %.3fx %s (%s: %s), pack --checksum %.3fx split (%s: %s), verifying unpack %.3fx %s (%s: %s)%s' \
        "$name" "${ps[2]}" "$(goal "${ps[@]}" 1.00 split)" "$(verdict "${ps[2]}" 1.00 "${ps[5]}" "${ps[6]}")" \
        "${us[2]}" "$ref_unpack" "$(goal "${us[@]}" 1.05 cat)" "$(verdict "${us[2]}" 1.05 "${us[5]}" "${us[6]}")" \
        "${cps[2]}" "$(goal "${cps[@]}" 1.30 split)" "$(verdict "${cps[2]}" 1.30 "${cps[5]}" "${cps[6]}")" \
        "${cus[2]}" "$ref_unpack" "$(goal "${cus[@]}" 1.30 cat)" "$(verdict "${cus[2]}" 1.30 "${cus[5]}" "${cus[6]}")" \
        "$rss_text")")
    summaries+=("$(printf '%s: one SHA-256 pass over the file takes %.3fx split and %.3fx %s; pack --checksum %.3fx that pass, the verifying unpack %.3fx' \
        "$name" "${hs[2]}" "$(awk -v h="${hs[0]}" -v c="${cus[1]}" 'BEGIN { printf "%.6f", h / c }')" "$ref_unpack" "${hps[2]}" "${hus[2]}")")
}

measure zip 100431872 --size zip
measure floppy 1457664

echo
echo "Summary ($mib MiB, $rounds rounds, $where, $base):"
printf '  %s\n' "${summaries[@]}"
