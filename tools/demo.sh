#!/usr/bin/env bash
# The demo: a generated sample drive, then the cure module's main job on it:
# the first creation of the table, an update after changes, and a run with
# nothing left to do.
set -euo pipefail
bin=${1:-build/demo}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/c"
: > "$work/no-keys"
echo Enter > "$work/enter"
echo "sample drive: $work/c"

run() {
  local keys=$1
  local status=0
  RAVEX_DRIVES="C=$work/c" RAVEX_KEYS="$keys" RAVEX_SCREEN="$work/screen" \
    "$bin/ravexcm" /C C: || status=$?
  echo "ravexcm /C C: ended with exit code $status"
}

if [ -x "$bin/ravexdemo" ]; then
  echo "== the checker lists the disk"
  "$bin/ravexdemo" create "$work/c"
  echo "== the cure module builds the table"
  run "$work/no-keys"
  "$bin/ravexdemo" show "$work/c"
  echo "== files change; the checker reports them"
  "$bin/ravexdemo" update "$work/c"
  echo "== the cure module brings the table up to date"
  run "$work/no-keys"
  "$bin/ravexdemo" show "$work/c"
  echo "== nothing left to do (the message is answered with Enter)"
  run "$work/enter"
  grep -o "Файл пеpедачи инфоpмации обpаботан." "$work/screen" | head -1 || true
else
  printf '\xE9\x00\x00Hello' > "$work/c/HELLO.COM"
  run "$work/enter"
fi
echo "demo finished"
