#!/usr/bin/env bash
# A PostgreSQL cluster of its own in a folder, for the tests and the deployment script; never the
# machine's own cluster.
#   scripts/pg-cluster.sh start DIR [PORT]   makes (once) and starts the cluster in DIR and prints
#                                            its connection URI (database "kvtr42", user "kvtr42")
#   scripts/pg-cluster.sh stop DIR           stops it
#   scripts/pg-cluster.sh destroy DIR        stops it and removes DIR
# Starting a cluster that runs already only prints its URI; starts at once wait for each other.
# The server listens on a socket in DIR/socket and, when PORT is given, on 127.0.0.1:PORT (without
# PORT only the socket, with port 5432 in its name). Trust authentication: the cluster is for this
# machine's tests and demonstrations, not for production. PostgreSQL refuses to run as root, so as
# root the cluster belongs to the "postgres" account (or "nobody" where there is none).
# Texts are kept as bytes (SQL_ASCII, C locale): the installation's texts are code-page bytes.
set -euo pipefail
command=${1:-}
dir=${2:-}
port=${3:-}
if [ -z "$command" ] || [ -z "$dir" ]; then
  echo "usage: $0 start DIR [PORT] | stop DIR | destroy DIR" >&2
  exit 2
fi
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
  echo "$0: PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb)" >&2
  exit 3
fi
mkdir -p "$dir"
dir=$(realpath "$dir")
as_owner() { "$@"; }
if [ "$(id -u)" = 0 ]; then
  owner=postgres
  getent passwd postgres >/dev/null || owner=nobody
  chown "$owner" "$dir"
  as_owner() { runuser -u "$owner" -- "$@"; }
fi
running() { [ -f "$dir/data/PG_VERSION" ] && as_owner "$bindir/pg_ctl" -D "$dir/data" status >/dev/null 2>&1; }
case "$command" in
  start)
    exec 9>"$dir/.lock"
    flock 9
    if [ ! -f "$dir/data/PG_VERSION" ]; then
      as_owner "$bindir/initdb" -D "$dir/data" -U kvtr42 -A trust -E SQL_ASCII --locale=C --no-sync >"$dir/initdb.log" 2>&1 ||
        { cat "$dir/initdb.log" >&2; exit 1; }
    fi
    as_owner mkdir -p "$dir/socket"
    listen="''"
    [ -n "$port" ] && listen=127.0.0.1
    # The server must not inherit the lock (descriptor 9): it would hold it for its whole life, and
    # every later start of the running cluster would wait for it forever.
    running || as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-k $dir/socket -c listen_addresses=$listen -p ${port:-5432} -c fsync=off -c synchronous_commit=off -c max_connections=200" \
      start >/dev/null 9>&- || { tail -20 "$dir/server.log" >&2; exit 1; }
    "$bindir/psql" -h "$dir/socket" -p "${port:-5432}" -U kvtr42 -d postgres -Atqc \
      "SELECT 1 FROM pg_database WHERE datname = 'kvtr42'" | grep -q 1 ||
      "$bindir/createdb" -h "$dir/socket" -p "${port:-5432}" -U kvtr42 kvtr42
    if [ -n "$port" ]; then
      echo "postgresql://kvtr42@127.0.0.1:$port/kvtr42"
    else
      echo "postgresql:///kvtr42?host=$dir/socket&port=5432&user=kvtr42"
    fi
    ;;
  stop | destroy)
    if running; then as_owner "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null; fi
    if [ "$command" = destroy ]; then rm -rf "$dir"; fi
    ;;
  *)
    echo "usage: $0 start DIR [PORT] | stop DIR | destroy DIR" >&2
    exit 2
    ;;
esac
