#!/usr/bin/env bash
# Opens the report form in a window: the graphical host shell loads the plug-in on the embedded
# default installation, shows the form and, after "后台处理", the job number (and the report file
# when one was written). Needs a display (or QT_QPA_PLATFORM=offscreen to try it without one).
# Arguments go to kvtr42-gui (a host parameter array USER COMPANY DATABASE WINDOW CONTEXT).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=${KV_BUILD_DIR:-build}
inst=$(scripts/make-installation.sh "$build" "$build/installation")
. "$inst/environment.sh"
exec env LC_CTYPE=zh_CN.GBK "$build/apps/qtshell/kvtr42-gui" --plugin "$inst/C_PKG/Kvtr42C.so" "$@"
