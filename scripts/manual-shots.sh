#!/usr/bin/env bash
# The user manual's screenshots, taken from the real program: starts the
# built slipdeck on a temporary copy of its run folder under Xvfb with a
# window manager at 1024×768, opens each window the manual shows with the
# keys a clerk presses, and saves the screen as docs/manual/images/<name>.png.
#
# usage: manual-shots.sh <build dir> <images dir>      (make manual-shots)
# SHOTS_DISPLAY picks the X display number (default 87).
set -euo pipefail

build=$(cd "$1" && pwd)
out=$(mkdir -p "$2" && cd "$2" && pwd)
for tool in Xvfb openbox xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "manual-shots: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
source "$(dirname "$0")/xsession.sh"

# A print queue makes the printer windows show what an office sees.
bash "$(dirname "$0")/start-cups.sh" >/dev/null || true

xsession_start "${SHOTS_DISPLAY:-87}" "$build"
trap xsession_stop EXIT

# shot <name>: the whole screen, without time stamps in the file (the same
# screen gives the same bytes).
shot() {
  sleep 1.5
  import -display "$DISPLAY" -window root png:- | convert - -strip "$out/$1.png"
  echo "manual-shots: $1.png"
}

# --- the frame, without the bill it opens at start (a bill window takes the
# Alt letters of its own buttons, so the menus are walked without one)
close_bills
shot main

# --- printer set-up: 打印设置 → 锁定/匹配票据打印机, → 打印整体偏移调整(&M)
menu_item alt+p Down Return
wait_window 固定票据打印机 >/dev/null
key Down
shot lock-printer
key Escape
menu_item alt+p m
# The window takes the name of the template it shows.
wait_window '打印整体偏移调整|-[0-9]+$' >/dev/null
shot print-offset
key Escape

# --- an acceptance draft: 新票据填开 → 填开新票据 → 承兑汇票
open_bill 1
shot cdhp
close_bills

# --- its history: 历史开票管理 → the first kind listed
menu_item alt+s Return
wait_window 承兑 >/dev/null
shot history
key Escape

# --- 系统管理: address book, design mode, template import and manager
menu_item alt+m Return
wait_window 单位 >/dev/null
shot person-manage
click_control btImport
wait_window 收、发件人资料导入 >/dev/null
shot import
key Escape
key Escape
menu_item alt+m Down Return
wait_window 票据设计调整 >/dev/null
shot design
key Escape
menu_item alt+m Down Down Return
wait_window 导入、导出票据格式 >/dev/null
shot packages
key Escape
menu_item alt+m Down Down Down Return
wait_window 模板管理 >/dev/null
shot template-manager
key Escape

# --- a waybill, its address parsing and its batch window
open_bill 2
shot kdd
key alt+w
wait_window 收发件人资料识别 >/dev/null
shot match-addr
key Escape
click_control btMultiPrintS
wait_window 批量打印快递单 >/dev/null
shot batch
key Escape
close_bills
