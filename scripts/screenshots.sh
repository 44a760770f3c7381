#!/usr/bin/env bash
# Renders every page of the report form and every window it opens (the periodic page in its
# modes, the scheme dialog with its date environment, the recipient dialog, a lookup, the date
# picker, the job box and the summary) to PNG with Qt's offscreen platform (no display needed),
# in simplified Chinese, traditional Chinese (a Big5 interface) and English (code page 437 with
# the English language packs):  <DIR>/zh_CN/*.png, <DIR>/zh_TW/*.png, <DIR>/en/*.png (DIR: shots/).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=${KV_BUILD_DIR:-build}
out=$(realpath -m "${1:-shots}")
for lang in zh_CN zh_TW en; do
  case $lang in
    zh_CN) codepage=936; langtype=CHS ;;
    zh_TW) codepage=950; langtype=CHT ;;
    en) codepage=437; langtype=ENG ;;
  esac
  inst=$(KV_DEMO_ORDERS=60 KV_UI_CODEPAGE=$codepage scripts/make-installation.sh "$build" "$build/installation-$lang")
  # The machine's code page: Big5 for the traditional-Chinese interface, GBK otherwise.
  machine=zh_CN.GBK
  [ "$codepage" = 950 ] && machine=zh_TW.BIG5
  sed -i "s/^LangType=.*/LangType=$langtype/" "$inst/TrovaneC.ini"
  rm -rf "${out:?}/$lang"
  "$inst/environment.sh" env LC_CTYPE=$machine QT_QPA_PLATFORM=offscreen \
      "$build/apps/qtshell/kvtr42-gui" --plugin "$inst/C_PKG/Kvtr42C.so" --screenshots "$out/$lang"
done
echo "screenshots in $out"
