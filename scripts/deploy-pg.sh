#!/usr/bin/env bash
# The whole system on this one machine as a company with several machines runs it, sharing nothing
# but a PostgreSQL database:
#   one PostgreSQL server         127.0.0.1:KV_PG_PORT (55432), a cluster of its own (pg-cluster.sh)
#   two application servers       KV_APP_ADDRESS (127.0.0.2) ports KV_APP_PORTS ("55211 55212")
#   three job runners             kvtr42-reportd --serve, woken by the database's notifications
#   two client machines           each naming one application server, with its credentials
# Every machine is an installation folder of its own below the deployment folder (KV_DEPLOY_DIR,
# relative to the project folder; build/deployment): app1, app2, runner1..3, client1, client2;
# run/ holds the pids and logs of the programs. The client settings name the servers by 127.0.0.2
# because 127.0.0.1 means "create the server in the client's process".
#
#   scripts/deploy-pg.sh [up]    builds (scripts/setup.sh), brings a running deployment down, starts
#                                everything, then proves it: the host shell of each client makes a
#                                background request through its application server, the runners
#                                run both jobs, and the report files are named. Any step that fails
#                                ends the script with exit code 1 and the tail of the log that says
#                                why; what runs stays up for inspection (bring it down with "down").
#   scripts/deploy-pg.sh down    stops the runners, the application servers and the cluster (which
#                                is removed); the installation folders and logs stay
#   scripts/deploy-pg.sh status  which of the programs run
# KV_DEPLOY_WAIT: how long to wait for a job to end (60 seconds). KV_BUILD_DIR: the build (build).
# Root or not: the cluster belongs to the "postgres" account when run as root (pg-cluster.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
command=${1:-up}
build=$(realpath -m "${KV_BUILD_DIR:-build}")
deploy=$(realpath -m "${KV_DEPLOY_DIR:-build/deployment}")
pg_port=${KV_PG_PORT:-55432}
address=${KV_APP_ADDRESS:-127.0.0.2}
read -r -a app_ports <<<"${KV_APP_PORTS:-55211 55212}"
wait_for=${KV_DEPLOY_WAIT:-60}
runners=(runner1 runner2 runner3)
run=$deploy/run
marker=$deploy/.kvtr42-deployment
# Below /tmp, which the cluster's owner can reach; named after the deployment folder, so "down"
# finds it whatever the environment says then.
cluster=/tmp/kvtr42-deploy-$(printf %s "$deploy" | md5sum | cut -c1-10)
pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1 || true)
app_user=kvtr42-client
started=

say() { printf '%s\n' "$*"; }
fail() {
  printf 'deploy-pg: %s\n' "$1" >&2
  shift
  for log in "$@"; do
    [ -s "$log" ] || continue
    printf -- '--- last lines of %s\n' "$log" >&2
    # The programs' logs are in the database code page (GBK), the host shell writes UTF-8.
    if iconv -f UTF-8 -t UTF-8 "$log" >/dev/null 2>&1; then
      tail -n 20 "$log" >&2
    else
      tail -n 20 "$log" | iconv -f GBK -t UTF-8 -c >&2
    fi
  done
  [ -n "$started" ] && printf 'deploy-pg: what runs stays up; stop it with: scripts/deploy-pg.sh down\n' >&2
  exit 1
}

# The programs of an installation find it through these, as on a machine of its own.
in_machine() {
  local inst=$1
  shift
  "$inst/environment.sh" "$@"
}

