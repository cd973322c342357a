#!/usr/bin/env bash
# The program's start as the clerk starts it, the whole process timed from
# outside: process start and loading, the data check (which builds the
# database on a first start), the frame, the acceptance-draft window, until
# the frame is idle. bench/startup_bench is programMain() ending when idle; a
# copy of it in a fresh folder makes that folder the program folder, as for
# the real program. Prints wall time, CPU time and peak memory per run and
# the min/median/max over the runs, without a display (offscreen).
#   scripts/bench-startup.sh [build-dir] [runs] [filled-folder]
# With a folder made by bench_data, every run folder starts on (a hard link
# to) its database instead of a new one: the start on a filled database.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
RUNS=${2:-10}
FILLED=${3:-}
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
[ -n "${SKIP_BUILD:-}" ] || cmake --build "$BUILD" -j 2 --target startup_bench >/dev/null
# Beside the build, so that a filled database can be hard-linked.
WORK=$(mktemp -d -p "$BUILD")
trap 'rm -rf "$WORK"' EXIT
first=() later=()
for i in $(seq "$RUNS"); do
  dir="$WORK/run$i"
  mkdir -p "$dir"
  cp "$BUILD/startup_bench" "$dir/slipdeck"
  if [ -n "$FILLED" ]; then
    mkdir -p "$dir/Data"
    ln "$FILLED/Data/EPData.ini" "$dir/Data/EPData.ini"
  fi
  for kind in first later; do
    QT_QPA_PLATFORM=offscreen /usr/bin/time -o "$WORK/time" -f 'T %e %U %S %M' "$dir/slipdeck" >/dev/null 2>&1 || true
    out=$(grep '^T ' "$WORK/time" || true)
    [ -n "$out" ] || { echo "run $i ($kind) failed"; exit 1; }
    read -r _ wall user sys rss <<<"$out"
    line=$(awk -v w="$wall" -v u="$user" -v s="$sys" -v r="$rss" 'BEGIN{printf "%.0f %.0f %.1f", w*1000, (u+s)*1000, r/1024}')
    if [ "$kind" = first ]; then first+=("$line"); else later+=("$line"); fi
  done
done
report() {
  local name=$1; shift
  local walls cpus rss
  walls=$(printf '%s\n' "$@" | awk '{print $1}' | sort -n | tr '\n' ' ')
  cpus=$(printf '%s\n' "$@" | awk '{print $2}' | sort -n | tr '\n' ' ')
  rss=$(printf '%s\n' "$@" | awk '{print $3}' | sort -n | tail -1)
  echo "$walls|$cpus|$rss" | awk -F'|' -v n="$name" '{nw=split($1, w, " "); split($2, c, " ");
    printf "%-30s runs=%d wall ms min/median/max %d/%d/%d, CPU ms min/median/max %d/%d/%d, peak RSS max %.1f MB\n",
      n, nw, w[1], w[int((nw+1)/2)], w[nw], c[1], c[int((nw+1)/2)], c[nw], $3}'
}
if [ -n "$FILLED" ]; then
  rows=$(sqlite3 "$FILLED/Data/EPData.ini" "select (select count(*) from DataKDDTable) || ' waybills, ' || (select count(*) from DataCDHPTable) || ' acceptance drafts'" 2>/dev/null || echo "?")
  echo "Slipdeck start-up (whole process, to the idle frame) on a filled database ($rows), $RUNS runs on $(nproc) cores:"
  report "first start on the folder" "${first[@]}"
else
  echo "Slipdeck start-up (whole process, to the idle frame), $RUNS runs on $(nproc) cores:"
  report "first start (database built)" "${first[@]}"
fi
report "later start" "${later[@]}"
