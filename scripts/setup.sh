#!/usr/bin/env bash
# Installs what the build needs (Debian packages), then configures and builds into build/.
# Safe to run again: installs only what is missing and builds incrementally.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libopencc-dev opencc libcurl4-openssl-dev libpugixml-dev locales libsqlite3-dev
          libarchive-dev
          # the remote application server and its connector: HTTP, TLS, request signatures
          libssl-dev openssl)
# The repair-call list's outputs (PDF in a CJK font), its web viewer, and what its tests open
# the outputs with (pdftotext, a headless browser).
packages+=(libcairo2-dev fonts-noto-cjk libcpp-httplib-dev poppler-utils chromium)
# The Qt window of the forms; a virtual X server and its keyboard and mouse for the test that
# drives the window as a person does.
packages+=(qt6-base-dev fonts-liberation xvfb xdotool)
# The language-pack generator, which a test runs to see that the shipped packs are current.
packages+=(python3)
# PostgreSQL as the shared store of several application servers and runners (libpq), and the
# server the tests and the deployment script start in folders of their own.
packages+=(libpq-dev postgresql)
# The repair-call list's Excel workbook, and what its tests read the workbook back with.
packages+=(libxlsxwriter-dev python3-openpyxl)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi

# A locale that writes numbers with a decimal comma, so the tests can show that number texts do
# not follow the locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  echo "Generating the locale de_DE.UTF-8"
  if [ -f /etc/locale.gen ] && grep -q 'de_DE.UTF-8 UTF-8' /etc/locale.gen; then
    sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  else
    echo "de_DE.UTF-8 UTF-8" >> /etc/locale.gen
  fi
  locale-gen >/dev/null
fi

# KV_SETUP_ONLY=1: the packages only (for scripts that configure builds of their own).
[ -n "${KV_SETUP_ONLY:-}" ] && exit 0

# Every script configures build/ the same way (warnings fail the build: the code stays
# warning-free), so the main job and the tests share one build and neither recompiles the other's.
build_dir=${KV_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=${KV_BUILD_TYPE:-RelWithDebInfo} -DKV_WERROR=ON "$@" >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
