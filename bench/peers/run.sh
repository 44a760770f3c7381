#!/usr/bin/env bash
# The project side by side with the job queues and the web server people pick, on the same work
# on this machine: graphile-worker and pg-boss (npm, pinned in package.json, installed into
# bench/peers/node_modules) and nginx with wrk (Debian). Starts one PostgreSQL cluster of its own
# (scripts/pg-cluster.sh) that every side uses, builds the project's benches, and runs
#   latency  a job added -> its work starts, one idle worker (median, p99)
#   drain    10,000 queued no-op jobs, three workers of concurrency 1 (jobs/s, CPU per job)
#   enqueue  50 clients queueing 10,000 jobs (the project through its application server)
#   page     a 32 KB report through kvtr42-webviewer and through nginx (wrk, 50 connections)
#   list     the list page with 1,000 and 10,000 reports, nginx serving the same bytes
# in alternating rounds, printing each figure, each ratio and their medians.
#   bench/peers/run.sh [--quick] [--rounds N] [PART...]     (no PART: all of them)
# --quick: fewer jobs, shorter wrk runs and one round, for a smoke run.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${KV_BUILD_DIR:-build}

# Debian: the web server, the load generator, Node.js and PostgreSQL.
need=()
command -v nginx >/dev/null || need+=(nginx)
command -v wrk >/dev/null || need+=(wrk)
command -v node >/dev/null || need+=(nodejs)
command -v npm >/dev/null || need+=(npm)
if [ ${#need[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${need[@]}"
fi
# The peers, at the versions in package.json (the last that run on Node.js 20).
if [ ! -d bench/peers/node_modules/graphile-worker ] || [ ! -d bench/peers/node_modules/pg-boss ]; then
  (cd bench/peers && npm install --no-audit --no-fund --loglevel=error)
fi

# The project's benches (and what they run: the runner, the viewer, the test job module).
scripts/setup.sh -DKV_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target runner_latency_bench runner_drain_bench remote_server_bench \
  kvtr42-webviewer kvtr42-reportd >/dev/null

# One cluster for every side, below /tmp so that its owner account reaches it when run as root.
cluster=$(mktemp -d /tmp/kv_peers_pg-XXXXXX)
work=$(mktemp -d /tmp/kv_peers-XXXXXX)
chmod 755 "$work"
cleanup() {
  scripts/pg-cluster.sh destroy "$cluster" || true
  rm -rf "$work"
}
trap cleanup EXIT
scripts/pg-cluster.sh start "$cluster" >/dev/null
export KV_BENCH_PG_DIR=$cluster PGHOST=$cluster/socket PGPORT=5432 PGUSER=kvtr42
export KV_BUILD="$(realpath "$build")" KV_PEERS_WORK=$work
node bench/peers/compare.js "$@"