# The settings' scrambled form of a password: character k (from 1) rotated right by k mod 8 bits,
# as two hexadecimal digits (src/runtime/PasswordScramble.h). ASCII passwords only.
scramble() {
  local text=$1 out='' i b k
  for ((i = 0; i < ${#text}; i++)); do
    b=$(LC_ALL=C printf '%d' "'${text:i:1}")
    k=$(((i + 1) % 8))
    out+=$(printf '%02x' $((((b >> k) | (b << (8 - k))) & 255)))
  done
  printf '%s' "$out"
}

# A program of ours runs under the pid of its file: line 1 the pid, line 2 the program. A pid that
# another program has taken since is left alone.
pid_of() {
  local file=$run/$1.pid pid program
  [ -f "$file" ] || return 1
  { read -r pid && read -r program; } <"$file" || return 1
  [ -r "/proc/$pid/cmdline" ] || return 1
  [ "$(tr '\0' '\n' <"/proc/$pid/cmdline" | head -n 1)" = "$program" ] || return 1
  printf '%s' "$pid"
}

start_program() {
  local name=$1 inst=$2
  shift 2
  # A session of its own: the programs outlive this script and the terminal it ran in.
  (cd "$inst" && . "$inst/environment.sh" && exec setsid "$@") </dev/null >"$run/$name.log" 2>&1 &
  printf '%s\n%s\n' "$!" "$1" >"$run/$name.pid"
}

stop_program() {
  local name=$1 pid i
  if pid=$(pid_of "$name"); then
    kill -TERM "$pid" 2>/dev/null || true
    # A runner finishes the job it is running before it exits.
    for ((i = 0; i < 300; i++)); do
      pid_of "$name" >/dev/null || break
      sleep 0.1
    done
    if pid_of "$name" >/dev/null; then
      say "  $name ($pid) did not stop in 30 s: killed"
      kill -KILL "$pid" 2>/dev/null || true
    else
      say "  $name ($pid) stopped"
    fi
  fi
  rm -f "$run/$name.pid"
}

psql_deploy() { "$pgbin/psql" -h 127.0.0.1 -p "$1" -U kvtr42 -d kvtr42 -Atqc "$2"; }

port_taken() { (exec 3<>"/dev/tcp/$1/$2") 2>/dev/null; }

down() {
  [ -d "$run" ] || [ -d "$cluster" ] || { say "no deployment in $deploy"; return 0; }
  say "bringing the deployment in $deploy down"
  local name
  for name in "${runners[@]}" app1 app2; do stop_program "$name"; done
  if [ -d "$cluster" ]; then
    scripts/pg-cluster.sh destroy "$cluster"
    say "  PostgreSQL cluster $cluster removed"
  fi
}

status() {
  if [ ! -d "$run" ]; then
    say "no deployment in $deploy"
    return 0
  fi
  local port name pid any=0
  port=$(cat "$run/pg-port" 2>/dev/null || echo "$pg_port")
  if [ -d "$cluster" ] && psql_deploy "$port" "SELECT 1" >/dev/null 2>&1; then
    say "PostgreSQL    127.0.0.1:$port  running  (cluster $cluster)"
    any=1
  else
    say "PostgreSQL    127.0.0.1:$port  not running"
  fi
  for name in app1 app2 "${runners[@]}"; do
    if pid=$(pid_of "$name"); then
      say "$(printf '%-13s pid %-8s running  (%s)' "$name" "$pid" "$run/$name.log")"
      any=1
    else
      say "$(printf '%-13s %-12s not running' "$name" '')"
    fi
  done
  [ "$any" = 1 ] || say "(nothing runs)"
}

# The number of the job the host shell's request made, from its output; fails without one.
request() {
  local client=$1 output
  output=$(in_machine "$client" env LC_CTYPE=zh_CN.GBK "$build/apps/hostshell/hostshell" \
    --plugin "$client/C_PKG/Kvtr42C.so" --execute 2 --value rg04=1 --value chk10=True --value cbo08=6 \
    --value chkHTML=true 2>&1) || true
  printf '%s\n' "$output" >"$run/$(basename "$client")-request.log"
  local job
  job=$(printf '%s\n' "$output" | sed -n 's/^ResultCode -> 1, ResultValue -> "\([0-9]*\)"$/\1/p')
  [ -n "$job" ] || return 1
  printf '%s' "$job"
}

# Waits until the job has ended; fails unless it ended Done.
await_done() {
  local job=$1 deadline state
  deadline=$((SECONDS + wait_for))
  while :; do
    state=$(in_machine "$deploy/app1" "$build/apps/reportctl/kvtr42-jobs" show "$job" 2>/dev/null |
      sed -n 's/^status *\([A-Za-z]*\) since.*/\1/p')
    case "$state" in
      Done) return 0 ;;
      Failed | Cancelled)
        in_machine "$deploy/app1" "$build/apps/reportctl/kvtr42-jobs" show "$job" >"$run/job-$job.txt" 2>&1 || true
        fail "job $job ended $state" "$run/job-$job.txt" "$deploy"/runner*/Log/Alert_ReportRunner_*.log ;;
    esac
    [ "$SECONDS" -lt "$deadline" ] ||
      fail "job $job is not done after $wait_for s (status: ${state:-unknown})" "$run"/runner*.log \
        "$deploy"/runner*/Log/Alert_ReportRunner_*.log
    sleep 0.5
  done
}

# The runner whose log says it started the job.
runner_of() {
  local name
  for name in "${runners[@]}"; do
    if cat "$deploy/$name"/Log/Alert_ReportRunner_*.log 2>/dev/null | grep -q "job $1 started"; then
      printf '%s' "$name"
      return 0
    fi
  done
  printf 'an unknown runner'
}

# The report files of the job's run, each checked to exist with content.
show_outputs() {
  local job=$1 files file
  files=$(in_machine "$deploy/app1" "$build/apps/reportctl/kvtr42-jobs" outputs "$job") ||
    fail "the job tool names no report files of job $job"
  [ -n "$files" ] || fail "job $job made no report files"
  while IFS= read -r file; do
    [ -s "$file" ] || fail "report file $file of job $job is missing or empty"
    say "    $file"
  done <<<"$files"
}

up() {
  [ ${#app_ports[@]} = 2 ] || fail "KV_APP_PORTS names two ports, not \"${app_ports[*]}\""
  [ -n "$pgbin" ] && [ -x "$pgbin/psql" ] || fail "PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/psql)"
  if [ -d "$deploy" ] && [ ! -f "$marker" ] && [ -n "$(ls -A "$deploy")" ]; then
    fail "$deploy holds files of something else; set KV_DEPLOY_DIR to an empty or new folder"
  fi
  scripts/setup.sh
  down
  local port
  port_taken 127.0.0.1 "$pg_port" && fail "127.0.0.1:$pg_port is taken by another program (KV_PG_PORT)"
  for port in "${app_ports[@]}"; do port_taken "$address" "$port" && fail "$address:$port is taken by another program (KV_APP_PORTS)"; done

  say "laying out the deployment in $deploy"
  mkdir -p "$deploy"
  touch "$marker"
  local name
  for name in app1 app2 "${runners[@]}" client1 client2 run; do rm -rf "${deploy:?}/$name"; done
  mkdir -p "$run"
  printf '%s\n' "$pg_port" >"$run/pg-port"

  local uri
  uri=$(scripts/pg-cluster.sh start "$cluster" "$pg_port") || fail "the PostgreSQL cluster does not start" "$cluster/server.log"
  started=1
  say "  PostgreSQL $uri (cluster $cluster)"

  # The application servers and the runners share the database and a secret; a fresh secret for
  # every deployment, kept only in the settings files (in their scrambled form).
  local secret password
  secret=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
  password=$(scramble "$secret")
  local settings=$run/TrovaneS.ini
  cat >"$settings" <<EOF
; The server settings of every server machine of the deployment (scripts/deploy-pg.sh).
[DBE Setting]
MainDBType=PostgreSQL
MainServerName=127.0.0.1:$pg_port
MainDBName=kvtr42
MainUserName=kvtr42
MainConnectionTimeOut=10

[AppServer]
UserName=$app_user
Password=$password
EOF
  # The first server machine's layout fills the database with the demo data; the others share it.
  local demo=${KV_DEMO_ORDERS:-3000}
  for name in app1 app2 "${runners[@]}"; do
    mkdir -p "$deploy/$name"
    install -m 600 "$settings" "$deploy/$name/TrovaneS.ini"
    KV_DEMO_ORDERS=$demo scripts/make-installation.sh "$build" "$deploy/$name" >/dev/null 2>"$run/layout-$name.log" ||
      fail "the installation $name cannot be laid out" "$run/layout-$name.log"
    demo=none
  done
  local orders
  orders=$(psql_deploy "$pg_port" "SELECT count(*) FROM RMATA") || fail "the demo data are not in PostgreSQL" "$run/layout-app1.log"
  [ -e "$deploy/app1/kvtr42.db" ] && fail "the server installation made a database file of its own instead of using PostgreSQL"
  say "  demo data: $orders repair-call orders in PostgreSQL"

  # Client machines: no database and no server settings, only the address of their application
  # server and the credentials it takes.
  local i
  for i in 1 2; do
    local client=$deploy/client$i
    KV_DEMO_ORDERS=none scripts/make-installation.sh "$build" "$client" >/dev/null 2>"$run/layout-client$i.log" ||
      fail "the installation client$i cannot be laid out" "$run/layout-client$i.log"
    {
      printf '; The client settings of client machine %s (scripts/deploy-pg.sh).\n[Server Information]\n' "$i"
      printf 'ComputerName=%s\nServerPort=%s\nSupportCallBack=0\nUserName=%s\nPassword=%s\n\n' \
        "$address" "${app_ports[i - 1]}" "$app_user" "$password"
      # The rest of the installation's client settings as they were laid out.
      awk '/^\[/ { keep = ($0 != "[Server Information]") } keep' "$client/TrovaneC.ini"
    } >"$client/TrovaneC.ini.new"
    chmod 600 "$client/TrovaneC.ini.new"
    mv "$client/TrovaneC.ini.new" "$client/TrovaneC.ini"
  done

  for i in 1 2; do
    start_program "app$i" "$deploy/app$i" "$build/apps/appserver/kvtr42-appserver" --address "$address" --port "${app_ports[i - 1]}"
  done
  for name in "${runners[@]}"; do
    start_program "$name" "$deploy/$name" "$build/apps/reportd/kvtr42-reportd" --serve
  done
  local deadline=$((SECONDS + 20))
  for i in 1 2; do
    until grep -q '^listening ' "$run/app$i.log" 2>/dev/null; do
      pid_of "app$i" >/dev/null || fail "application server $i did not start" "$run/app$i.log"
      [ "$SECONDS" -lt "$deadline" ] || fail "application server $i does not listen after 20 s" "$run/app$i.log"
      sleep 0.1
    done
    say "  application server $i: $address:${app_ports[i - 1]} (pid $(pid_of "app$i"))"
  done
  # A runner waits for work on its own LISTEN session.
  local listening=0
  until [ "$listening" -ge ${#runners[@]} ]; do
    for name in "${runners[@]}"; do
      pid_of "$name" >/dev/null || fail "$name did not start" "$run/$name.log" "$deploy/$name"/Log/Alert_ReportRunner_*.log
    done
    [ "$SECONDS" -lt "$deadline" ] ||
      fail "only $listening of ${#runners[@]} runners wait for work after 20 s" "$run"/runner*.log
    sleep 0.1
    listening=$(psql_deploy "$pg_port" "SELECT count(*) FROM pg_stat_activity WHERE query LIKE 'LISTEN%'" || echo 0)
  done
  for name in "${runners[@]}"; do say "  $name: waiting for jobs (pid $(pid_of "$name"))"; done

  local job
  for i in 1 2; do
    say "request: the host shell of client$i asks application server $i for a background report"
    job=$(request "$deploy/client$i") ||
      fail "the request through application server $i made no job" "$run/client$i-request.log" "$run/app$i.log" \
        "$deploy/client$i"/Log/*.log "$deploy/app$i"/Log/*.log
    await_done "$job"
    say "  job $job Done, run by $(runner_of "$job"); its report files:"
    show_outputs "$job"
  done
  say "the jobs of the shared database, as application server 2's installation lists them:"
  # The table rows only; the tool continues a multi-line result on lines of their own. It prints
  # in the terminal's encoding already.
  in_machine "$deploy/app2" "$build/apps/reportctl/kvtr42-jobs" list |
    grep -E '^(job|[0-9]{8}) ' | sed 's/^/  /'
  say "deployment up in $deploy (logs in $run); bring it down with: scripts/deploy-pg.sh down"
}

case "$command" in
  up) up ;;
  down) down ;;
  status) status ;;
  *)
    echo "usage: $0 [up|down|status]" >&2
    exit 2
    ;;
esac
