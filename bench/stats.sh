# Sourced by the bench scripts: the statistics of interleaved rounds.

# stats A_FILE B_FILE: from one time in microseconds per line and round, prints
# "a-median b-median ratio-median ratio-min ratio-max b-min/median b-max/median",
# the medians in seconds, the ratios those of each round's a / b.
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
