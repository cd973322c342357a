#!/usr/bin/env bash
# Makes sure a CUPS scheduler runs with a virtual PDF queue named "PDF"
# (cups-pdf), a label-printer queue named "ZPL" writing to a file, and a
# dot-matrix queue named "ESCP" (CUPS's own "Epson 24-Pin Series" driver,
# ESC/P for LQ-type 24-pin printers) that writes what a real printer would
# receive into the file $ESCP_FILE, so that the printing tests reach real
# print queues and a real printer driver. Safe to run again and again: a
# running scheduler and existing queues are left alone.
# When the scheduler cannot be started (not root, CUPS not installed) it says
# so and exits 0: the tests that need the queue then skip.
set -u

ESCP_QUEUE=ESCP
ESCP_MODEL=drv:///sample.drv/epson24.ppd
ESCP_DIR=/var/spool/slipdeck-escp
ESCP_FILE=$ESCP_DIR/escp.prn
CUPS_FILES_CONF=/etc/cups/cups-files.conf

QUEUE=PDF
PPD_MODEL=lsb/usr/cups-pdf/CUPS-PDF_opt.ppd
PPD_FILE=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd

note() { echo "start-cups: $*"; }

if ! command -v lpstat >/dev/null 2>&1 || [ ! -x /usr/sbin/cupsd ]; then
  note "CUPS is not installed; printing tests will skip."
  exit 0
fi

scheduler_running() { lpstat -r 2>/dev/null | grep -q "is running"; }

# A queue may write to a file only when the scheduler allows file devices.
# Set before the scheduler starts; a running one re-reads it on SIGHUP.
file_device_allowed() { grep -Eq '^[[:space:]]*FileDevice[[:space:]]+Yes' "$CUPS_FILES_CONF" 2>/dev/null; }
allow_file_device() {
  [ "$(id -u)" -eq 0 ] && [ -f "$CUPS_FILES_CONF" ] || return 1
  file_device_allowed && return 0
  if grep -Eq '^[[:space:]]*#?[[:space:]]*FileDevice' "$CUPS_FILES_CONF"; then
    sed -i -E 's/^[[:space:]]*#?[[:space:]]*FileDevice.*/FileDevice Yes/' "$CUPS_FILES_CONF"
  else
    echo "FileDevice Yes" >>"$CUPS_FILES_CONF"
  fi
  file_device_allowed
}
file_device_was_allowed=0
file_device_allowed && file_device_was_allowed=1
allow_file_device || true

if ! scheduler_running; then
  if [ "$(id -u)" -ne 0 ]; then
    note "no scheduler running and not root; printing tests will skip."
    exit 0
  fi
  # Without an init system the scheduler is started directly; it puts itself
  # in the background.
  /usr/sbin/cupsd >/dev/null 2>&1 || true
  for _ in $(seq 1 40); do
    scheduler_running && break
    sleep 0.25
  done
  if ! scheduler_running; then
    note "the scheduler did not start; printing tests will skip."
    exit 0
  fi
  note "scheduler started."
elif [ "$file_device_was_allowed" -eq 0 ] && file_device_allowed; then
  # The running scheduler learns about file devices on a reload.
  pid=$(pgrep -x cupsd | head -n 1)
  if [ -n "$pid" ]; then
    kill -HUP "$pid" 2>/dev/null || true
    for _ in $(seq 1 40); do
      sleep 0.25
      scheduler_running && break
    done
  fi
fi

add_escp_queue() {
  lpstat -p "$ESCP_QUEUE" >/dev/null 2>&1 && return 0
  if ! file_device_allowed; then
    note "file devices are not allowed; no $ESCP_QUEUE queue."
    return 0
  fi
  mkdir -p "$ESCP_DIR" && chmod 1777 "$ESCP_DIR" && : >"$ESCP_FILE" && chmod 666 "$ESCP_FILE" || {
    note "cannot prepare $ESCP_FILE; no $ESCP_QUEUE queue."
    return 0
  }
  # The scheduler may still be reloading: try a few times.
  for _ in $(seq 1 20); do
    if lpadmin -p "$ESCP_QUEUE" -v "file:$ESCP_FILE" -E -m "$ESCP_MODEL" >/dev/null 2>&1; then
      note "queue $ESCP_QUEUE added (writes to $ESCP_FILE)."
      return 0
    fi
    sleep 0.25
  done
  note "could not add the queue $ESCP_QUEUE; dot-matrix tests will skip."
}
add_escp_queue

if ! lpstat -p "$QUEUE" >/dev/null 2>&1; then
  if [ ! -f "$PPD_FILE" ]; then
    note "printer-driver-cups-pdf is not installed; no $QUEUE queue."
    exit 0
  fi
  if lpadmin -p "$QUEUE" -v cups-pdf:/ -E -m "$PPD_MODEL" >/dev/null 2>&1 \
     || lpadmin -p "$QUEUE" -v cups-pdf:/ -E -P "$PPD_FILE" >/dev/null 2>&1; then
    note "queue $QUEUE added."
  else
    note "could not add the queue $QUEUE; printing tests will skip."
    exit 0
  fi
fi

# A label printer: the queue "ZPL" with the Zebra ZPL driver CUPS ships,
# writing what it would send to the printer into $ZPL_FILE (the electronic
# waybill tests read the labels back from it). Needs "FileDevice Yes" in
# cups-files.conf (Debian's default).
ZPL_QUEUE=ZPL
ZPL_FILE=/var/tmp/slipdeck-zpl/label.zpl
if ! lpstat -p "$ZPL_QUEUE" >/dev/null 2>&1; then
  mkdir -p "$(dirname "$ZPL_FILE")" && chmod 1777 "$(dirname "$ZPL_FILE")"
  if lpadmin -p "$ZPL_QUEUE" -E -v "file://$ZPL_FILE" -m drv:///sample.drv/zebra.ppd >/dev/null 2>&1; then
    note "queue $ZPL_QUEUE added (output in $ZPL_FILE)."
  else
    note "could not add the queue $ZPL_QUEUE; the label printer test will skip."
  fi
fi

# A default destination only where there is none: the tests name the queue.
if lpstat -d 2>/dev/null | grep -q "no system default"; then
  lpadmin -d "$QUEUE" >/dev/null 2>&1 || true
fi
exit 0
