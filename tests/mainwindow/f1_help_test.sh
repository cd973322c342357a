#!/usr/bin/env bash
# F1 as the clerk presses it: the built slipdeck under Xvfb with openbox, an
# acceptance draft, the history, the designer and the batch waybill window
# opened from the menus and buttons, F1 pressed in each, and the help window
# expected with that window's chapter (its title carries the chapter's
# heading). Esc closes the help window again. A screenshot is kept on failure.
#
# usage: f1_help_test.sh <build dir> <source dir>      exit 77 = skipped (no X server)
set -euo pipefail

build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
for tool in Xvfb openbox xdotool import; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done
source "$src/scripts/xsession.sh"
export XS_FAIL_DIR="$build/Testing/failures"
mkdir -p "$XS_FAIL_DIR"

xsession_start "${F1_DISPLAY:-86}" "$build"
trap xsession_stop EXIT

heading() { sed -n 's/^# //p' "$src/docs/manual/$1" | head -1; }

# expect_help <chapter>: F1 in the window in front opens that chapter.
expect_help() {
  local title
  title="使用说明 - $(heading "$1")"
  key F1
  wait_window "^$title\$" 10 >/dev/null
  echo "ok: F1 → $1"
  key Escape
  sleep 0.5
  if xdotool search --onlyvisible --name "^使用说明" >/dev/null 2>&1; then
    fail_shot "Esc left the help window open"
  fi
}

# The program starts with a draft open; it is closed and opened again from
# the menu. The menus are walked without a bill window, which takes the Alt
# letters of its own buttons.
close_bills
open_bill 1
expect_help 02-bills.md
close_bills

menu_item alt+s Return
wait_window 承兑 >/dev/null
expect_help 04-history.md
key Escape

menu_item alt+m Down Return
wait_window 票据设计调整 >/dev/null
expect_help 05-templates.md
key Escape

open_bill 2
click_control btMultiPrintS
wait_window 批量打印快递单 >/dev/null
expect_help 08-batch.md
key Escape
close_bills
echo PASSED
