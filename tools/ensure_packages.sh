#!/usr/bin/env bash
# One place that knows what the build and the tests need from Debian. `make
# demo`, `make test` and `.ci/run` all call it: what is missing is installed
# when this user may install packages, otherwise one line says what to install.
set -euo pipefail

pkgs=(g++ cmake ninja-build make libgtest-dev libgmock-dev libbenchmark-dev
      libncurses-dev libssl-dev librust-blake3-dev clang libclang-rt-14-dev tmux dosfstools mtools python3)

# The layout check of CI (tools/format.sh).
pkgs+=(clang-format)

have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

command -v dpkg-query >/dev/null 2>&1 || exit 0 # not Debian: the build says what it lacks
need=()
for pkg in "${pkgs[@]}"; do
  have "$pkg" || need+=("$pkg")
done
((${#need[@]})) || exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    SUDO="sudo -n"
  else
    echo "missing packages; install them with: sudo apt-get install ${need[*]}" >&2
    exit 1
  fi
fi
echo "installing: ${need[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
