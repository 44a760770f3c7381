#!/usr/bin/env bash
# The host shell's whole process: load the plug-in, open, show and close the form, as
# scripts/run.sh --show does, on an installation laid out from each build folder given.
# Prints the dynamic linker's statistics (LD_DEBUG=statistics: relocations and the loader's
# time) and hyperfine's figures; with several folders hyperfine runs them in the same run, so a
# busy machine weighs on each alike.
#   bench/HostShellStart.sh [--runs N] BUILD_DIR...     (default: build)
# To see what the lean link saves: configure a second folder with -DKV_LEAN_LINK=OFF, build its
# hostshell, Kvtr42C and services, and give both folders.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=100
if [ "${1:-}" = "--runs" ]; then
  runs=$2
  shift 2
fi
[ $# -eq 0 ] && set -- build
command -v hyperfine >/dev/null || { DEBIAN_FRONTEND=noninteractive apt-get install -y -qq hyperfine >/dev/null; }
commands=()
for build in "$@"; do
  build=$(realpath "$build")
  inst=$(scripts/make-installation.sh "$build" "$build/installation")
  # The installation's variables as assignments of env, which costs the measured process less than
  # running it through the environment file.
  vars=$(env -i bash -c '. "$1" && env' _ "$inst/environment.sh" | grep '^ZNP_' | tr '\n' ' ')
  shell="env $vars$build/apps/hostshell/hostshell --plugin $inst/C_PKG/Kvtr42C.so --show"
  echo "== $build"
  # shellcheck disable=SC2086
  ${shell/#env /env LD_DEBUG=statistics } 2>&1 >/dev/null | sed -n 's/^ *[0-9]*: *//p' | grep -E 'relocations|time' | sed 's/^[[:space:]]*/  /'
  echo "  exported symbols: libznpplatform.so $(nm -D --defined-only "$build/libznpplatform.so" | wc -l)," \
    "Kvtr42C.so $(nm -D --defined-only "$inst/C_PKG/Kvtr42C.so" | wc -l)"
  commands+=("$shell")
done
json=$(mktemp)
hyperfine -N -w 5 -r "$runs" --export-json "$json" "${commands[@]}"
# Medians and CPU time: on a busy machine the mean says more about the neighbours.
python3 - "$json" "$@" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
for build, r in zip(sys.argv[2:], results):
    print(f"{build}: median {r['median'] * 1000:.1f} ms, min {r['min'] * 1000:.1f} ms, "
          f"CPU user {r['user'] * 1000:.1f} ms + system {r['system'] * 1000:.1f} ms")
PY
rm -f "$json"
