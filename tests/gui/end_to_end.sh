#!/usr/bin/env bash
# kvtr42-gui as a person uses it, on a virtual X server: the program is started, the conditions
# are typed (the order range, Enter between its ends), "后台处理" is clicked, the job box is
# confirmed and the summary read; the program must end with exit code 0 and the job must be in
# the installation's database. Then (simplified Chinese) a request with its completion notice:
# the summary's "我的请求" opens the person's requests, the runner runs the job and the message
# center's pop-up comes over them. A screenshot of every step is kept in ARTIFACTS.
#
#   tests/gui/end_to_end.sh BUILD_DIR ARTIFACTS [CODEPAGE]
#
# Exit 77 (skipped) only where no X server can be started.
set -uo pipefail
build=$(realpath "$1")
out=$(realpath -m "$2")
codepage=${3:-936}
src=$(cd "$(dirname "$0")/../.." && pwd)
rm -rf "$out"
mkdir -p "$out"

if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  echo "Xvfb or xdotool is not installed (scripts/setup.sh installs them): skipped"
  exit 77
fi

# A display of our own.
xvfb_pid=
display=
start_display() {
  display=
  for n in $(seq 73 99); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >>"$out/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do
      DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1 && { display=":$n"; break; }
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    [ -n "$display" ] && return 0
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
  done
  return 1
}
if ! start_display; then
  echo "no X server could be started: skipped"
  cat "$out/xvfb.log"
  exit 77
fi
gui_pid=
cleanup() {
  [ -n "$gui_pid" ] && kill "$gui_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT
export DISPLAY=$display

fail() {
  echo "FAILED: $*"
  shot "failure"
  echo "--- kvtr42-gui's output"
  cat "$out/gui.log" 2>/dev/null
  exit 1
}
step=0
shot() {
  step=$((step + 1))
  "$build/tests/kvtr42-screengrab" "$out/$(printf '%02d' "$step")-$1.png" || echo "no screenshot of $1"
}
# The newest visible window of the program that is not one of "$@" (waits up to 10 s); it gets
# the keyboard, as a desktop gives it to a window that opens.
next_window() {
  for _ in $(seq 100); do
    local w
    for w in $(xdotool search --onlyvisible --pid "$gui_pid" 2>/dev/null); do
      case " $* " in *" $w "*) continue ;; esac
      xdotool windowfocus --sync "$w" 2>/dev/null
      echo "$w"
      return 0
    done
    sleep 0.1
  done
  return 1
}

inst=$(KV_DEMO_ORDERS=60 KV_UI_CODEPAGE=$codepage "$src/scripts/make-installation.sh" "$build" "$out/installation" 2>"$out/install.log" | tail -1)
[ -d "$inst" ] || fail "no installation (see install.log)"
. "$inst/environment.sh"

# Under the sanitizers the window's allocations are traced through Qt's own frames too (Qt has no
# frame pointers), so that what Qt's D-Bus module keeps is told apart from a leak of ours
# (scripts/lsan.supp); other builds ignore the variable.
start_gui() {
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0" \
    LC_CTYPE=zh_CN.GBK QT_QPA_PLATFORM=xcb "$build/apps/qtshell/kvtr42-gui" --plugin "$inst/C_PKG/Kvtr42C.so" >"$out/gui.log" 2>&1 &
  gui_pid=$!
}
start_gui

# 1. The form's window comes up with the keyboard in the first condition. A display that went
#    away under a loaded machine (the program could not connect to it) is started once more.
if ! form=$(next_window) && grep -q 'could not connect to display' "$out/gui.log"; then
  echo "the display $display went away; starting another"
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  start_display || fail "no X server could be started again"
  export DISPLAY=$display
  start_gui
  form=$(next_window) || fail "the form's window did not come up"
fi
[ -n "$form" ] || fail "the form's window did not come up"
sleep 0.5
shot opened

# 2. The order range, where the keyboard is when the form opens: its begin typed, Enter to its
#    end, the end typed.
xdotool type --delay 40 "C0001"
xdotool key Return
xdotool type --delay 40 "C0050"
sleep 0.3
shot conditions

