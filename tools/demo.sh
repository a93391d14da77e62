#!/usr/bin/env bash
# The demo: a generated sample drive, then the cure module's main job on it.
set -euo pipefail
bin=${1:-build/demo}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/c"
printf '\xE9\x00\x00Hello' > "$work/c/HELLO.COM"
echo "sample drive: $work/c"
RAVEX_DRIVES="C=$work/c" RAVEX_KEYS=/dev/null "$bin/ravexcm" /C C: || true
echo "demo finished"
