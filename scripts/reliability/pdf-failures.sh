#!/bin/bash
# slipdeck-print --pdf where it cannot write: a full disk (a small tmpfs, when
# this user may mount one), /dev/full, a missing folder, and kill -9 in the
# middle of prints. Each must fail with exit != 0 (or be killed), keep the
# older PDF as it was, and leave no cut-off file.
#   scripts/reliability/pdf-failures.sh [BUILD] [KILLS]
set -u
BUILD=${1:-build}
KILLS=${2:-20}
PRINT=$(readlink -f "$BUILD/run/slipdeck-print")
WORK=$(mktemp -d /tmp/slip-pdf.XXXXXX)
# A program folder with the delivered database and pictures.
RUN=$WORK/run
mkdir -p "$RUN/Data"
cp "$BUILD/data/EPData.ini" "$RUN/Data/"
cp -r "$BUILD/data/Image" "$RUN/"
export QT_QPA_PLATFORM=offscreen
args=(--run-path "$RUN" --template 1)
old="%PDF-1.4 older print"
printf '%s' "$old" >"$WORK/old"
same_as_old() { cmp -s "$1" "$WORK/old"; }
fails=0
check() { # name expected-exit-op actual-exit file
    local name=$1 rc=$2 file=$3 extra=${4:-}
    local kept=yes stray
    same_as_old "$file" || kept=NO
    stray=$(ls -A "$(dirname "$file")" 2>/dev/null | grep -v -x "$(basename "$file")" | tr '\n' ' ')
    local ok=yes
    { [ "$rc" -eq 0 ] || [ "$kept" != yes ] || [ -n "$stray" ]; } && ok=NO
    [ "$ok" = yes ] || fails=$((fails + 1))
    printf '%-28s exit %3d  old file kept: %-3s  stray files: %-20s %s\n' "$name" "$rc" "$kept" "${stray:-none}" "$extra"
}

# A full disk.
mkdir -p "$WORK/tiny"
if mount -t tmpfs -o size=12k tmpfs "$WORK/tiny" 2>/dev/null; then
    printf '%s' "$old" >"$WORK/tiny/bill.pdf"
    "$PRINT" "${args[@]}" --pdf "$WORK/tiny/bill.pdf" >"$WORK/out" 2>"$WORK/err"; rc=$?
    check "full disk (12k tmpfs)" $rc "$WORK/tiny/bill.pdf" "$(tail -1 "$WORK/err")"
    umount "$WORK/tiny"
else
    echo "full disk: cannot mount a tmpfs here (not root?), skipped"
fi

"$PRINT" "${args[@]}" --pdf /dev/full 2>"$WORK/err"; rc=$?
printf '%-28s exit %3d  %s\n' "/dev/full" $rc "$(tail -1 "$WORK/err")"
[ $rc -ne 0 ] || fails=$((fails + 1))

"$PRINT" "${args[@]}" --pdf "$WORK/no/such/folder/bill.pdf" 2>"$WORK/err"; rc=$?
printf '%-28s exit %3d  %s\n' "missing folder" $rc "$(tail -1 "$WORK/err")"
[ $rc -eq 1 ] && [ ! -e "$WORK/no" ] || fails=$((fails + 1))

# kill -9 at different moments of a print.
mkdir -p "$WORK/kill"
cut_off=0
replaced=0
for i in $(seq 1 "$KILLS"); do
    printf '%s' "$old" >"$WORK/kill/bill.pdf"
    "$PRINT" "${args[@]}" --pdf "$WORK/kill/bill.pdf" >/dev/null 2>&1 &
    pid=$!
    sleep "$(printf '0.%03d' $(( (i * 37) % 80 )))" # a print takes 50-70 ms here
    kill -9 $pid 2>/dev/null
    wait $pid 2>/dev/null
    if ! same_as_old "$WORK/kill/bill.pdf"; then
        # Replaced: then it must be a whole PDF.
        if pdfinfo "$WORK/kill/bill.pdf" >/dev/null 2>&1; then replaced=$((replaced + 1)); else cut_off=$((cut_off + 1)); fi
    fi
done
# What killed prints leave is hidden and removed by the next print.
"$PRINT" "${args[@]}" --pdf "$WORK/kill/bill.pdf" >/dev/null 2>&1
stray=$(ls -A "$WORK/kill" | grep -v -x bill.pdf | wc -l)
echo "kill -9 mid-print: $KILLS kills, old file kept $((KILLS - replaced - cut_off)), replaced by a whole PDF $replaced, cut off $cut_off, temporaries left after the next print $stray"
[ $cut_off -eq 0 ] && [ "$stray" -eq 0 ] || fails=$((fails + 1))
rm -rf "$WORK"
echo "failed checks: $fails"
[ $fails -eq 0 ]
