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
  local status=0 start end drive=${1:-C:}
  start=$(date +%s%N)
  if [ -t 1 ] && [ -t 0 ]; then
    "$bin/ravexcm" /C "$drive" || status=$?
  else
    RAVEX_KEYS="$work/no-keys" "$bin/ravexcm" /C "$drive" || status=$?
  fi
  end=$(date +%s%N)
  printf 'ravexcm /C %s ended with exit code %d after %d ms\n' "$drive" "$status" $(((end - start) / 1000000))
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

# The same cycle on a 1.44 MB floppy image: the drive is the image file.
floppy="$work/floppy.img"
export MTOOLS_SKIP_CHECK=1
echo "== a floppy image $floppy, filled with mtools"
mkfs.fat -C "$floppy" 1440 >/dev/null
"$bin/ravexdemo" floppy "$work/f"
mcopy -i "$floppy" "$work/f"/* ::/
export RAVEX_DRIVES="A=$floppy"
echo "== ravexchk A: lists the floppy"
"$bin/ravexchk" A:
echo "== ravexcm /C A: builds the table on the floppy"
cure A:
"$bin/ravexdemo" show "$floppy" A
echo "== files change on the floppy"
"$bin/ravexdemo" floppy "$work/f2" changed
mcopy -o -i "$floppy" "$work/f2"/* ::/
mdel -i "$floppy" ::/README.TXT
echo "== ravexchk A: reports the changes"
"$bin/ravexchk" A:
echo "== ravexcm /C A: brings the floppy's table up to date"
cure A:
"$bin/ravexdemo" show "$floppy" A
echo "== fsck.fat -n: the floppy is clean"
fsck.fat -n "$floppy"
mdir -i "$floppy" ::/
echo "demo finished"
