#!/usr/bin/env bash
# Lays out an installation folder from data/ and the built libraries:
#   <dir>/registry.ini        the registry stand-in naming <dir> as "ClientPath"
#   <dir>/TrovaneC.ini        client settings (server on this machine)
#   <dir>/automation.ini      automation classes and the service libraries beside it
#   <dir>/hostdata.ini, messages.ini   what the host's objects answer; messages.CHT.ini, messages.ENG.ini
#                             the catalogue in the other interface languages
#   <dir>/C_PKG/Kvtr42C.so    the plug-in;  <dir>/S_PKG/KVTR42S.so  its server module
#   <dir>/MultiLanguage/CHS|CHT|ENG/*.Lng   the language packs
#   <dir>/Log/  the logs
#   <dir>/environment.sh      the installation's environment (ZNP_INSTALL, ZNP_REGISTRY,
#                             ZNP_AUTOMATION, ZNP_LIBRARY_PATH): sourced by the scripts, or run as
#                             "<dir>/environment.sh COMMAND ARGS..." to run one command in it
#   <dir>/kvtr42.db           the installation database with the demo repair-call orders
#                             (KV_DEMO_ORDERS, 3000 by default, seed 42: the same data every time;
#                             "none": no demo data, for an installation sharing a database that
#                             another one filled)
# Server settings already in DIR (TrovaneS.ini) are kept, and the demo data go to the database they
# choose (a PostgreSQL server): the installation's own settings count, never those of the registry
# the caller may have set (ZNP_REGISTRY), which may name another installation's database.
# KV_UI_CODEPAGE=936|950|437 sets the installation's user-interface code page (section "CodePage"
# of TrovaneC.ini); without it the machine's code page counts.
# usage: scripts/make-installation.sh BUILD_DIR INSTALL_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "$1")
inst=$(realpath -m "$2")
mkdir -p "$inst/Log" "$inst/C_PKG" "$inst/S_PKG"
cp data/TrovaneC.ini data/automation.ini data/hostdata.ini data/messages*.ini "$inst/"
rm -rf "$inst/MultiLanguage"
cp -r data/MultiLanguage "$inst/"
if [ -n "${KV_UI_CODEPAGE:-}" ]; then
  printf '\n[CodePage]\nUICodePage=%s\n' "$KV_UI_CODEPAGE" >> "$inst/TrovaneC.ini"
fi
find "$build/services" -maxdepth 2 -name '*.so' -exec cp {} "$inst/" \;
cp "$build/Kvtr42C.so" "$inst/C_PKG/"
cp "$build/services/kvtr42s/KVTR42S.so" "$inst/S_PKG/"
printf '[HKEY_LOCAL_MACHINE\\Software\\ZNP\\Trovane]\nClientPath=%s\nServerPath=%s\nProfileType=0\n' "$inst" "$inst" > "$inst/registry.ini"
# Module self-update is off: this installation has no update source ("GoAhead" 1 turns it on).
printf '\n[HKEY_LOCAL_MACHINE\\Software\\PLQR\\Hobrand]\nGoAhead=0\n' >> "$inst/registry.ini"
# The one place the installation's variables are spelled out; every script takes them from here.
{
  printf '#!/usr/bin/env bash\n'
  printf '# The environment of this installation, written by scripts/make-installation.sh.\n'
  printf '# Source it (". <installation>/environment.sh"), or run a command in it:\n'
  printf '#   <installation>/environment.sh COMMAND [ARGS...]\n'
  printf 'export ZNP_INSTALL=%q\n' "$inst"
  printf 'export ZNP_REGISTRY=%q\n' "$inst/registry.ini"
  printf 'export ZNP_AUTOMATION=%q\n' "$inst/automation.ini"
  printf 'export ZNP_LIBRARY_PATH=%q\n' "$inst"
  # Run rather than sourced: the command follows (a sourcing script's own name is never this one).
  printf 'if [ "${0##*/}" = environment.sh ] && [ $# -gt 0 ]; then exec "$@"; fi\n'
} >"$inst/environment.sh"
chmod +x "$inst/environment.sh"
if [ "${KV_DEMO_ORDERS:-}" != none ]; then
  "$inst/environment.sh" "$build/apps/demodata/kvtr42-demo-data" --orders "${KV_DEMO_ORDERS:-3000}" --seed 42 >&2
fi
echo "$inst"
