#!/bin/bash
# Starts the program twice on a new program folder, 0-100 ms apart (a
# double-click on the icon), N times, and checks that each folder ends up
# with one complete database.
#   scripts/reliability/double-start.sh [BUILD] [N]
set -u
BUILD=${1:-build}
N=${2:-20}
PROGRAM=$(readlink -f "$BUILD/run/slipdeck")
WORK=$(mktemp -d /tmp/slip-double-start.XXXXXX)
export QT_QPA_PLATFORM=offscreen
export XDG_DATA_HOME=$WORK/home # the per-user record of the data folder in use
good=0
for i in $(seq 1 "$N"); do
    dir="$WORK/copy$i"
    mkdir -p "$dir"
    cp "$PROGRAM" "$dir/slipdeck"
    gap_ms=$(( (i - 1) * 100 / (N > 1 ? N - 1 : 1) ))
    "$dir/slipdeck" >"$dir/first.log" 2>&1 &
    first=$!
    sleep "$(printf '0.%03d' "$gap_ms")"
    "$dir/slipdeck" >"$dir/second.log" 2>&1 &
    second=$!
    # Both are up (or gone) once the database is there and checked; give the
    # frames time to open, then end them.
    sleep 6
    kill "$first" "$second" 2>/dev/null
    wait "$first" "$second" 2>/dev/null
    verdict=$(python3 - "$dir/Data/EPData.ini" <<'PY'
import sqlite3, sys
try:
    c = sqlite3.connect('file:%s?mode=ro' % sys.argv[1], uri=True)
    qc = c.execute('pragma quick_check').fetchone()[0]
    tables = c.execute("select count(*) from sqlite_master where type='table'").fetchone()[0]
    templates = c.execute('select count(*) from CKTypeTable').fetchone()[0]
    print('ok' if qc == 'ok' and tables >= 20 and templates > 0 else 'BAD %s tables=%d templates=%d' % (qc, tables, templates))
except Exception as e:
    print('BAD', e)
PY
)
    leftovers=$(ls -A "$dir/Data" | grep -E '\.part|\.lock' | tr '\n' ' ')
    [ "$verdict" = ok ] && [ -z "$leftovers" ] && good=$((good + 1))
    printf 'run %2d  gap %3d ms  %s  %s\n' "$i" "$gap_ms" "$verdict" "${leftovers:+leftovers: $leftovers}"
done
echo "double starts: $N, complete databases: $good"
rm -rf "$WORK"
[ "$good" -eq "$N" ]
