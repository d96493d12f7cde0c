#!/usr/bin/env bash
# Compares the benchmarks of a revision with the working tree. Builds REV in a
# git worktree of a temporary folder (removed at the end) and the working tree
# in build/linux, both with the linux preset, then runs every benchmark program
# the two have in common REPETITIONS times, the revision's and the working
# tree's in turn, so that a busy machine weighs on both alike. For each
# benchmark it prints the median time of each side and their ratio (the
# revision's time over the working tree's: above 1 the working tree is faster),
# and the median of every rate counter the benchmark prints (Mbit/s, TCK/s, ...).
#
#   bash scripts/bench_compare.sh REV [REPETITIONS] [FILTER]
#   bash scripts/bench_compare.sh main                 # before landing a hot-path change
#   bash scripts/bench_compare.sh HEAD~3 5 ScanInOut   # five runs, benchmarks matching a regex
#
# JOBS (default 8) sets the build's parallelism.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 3 ]; then
  echo "usage: bash scripts/bench_compare.sh REV [REPETITIONS] [FILTER]" >&2
  exit 2
fi
rev=$1
repetitions=${2:-3}
filter=${3:-.}
jobs=${JOBS:-8}
case $repetitions in '' | *[!0-9]* | 0) echo "bench_compare: REPETITIONS must be a whole number above 0" >&2; exit 2 ;; esac

