#!/usr/bin/env bash
# Starts a throw-away PostgreSQL cluster for the tests in <build>/pg: made with
# initdb on first use, listening on a Unix socket in <build>/pg/socket only (no
# TCP port), run as the "postgres" user when this runs as root. Safe to run
# again and again: a running cluster is left alone. The tests find it through
# <build>/pg/uri (read by the test support) or SLIP_TEST_PG_URI.
#
#   start-postgres.sh <build>          start (or keep) the cluster
#   start-postgres.sh <build> stop     stop it
#
# When the server cannot be started (not installed) it says so and exits 0:
# the tests that need it then skip.
set -u

BUILD=$(cd "${1:-build}" 2>/dev/null && pwd) || { echo "start-postgres: no build folder ${1:-build}" >&2; exit 1; }
ACTION=${2:-start}
PGROOT=$BUILD/pg
DATA=$PGROOT/data
SOCK=$PGROOT/socket
LOG=$PGROOT/server.log
URI_FILE=$PGROOT/uri

note() { echo "start-postgres: $*"; }

BIN=""
for v in 15 16 17 14 13; do
  if [ -x /usr/lib/postgresql/$v/bin/initdb ]; then BIN=/usr/lib/postgresql/$v/bin; break; fi
done
if [ -z "$BIN" ]; then
  note "PostgreSQL is not installed; the server tests will skip."
  rm -f "$URI_FILE"
  exit 0
fi

# As root the server runs as postgres: the cluster's folders belong to it,
# and the folders above them must let it through.
AS=()
if [ "$(id -u)" -eq 0 ]; then
  if ! id postgres >/dev/null 2>&1; then
    note "no postgres user to run the server as; the server tests will skip."
    rm -f "$URI_FILE"
    exit 0
  fi
  AS=(runuser -u postgres --)
fi

pgctl() { "${AS[@]}" "$BIN/pg_ctl" -D "$DATA" "$@"; }

if [ "$ACTION" = "stop" ]; then
  [ -f "$DATA/PG_VERSION" ] && pgctl -m fast -w stop >/dev/null 2>&1
  rm -f "$URI_FILE"
  exit 0
fi

mkdir -p "$PGROOT"
if [ "$(id -u)" -eq 0 ]; then
  # Every folder from / down to the build folder must be passable (x) by the
  # server's user; nothing else is opened up.
  d=$PGROOT
  while [ "$d" != "/" ]; do
    d=$(dirname "$d")
    if ! runuser -u postgres -- test -x "$d" 2>/dev/null; then chmod o+x "$d"; fi
  done
  chmod 755 "$PGROOT"
fi

if [ ! -f "$DATA/PG_VERSION" ]; then
  rm -rf "$DATA" "$SOCK"
  mkdir -p "$DATA" "$SOCK"
  [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$DATA" "$SOCK"
  chmod 700 "$DATA"
  if ! "${AS[@]}" "$BIN/initdb" -D "$DATA" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >"$PGROOT/initdb.log" 2>&1; then
    note "initdb failed (see $PGROOT/initdb.log); the server tests will skip."
    rm -f "$URI_FILE"
    exit 0
  fi
  # A Unix socket in the build folder only: no TCP port to collide with
  # another developer's cluster or an installed server.
  cat >>"$DATA/postgresql.conf" <<EOF
listen_addresses = ''
unix_socket_directories = '$SOCK'
max_connections = 100
fsync = off
synchronous_commit = off
full_page_writes = off
EOF
fi

if ! pgctl status >/dev/null 2>&1; then
  [ "$(id -u)" -eq 0 ] && chown -R postgres:postgres "$PGROOT/data" "$SOCK" && touch "$LOG" && chown postgres "$LOG"
  if ! pgctl -l "$LOG" -w -t 30 start >/dev/null 2>&1; then
    note "the server did not start (see $LOG); the server tests will skip."
    rm -f "$URI_FILE"
    exit 0
  fi
  note "cluster started in $PGROOT."
fi
# libpq URI with the socket folder as host (percent-encoded path).
ENC=$(printf '%s' "$SOCK" | sed 's/%/%25/g; s/\//%2F/g; s/ /%20/g')
echo "postgresql://postgres@$ENC/postgres" >"$URI_FILE"
exit 0
