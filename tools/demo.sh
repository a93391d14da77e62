#!/usr/bin/env bash
# The demo: a generated sample disk; the checker lists it and the cure module
# builds its CureTable; then files change, the checker reports the changes and
# the cure module brings the table up to date.  In a terminal the cure
# module's own screens are shown; without one it runs headless.
set -euo pipefail
bin=${1:-build/demo}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/c"
: > "$work/no-keys"
export RAVEX_DRIVES="C=$work/c"

cure() {
  local status=0 start end
  start=$(date +%s%N)
  if [ -t 1 ] && [ -t 0 ]; then
    "$bin/ravexcm" /C C: || status=$?
  else
    RAVEX_KEYS="$work/no-keys" "$bin/ravexcm" /C C: || status=$?
  fi
  end=$(date +%s%N)
  printf 'ravexcm /C C: ended with exit code %d after %d ms\n' "$status" $(((end - start) / 1000000))
}

echo "== a sample disk in $work/c"
"$bin/ravexdemo" files "$work/c"
echo "== ravexchk C: lists the disk"
"$bin/ravexchk" C:
echo "== ravexcm /C C: builds the table"
cure
"$bin/ravexdemo" show "$work/c"
echo "== files change"
"$bin/ravexdemo" change "$work/c"
echo "== ravexchk C: reports the changes"
"$bin/ravexchk" C:
echo "== ravexcm /C C: brings the table up to date"
cure
"$bin/ravexdemo" show "$work/c"
echo "demo finished"