root=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$root" rev-parse --verify --quiet "$rev^{commit}") || {
  echo "bench_compare: $rev is not a revision of this repository" >&2
  exit 2
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/morlo-bench-compare.XXXXXX")
cleanup() {
  git -C "$root" worktree remove --force "$scratch/rev" >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT
git -C "$root" worktree add --detach --quiet "$scratch/rev" "$commit"

# The benchmark programs of a tree: one bench_<name> per bench/<name>.cpp.
benches_of() { for source in "$1"/bench/*.cpp; do [ -e "$source" ] && echo "bench_$(basename "$source" .cpp)"; done; }

build() {  # build TREE: configures with the linux preset and builds the benchmark programs only
  local tree=$1
  mapfile -t targets < <(benches_of "$tree")
  [ ${#targets[@]} -gt 0 ] || { echo "bench_compare: $tree has no benchmarks" >&2; exit 1; }
  (cd "$tree" && cmake --preset linux >/dev/null && cmake --build --preset linux -j "$jobs" --target "${targets[@]}" >/dev/null) || {
    echo "bench_compare: the build of $tree failed (run cmake --build --preset linux there to see why)" >&2
    exit 1
  }
}
echo "bench_compare: building $rev ($(git -C "$root" log -1 --format=%h "$commit")) and the working tree" >&2
build "$scratch/rev"
build "$root"

mapfile -t common < <(comm -12 <(benches_of "$scratch/rev" | sort) <(benches_of "$root" | sort))
[ ${#common[@]} -gt 0 ] || { echo "bench_compare: no benchmark program in common" >&2; exit 1; }

# Runs one program; its results go to the named file as CSV, one column per
# counter any of its benchmarks prints. The program writes JSON to a file of
# its own (Google Benchmark's CSV output stops a program whose benchmarks do
# not all print the same counters, and some print notes of their own on
# stdout), which is then turned into the CSV read below.
run() {
  "$1" --benchmark_filter="$filter" --benchmark_out="$2.json" --benchmark_out_format=json >/dev/null 2>&1 &&
    python3 - "$2.json" >"$2" <<'PYTHON' || {
import json, sys
fixed = ["name", "iterations", "real_time", "cpu_time", "time_unit", "bytes_per_second", "items_per_second",
         "label", "error_occurred", "error_message"]
meta = {"family_index", "per_family_instance_index", "run_name", "run_type", "repetitions", "repetition_index",
        "threads", "aggregate_name", "aggregate_unit"}
quoted = {"name", "label", "error_message"}
runs = json.load(open(sys.argv[1]))["benchmarks"]
counters = []
for run in runs:
    counters += [key for key in run if key not in fixed and key not in meta and key not in counters]
def field(key, value):
    if key == "error_occurred": return "true" if value else ""
    if value == "" or value is None: return ""
    text = str(value).replace('"', "'").replace(",", ";")
    return '"%s"' % text if key in quoted else text
print(",".join(fixed + ['"%s"' % c for c in counters]))
for run in runs:
    print(",".join(field(key, run.get(key, "")) for key in fixed + counters))
PYTHON
    echo "bench_compare: $1 failed" >&2
    exit 1
  }
}
# A program none of whose benchmarks the filter names is left out (Google
# Benchmark fails a run that matches nothing). A benchmark's name has no
# space; some programs print notes of their own after the list.
matches() {
  "$1" --benchmark_list_tests=true --benchmark_filter="$filter" 2>/dev/null | grep -Eq '^[^[:space:]]+$'
}
mapfile -t common < <(for bench in "${common[@]}"; do
  matches "$root/build/linux/bench/$bench" && echo "$bench"
done)
[ ${#common[@]} -gt 0 ] || { echo "bench_compare: no benchmark matches $filter" >&2; exit 1; }
for bench in "${common[@]}"; do
  for ((i = 1; i <= repetitions; ++i)); do
    echo "bench_compare: $bench, run $i of $repetitions" >&2
    run "$scratch/rev/build/linux/bench/$bench" "$scratch/$bench.rev.$i.csv"
    run "$root/build/linux/bench/$bench" "$scratch/$bench.work.$i.csv"
  done
done

echo
echo "benchmarks of $rev ($(git -C "$root" log -1 --format='%h %s' "$commit" | cut -c1-70)) against the working tree,"
echo "medians of $repetitions runs; ratio = $rev's time / the working tree's (above 1: the working tree is faster)"
for bench in "${common[@]}"; do
  echo
  echo "$bench"
  # Columns of Google Benchmark's CSV: name, iterations, real_time, cpu_time,
  # time_unit, bytes_per_second, items_per_second, label, error_occurred,
  # error_message, then one column per user counter.
  awk -F, -v rev="$rev" '
    function unquote(s) { gsub(/"/, "", s); return s }
    function median(list,   n, v, i, j, t) {
      n = split(list, v, " ")
      for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (v[j] + 0 < v[i] + 0) { t = v[i]; v[i] = v[j]; v[j] = t }
      return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    FNR == 1 { side = FILENAME ~ /\.rev\.[0-9]+\.csv$/ ? "rev" : "work"; for (c = 11; c <= NF; ++c) counter[c] = unquote($c); next }
    {
      name = unquote($1)
      if (!(name in seen)) { seen[name] = 1; order[++names] = name }
      if ($9 == "true") { failed[name] = unquote($10); next }
      unit[name] = $5
      time[name, side] = time[name, side] " " $3
      for (c = 11; c <= NF; ++c) if ($c != "") {
        if (!((name, counter[c]) in hasCounter)) { hasCounter[name, counter[c]] = 1; counters[name] = counters[name] SUBSEP counter[c] }
        value[name, counter[c], side] = value[name, counter[c], side] " " $c
      }
    }
    END {
      printf "  %-48s %14s %14s %8s\n", "", rev, "working tree", "ratio"
      for (k = 1; k <= names; ++k) {
        name = order[k]
        if (name in failed) { printf "  %-48s failed: %s\n", name, failed[name]; continue }
        if (time[name, "rev"] == "" || time[name, "work"] == "") { printf "  %-48s only in %s\n", name, (time[name, "rev"] == "" ? "the working tree" : rev); continue }
        old = median(time[name, "rev"]); now = median(time[name, "work"])
        printf "  %-48s %11.4g %-2s %11.4g %-2s %8.3f\n", name, old, unit[name], now, unit[name], (now > 0 ? old / now : 0)
        n = split(counters[name], list, SUBSEP)
        for (i = 2; i <= n; ++i) {
          a = value[name, list[i], "rev"]; b = value[name, list[i], "work"]
          if (a == "" || b == "") continue
          ma = median(a); mb = median(b)
          printf "  %-48s %14.4g %14.4g %8.3f\n", "    " list[i], ma, mb, (ma > 0 ? mb / ma : 0)
        }
      }
    }' "$scratch/$bench".rev.*.csv "$scratch/$bench".work.*.csv
done
echo
echo "counter ratios are the working tree's value over $rev's"