# 3. "后台处理": the OK button sits in the bottom panel (43 high) at 195, 7 (81 x 29).
eval "$(xdotool getwindowgeometry --shell "$form")"
xdotool mousemove "$((X + 195 + 40))" "$((Y + HEIGHT - 43 + 7 + 14))" click 1
box=$(next_window "$form") || fail "no box after 后台处理"
sleep 0.3
shot job-box

# 4. The box confirmed, the form closes and the summary tells the job and its report.
xdotool key Return
summary=$(next_window "$form" "$box") || fail "no summary after the job box"
sleep 0.3
shot summary
xdotool windowfocus --sync "$summary" 2>/dev/null
xdotool key Return

for _ in $(seq 100); do kill -0 "$gui_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$gui_pid" 2>/dev/null && fail "kvtr42-gui did not end after the summary"
wait "$gui_pid"
code=$?
gui_pid=
[ "$code" = 0 ] || fail "kvtr42-gui ended with exit code $code"

# 5. The job is in the installation's database.
job=$(sed -n 's/^.*\(作业编号\|作業編號\|Job number\): *\([0-9A-Za-z]*\).*$/\2/p' "$out/gui.log" | head -1)
[ -n "$job" ] || fail "the summary named no job"
"$build/apps/reportctl/kvtr42-jobs" show "$job" >"$out/job.txt" 2>&1 || fail "job $job is not in the database: $(cat "$out/job.txt")"
echo "job $job submitted through the window"
cat "$out/job.txt"

# 6. The road on: a request with its completion notice, "我的请求" from the summary, and the
#    message center's pop-up the moment the runner has run it (simplified-Chinese layout only:
#    the clicks go by place).
if [ "$codepage" = 936 ]; then
  start_gui
  form=$(next_window) || fail "the form's window did not come up again"
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$form")"
  # "系统选项", then "完成后通知" (the current user, told on screen).
  xdotool mousemove "$((X + 345))" "$((Y + 15))" click 1
  sleep 0.3
  xdotool mousemove "$((X + 404))" "$((Y + 158))" click 1
  sleep 0.3
  shot notify
  xdotool mousemove "$((X + 195 + 40))" "$((Y + HEIGHT - 43 + 7 + 14))" click 1
  box=$(next_window "$form") || fail "no box after 后台处理 with a notice"
  xdotool key Return
  summary=$(next_window "$form" "$box") || fail "no summary after the second job box"
  sleep 0.3
  # "我的请求" sits left of the default button "确定".
  xdotool windowfocus --sync "$summary" 2>/dev/null
  xdotool key shift+Tab space
  requests=$(next_window "$form" "$box" "$summary") || fail "\"我的请求\" did not open"
  sleep 0.3
  shot my-requests
  "$build/apps/reportd/kvtr42-reportd" --once >"$out/runner.log" 2>&1 || fail "the runner failed: $(cat "$out/runner.log")"
  notice=$(next_window "$form" "$box" "$summary" "$requests") || fail "no pop-up after the run"
  sleep 0.3
  shot pop-up
  xdotool search --onlyvisible --pid "$gui_pid" --name "消息中心" >/dev/null || fail "the new window is not the message center's"
  # Escape closes the pop-up, then "我的请求"; the program ends with it.
  for _ in $(seq 5); do
    w=$(xdotool search --onlyvisible --pid "$gui_pid" 2>/dev/null | tail -1)
    [ -n "$w" ] || break
    xdotool windowfocus --sync "$w" 2>/dev/null
    xdotool key Escape
    sleep 0.5
  done
  for _ in $(seq 100); do kill -0 "$gui_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$gui_pid" 2>/dev/null && fail "kvtr42-gui did not end when \"我的请求\" was closed"
  wait "$gui_pid"
  code=$?
  gui_pid=
  [ "$code" = 0 ] || fail "kvtr42-gui ended with exit code $code after \"我的请求\""
  echo "the notice popped up over \"我的请求\" after the run"
fi
echo "screenshots in $out"
exit 0
