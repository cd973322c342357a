# A clerk's X session for scripts that drive the real program (sourced, not
# run): Xvfb at 1024×768 with openbox, the built slipdeck started on a
# temporary copy of its run folder with a fresh home, and helpers that press
# keys the way a clerk does. Used by manual-shots.sh and the F1 test.

XS_WORK=""
XS_PIDS=()

# xsession_start <display number> <build dir>: returns when the frame shows.
# Exit 77 when no X server can be started here.
xsession_start() {
  local number=$1 build=$2
  XS_WORK=$(mktemp -d)
  mkdir -p "$XS_WORK/home"
  cp -a "$build/run" "$XS_WORK/run"
  rm -rf "$XS_WORK/run/Temp"
  # Another session (a second test run, another checkout) may hold the number.
  while [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; do number=$((number + 1)); done
  export DISPLAY=":$number"
  Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >"$XS_WORK/xvfb.log" 2>&1 &
  XS_PIDS+=($!)
  local i
  for i in $(seq 1 50); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && break
    sleep 0.2
  done
  if ! xdotool getdisplaygeometry >/dev/null 2>&1; then
    echo "SKIPPED: no X server on $DISPLAY ($(tail -1 "$XS_WORK/xvfb.log"))"
    exit 77
  fi
  HOME="$XS_WORK/home" openbox >"$XS_WORK/openbox.log" 2>&1 &
  XS_PIDS+=($!)
  sleep 1
  (cd "$XS_WORK/run" && exec env HOME="$XS_WORK/home" LANG=C.UTF-8 QT_QPA_PLATFORM=xcb ./slipdeck) \
    >"$XS_WORK/slipdeck.log" 2>&1 &
  XS_PIDS+=($!)
  wait_window "专业票据套打" 60 >/dev/null
  sleep 2
}

# Ends what xsession_start started, the program first.
xsession_stop() {
  local i
  for ((i = ${#XS_PIDS[@]} - 1; i >= 0; i--)); do
    kill "${XS_PIDS[i]}" 2>/dev/null || true
    wait "${XS_PIDS[i]}" 2>/dev/null || true
  done
  XS_PIDS=()
  [ -n "$XS_WORK" ] && rm -rf "$XS_WORK"
  XS_WORK=""
}

# fail_shot <message>: keeps a screenshot of the screen and fails.
fail_shot() {
  local keep=${XS_FAIL_DIR:-/tmp}/slipdeck-x-failure-$$.png
  import -display "$DISPLAY" -window root "$keep" 2>/dev/null || true
  echo "FAIL: $* (screen kept in $keep)" >&2
  [ -n "$XS_WORK" ] && tail -20 "$XS_WORK/slipdeck.log" >&2
  exit 1
}

# wait_window <title part> [seconds]: prints the id of the shown window whose
# title contains the text, once it is there.
wait_window() {
  local title=$1 seconds=${2:-15} id i
  for i in $(seq 1 $((seconds * 5))); do
    id=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | tail -1 || true)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.2
  done
  fail_shot "no window \"$title\" within ${seconds}s"
}

# key <key>...: each key pressed and released in the window that has the
# focus, with time between them for menus to open.
key() {
  local k
  for k in "$@"; do
    xdotool key "$k"
    sleep 0.4
  done
}

# menu_item <keys>...: the same, for a walk through the menu bar.
menu_item() { key "$@"; sleep 0.5; }

# open_bill <n>: 新票据填开 → 填开新票据 → the n-th kind shown (1 承兑汇票, 2 快递单).
open_bill() {
  local downs=() i
  for ((i = 1; i < $1; i++)); do downs+=(Down); done
  menu_item alt+f Return "${downs[@]}" Return
  sleep 2
}

# close_bills: 新票据填开 → 关闭所有填开单据.
close_bills() { menu_item alt+f Down Return; sleep 1; }

# click_control <name>: clicks a button that takes no keyboard focus, at the
# place it has on the 1024×768 screen with the bill window as the program
# opens it (measured on the screenshots of manual-shots.sh).
click_control() {
  local where
  case $1 in
    btMultiPrintS) where="588 135" ;; # 批量打印 on the waybill window
    btImport) where="778 610" ;;      # Excel导入 on the address book
    *) fail_shot "no place known for $1" ;;
  esac
  # shellcheck disable=SC2086
  xdotool mousemove $where click 1
  sleep 1
}
