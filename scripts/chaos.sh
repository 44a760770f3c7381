#!/usr/bin/env bash
# Long fault runs of the job runners, then what held: several serving runners on one installation
# work through jobs of the tests' module TESTJ while one of them is killed with SIGKILL every
# second or so (and started again), the database is locked past the lease now and then (SQLite)
# or restarted (PostgreSQL), and every job notifies two recipients through a mail sink on
# loopback. At the end the runners drain the queue and the script prints the jobs lost, the jobs
# completed twice or run twice at once, the take-overs, and the notices against the mails the sink
# took; exit code 1 when a job was lost, ran twice or a notice was mailed twice.
#
#   scripts/chaos.sh [--build DIR] [--minutes M] [--runners N] [--jobs J] [--store sqlite|postgres|both]
#
# Defaults: build, 3 minutes per store, 3 runners of 1 job at a time (--jobs), both stores (PostgreSQL only where installed).
# Needs the build's test programs (TESTJS, chaos_queue: it queues, checks, locks and is the sink).
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build
minutes=3
count=3
slots=1
stores=both
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$(realpath "$2"); shift 2 ;;
    --minutes) minutes=$2; shift 2 ;;
    --runners) count=$2; shift 2 ;;
    --jobs) slots=$2; shift 2 ;;
    --store) stores=$2; shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--minutes M] [--runners N] [--jobs J] [--store sqlite|postgres|both]" >&2; exit 2 ;;
  esac
done
reportd=$(find "$build" -name kvtr42-reportd -type f -perm -u+x | head -1)
queue=$(find "$build" -name chaos_queue -type f -perm -u+x | head -1)
module=$(find "$build" -name TESTJS.so -type f | head -1)
if [ -z "$reportd" ] || [ -z "$queue" ] || [ -z "$module" ]; then
  echo "$0: build kvtr42-reportd, chaos_queue and TESTJS first (cmake --build $build)" >&2
  exit 2
fi
modules=$(dirname "$module")
[ "$stores" = both ] && stores="sqlite postgres"

# The mail sink: takes every mail and writes how many it took to $1.
sink() {
  "$queue" sink "$1" &
  sink_pid=$!
  for _ in $(seq 100); do [ -s "$1.port" ] && break; sleep 0.05; done
}

run_store() {
  local store=$1 inst pids=() status=0
  inst=$(mktemp -d /tmp/kvchaos.XXXXXX)
  export ZNP_INSTALL=$inst
  unset ZNP_REGISTRY
  local pg=""
  if [ "$store" = postgres ]; then
    chmod 755 "$inst"  # the cluster's owner (not root) reaches its folder below
    pg=$inst/pg
    if ! "$here/scripts/pg-cluster.sh" start "$pg" >/dev/null; then
      echo "== postgres: no cluster (PostgreSQL not installed?); skipped"
      rm -rf "$inst"
      return 0
    fi
    printf '[HKEY_LOCAL_MACHINE\\Software\\ZNP\\Trovane]\nServerPath=%s\nProfileType=0\n' "$inst" >"$inst/registry.ini"
    printf '[DBE Setting]\nMainDBType=PostgreSQL\nMainServerName=%s/socket:5432\nMainDBName=kvtr42\nMainUserName=kvtr42\n' \
      "$pg" >"$inst/TrovaneS.ini"
    export ZNP_REGISTRY=$inst/registry.ini
  fi
  sink "$inst/mails"
  printf '[Mail]\nServer=smtp://127.0.0.1:%s\nFrom=reports@example.org\n' "$(cat "$inst/mails.port")" >"$inst/hostdata.ini"
  start_runner() {
    "$reportd" --serve --jobs "$slots" --lease 2 --poll 0.5 --modules "$modules" >/dev/null 2>>"$inst/runners.err" &
    started=$!
  }
  local started
  for _ in $(seq "$count"); do start_runner; pids+=("$started"); done
  echo "== $store: $count runners for $minutes minute(s) in $inst"
  local end=$((SECONDS + minutes * 60)) kills=0 locks=0 restarts=0 round=0
  while [ $SECONDS -lt $end ]; do
    round=$((round + 1))
    "$queue" add 6 "pause:$((RANDOM % 300 + 20))" 2 || status=1
    sleep "0.$((RANDOM % 9 + 1))"
    local i=$((RANDOM % count))
    kill -9 "${pids[$i]}" 2>/dev/null
    wait "${pids[$i]}" 2>/dev/null
    start_runner
    pids[$i]=$started
    kills=$((kills + 1))
    if [ $((round % 40)) = 20 ]; then
      if [ "$store" = sqlite ]; then
        # A write lock held past the lease: the heartbeats cannot get through.
        "$queue" lock 3
        locks=$((locks + 1))
      else
        "$here/scripts/pg-cluster.sh" stop "$pg" >/dev/null 2>&1
        sleep 1
        "$here/scripts/pg-cluster.sh" start "$pg" >/dev/null 2>&1
        restarts=$((restarts + 1))
      fi
    fi
  done
  # Drain: no more faults; the runners finish the queue and the mails.
  local waited=0
  while [ $waited -lt 120 ]; do
    local left
    left=$(ZNP_INSTALL=$inst "$queue" left 2>/dev/null)
    [ "${left:-1}" = 0 ] && break
    sleep 1
    waited=$((waited + 1))
  done
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  sleep 0.5
  echo "runner kills (SIGKILL)  $kills"
  [ "$store" = sqlite ] && echo "write locks past lease  $locks" || echo "PostgreSQL restarts    $restarts"
  ZNP_INSTALL=$inst "$queue" check "$inst/mails" || status=1
  # Module processes run under the runner's program name: none may outlive the runners.
  local alive
  alive=$(pgrep -fc -- "--modules $modules" || true)
  echo "processes left         ${alive:-0}"
  [ "${alive:-0}" = 0 ] || status=1
  kill "$sink_pid" 2>/dev/null
  wait "$sink_pid" 2>/dev/null
  [ -n "$pg" ] && "$here/scripts/pg-cluster.sh" destroy "$pg" >/dev/null 2>&1
  if [ $status = 0 ]; then rm -rf "$inst"; else echo "(kept $inst)"; fi
  return $status
}

result=0
for store in $stores; do run_store "$store" || result=1; done
[ $result = 0 ] && echo "held: no job lost, none run twice, no notice mailed twice" || echo "FAILED: see above"
exit $result
