#!/usr/bin/env bash
# Renders the report form's option pages, its periodic page and the box that reports a submitted
# job to PNG with Qt's offscreen platform (no display needed), in simplified Chinese, traditional
# Chinese and English:  <DIR>/zh_CN/*.png, <DIR>/zh_TW/*.png, <DIR>/en/*.png (DIR: shots/).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=${KV_BUILD_DIR:-build}
out=$(realpath -m "${1:-shots}")
for lang in zh_CN zh_TW en; do
  inst=$(scripts/make-installation.sh "$build" "$build/installation-$lang")
  captions=()
  case $lang in
    zh_CN) codepage=936; langtype=CHS ;;
    # A Big5 interface: the form converts its texts on its first show.
    zh_TW) codepage=950; langtype=CHT ;;
    # English: the installation's English packs and messages.
    en) codepage=437; langtype=ENG ;;
  esac
  machine=zh_CN.GBK
  [ "$codepage" = 950 ] && machine=zh_TW.BIG5
  sed -i "s/^LangType=.*/LangType=$langtype/" "$inst/TrovaneC.ini"
  printf '\n[CodePage]\nUICodePage=%s\n' "$codepage" >> "$inst/TrovaneC.ini"
  env ZNP_REGISTRY="$inst/registry.ini" ZNP_INSTALL="$inst" ZNP_AUTOMATION="$inst/automation.ini" \
      ZNP_LIBRARY_PATH="$inst" LC_CTYPE=$machine QT_QPA_PLATFORM=offscreen \
      "$build/apps/qtshell/kvtr42-gui" --plugin "$inst/C_PKG/Kvtr42C.so" --screenshots "$out/$lang" "${captions[@]}"
done
echo "screenshots in $out"
