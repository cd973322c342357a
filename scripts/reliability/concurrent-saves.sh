#!/bin/bash
# Two programs save N bills each into one database at the same moment,
# through the bill store (the save of the bill windows). Prints failures and
# the rows that arrived.
#   scripts/reliability/concurrent-saves.sh [BUILD] [N]
set -u
BUILD=${1:-build}
N=${2:-400}
TEST=$(readlink -f "$BUILD/tests/test_db")
WORK=$(mktemp -d /tmp/slip-saves.XXXXXX)
mkdir -p "$WORK/Data"
cp "$BUILD/data/EPData.ini" "$WORK/Data/EPData.ini"
export QT_QPA_PLATFORM=offscreen SLIP_CHILD_TASK=save SLIP_CHILD_RUN="$WORK/" SLIP_CHILD_COUNT=$N
export SLIP_CHILD_START=$(( $(date +%s%3N) + 1500 ))
start=$(date +%s%3N)
"$TEST" --gtest_filter=ChildTask.Run >"$WORK/a.log" 2>&1 &
a=$!
"$TEST" --gtest_filter=ChildTask.Run >"$WORK/b.log" 2>&1 &
b=$!
wait $a; ra=$?
wait $b; rb=$?
end=$(date +%s%3N)
grep -h -E 'failures=|first failure' "$WORK/a.log" "$WORK/b.log"
rows=$(python3 -c "import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute(\"select count(*) from DataZPTable where 金额='1.00'\").fetchone()[0])" "$WORK/Data/EPData.ini")
echo "programs: 2 x $N saves, exit codes $ra $rb, rows stored: $rows, wall $(( end - start - 1500 )) ms after the common start"
rm -rf "$WORK"
[ "$ra" -eq 0 ] && [ "$rb" -eq 0 ] && [ "$rows" -eq $((2 * N)) ]
