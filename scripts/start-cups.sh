#!/usr/bin/env bash
# Makes sure a CUPS scheduler runs with a virtual PDF queue named "PDF"
# (cups-pdf) and a label-printer queue named "ZPL" writing to a file, so that
# the printing tests reach real print queues. Safe to run
# again and again: a running scheduler and an existing queue are left alone.
# When the scheduler cannot be started (not root, CUPS not installed) it says
# so and exits 0: the tests that need the queue then skip.
set -u

QUEUE=PDF
PPD_MODEL=lsb/usr/cups-pdf/CUPS-PDF_opt.ppd
PPD_FILE=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd

note() { echo "start-cups: $*"; }

if ! command -v lpstat >/dev/null 2>&1 || [ ! -x /usr/sbin/cupsd ]; then
  note "CUPS is not installed; printing tests will skip."
  exit 0
fi

scheduler_running() { lpstat -r 2>/dev/null | grep -q "is running"; }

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
fi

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
