#!/usr/bin/env bash
# The main job: sets up and builds, lays out the embedded default installation, then lets the host
# shell load the plug-in and open the repair-call list form on it. Arguments go to the host shell
# (for instance: --show, --execute 0, or a host parameter array USER COMPANY DATABASE WINDOW CONTEXT).
# Without arguments it takes the whole road of a background request: the shell fills conditions,
# presses "后台处理", the job runner runs the job, and the report it made is named. Whenever the
# shell was asked for background processing ("--execute 2"), the runner runs what is due.
# --ui-codepage 936|950|437 (first argument) makes the installation's interface simplified
# Chinese, traditional Chinese or English; --captions prints the form's captions.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--ui-codepage" ] && [ $# -ge 2 ]; then
  export KV_UI_CODEPAGE=$2
  shift 2
fi
scripts/setup.sh
build=${KV_BUILD_DIR:-build}
inst=$(scripts/make-installation.sh "$build" "$build/installation")
. "$inst/environment.sh"
# The program's texts are simplified Chinese: the plug-in runs as on a GBK machine (code page
# 936), or on a Big5 machine (950) for a traditional-Chinese interface; the shell prints its texts
# as UTF-8.
machine=zh_CN.GBK
[ "${KV_UI_CODEPAGE:-}" = 950 ] && machine=zh_TW.BIG5
[ $# -eq 0 ] && set -- --execute 2 --value rg04=1 --value chk10=True --value cbo08=6 --value chkHTML=true
env LC_CTYPE=$machine "$build/apps/hostshell/hostshell" --plugin "$inst/C_PKG/Kvtr42C.so" "$@"
background=
prev=
for arg in "$@"; do
  [ "$prev" = "--execute" ] && [ "$arg" = "2" ] && background=1
  prev=$arg
done
if [ -n "$background" ]; then
  "$build/apps/reportd/kvtr42-reportd" --once
  "$build/apps/reportctl/kvtr42-jobs" outputs
fi
