#!/usr/bin/env bash
# The benchmarks at several data sizes: history windows, start-up and
# slipdeck-print on program folders filled with N waybills, N acceptance
# drafts and min(N, 100000) cheques (bench_data), and the batch print path.
#   scripts/bench.sh [build-dir] [sizes...]     default sizes: 1000 10000 100000 1000000
# The folders are kept in <build-dir>/bench-data/N (about 0.6 GB at 1 M) and
# reused by later runs. Every figure is wall and CPU time with peak memory;
# on a shared machine read the CPU times.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
shift || true
SIZES=("$@")
[ ${#SIZES[@]} -gt 0 ] || SIZES=(1000 10000 100000 1000000)
cmake --build "$BUILD" -j 2 --target bench_data history_bench startup_bench print_bench slipdeck-print >/dev/null
DATA="$BUILD/bench-data"
mkdir -p "$DATA"
export QT_QPA_PLATFORM=offscreen

timed() { # label, command...: wall, CPU and peak memory of a whole process
  local label=$1; shift
  /usr/bin/time -o "$DATA/time" -f '%e %U %S %M' "$@" >/dev/null 2>"$DATA/err" || { echo "$label failed:"; cat "$DATA/err"; return 1; }
  read -r wall user sys rss <"$DATA/time"
  awk -v l="$label" -v w="$wall" -v u="$user" -v s="$sys" -v r="$rss" \
    'BEGIN{printf "%-60s wall %7.0f ms  cpu %7.0f ms  peak %7.1f MB\n", l, w*1000, (u+s)*1000, r/1024}'
}

for n in "${SIZES[@]}"; do
  cheques=$(( n < 100000 ? n : 100000 ))
  "$BUILD/bench_data" "$DATA/$n" "$n" "$n" "$cheques"
done
empty="$DATA/empty"
"$BUILD/bench_data" "$empty" 0 0 0 >/dev/null

echo; echo "== history windows"
for n in "${SIZES[@]}"; do
  "$BUILD/history_bench" "$DATA/$n" 5
done

echo; echo "== start-up to the idle frame"
scripts/bench-startup.sh "$BUILD" 5 | tail -1 | sed 's/^/empty database: /'
for n in "${SIZES[@]}"; do
  scripts/bench-startup.sh "$BUILD" 5 "$DATA/$n" | tail -1 | sed "s/^/$n + $n rows: /"
done

echo; echo "== slipdeck-print, one stored cheque to PDF (3 runs each)"
for folder in "$empty" "${SIZES[@]/#/$DATA/}"; do
  name=$(basename "$folder")
  if [ "$name" = empty ]; then
    # An empty database has no stored bill: the template's samples.
    args=(--template 1)
  else
    args=(--kind zp --bill 1)
  fi
  for i in 1 2 3; do
    timed "one page, $name" "$BUILD/run/slipdeck-print" --run-path "$folder" "${args[@]}" --pdf "$DATA/one.pdf"
  done
done

echo; echo "== slipdeck-print --bill ranges (cheques)"
for n in "${SIZES[@]}"; do
  cheques=$(( n < 100000 ? n : 100000 ))
  for range in 1000 100000; do
    [ "$range" -le "$cheques" ] || continue
    timed "--bill 1-$range ($n rows)" "$BUILD/run/slipdeck-print" --run-path "$DATA/$n" --kind zp --bill "1-$range" --pdf "$DATA/range.pdf"
    awk -v r="$range" '{printf "   %.0f pages per CPU second\n", r/($2+$3)}' "$DATA/time"
  done
done

echo; echo "== print_bench: the cheque window's bill through the batch path"
for n in 1000 10000 100000; do
  "$BUILD/print_bench" "$n" "$DATA/print_bench.pdf" cheque | grep -v "^first bill"
done
rm -f "$DATA/one.pdf" "$DATA/range.pdf" "$DATA/print_bench.pdf"
