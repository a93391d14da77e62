#!/usr/bin/env bash
# The demo, the whole cycle: a generated sample disk; the checker lists it
# and the cure module builds its CureTable; files change, the checker reports
# the changes and the cure module brings the table up to date.  Then one
# program catches an inert test infection, the checker (--cure) asks for its
# restoration, and the cure module rebuilds it from a write-protected A:.
# In a terminal the cure module's own screens are shown; without one it runs
# headless from a key script.
set -euo pipefail
bin=${1:-build/demo}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/c" "$work/a"
: > "$work/no-keys"
export RAVEX_DRIVES="C=$work/c"

interactive() { [ -t 1 ] && [ -t 0 ]; }

cure() {
  local status=0 start end drive=${1:-C:}
  start=$(date +%s%N)
  if interactive; then
    "$bin/ravexcm" /C "$drive" || status=$?
  else
    RAVEX_KEYS="$work/no-keys" "$bin/ravexcm" /C "$drive" || status=$?
  fi
  end=$(date +%s%N)
  printf 'ravexcm /C %s ended with exit code %d after %d ms\n' "$drive" "$status" $(((end - start) / 1000000))
}

digest() {
  printf '%-10s %s\n' "$1:" "$(sha256sum "$victim" | cut -d' ' -f1)"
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

echo "== a program is infected (an inert test infection: code appended, its start turned into a jump)"
victim=$work/c/DIR1/PROG006.COM
digest clean
clean_digest=$(sha256sum "$victim" | cut -d' ' -f1)
"$bin/ravexdemo" infect "$work/c" >/dev/null
digest infected
echo "== ravexchk --cure C: does not accept the change and asks for a restoration"
"$bin/ravexchk" --cure C:
echo "== ravexcm /R rebuilds it, started from a write-protected A:"
# The boot floppy: the program's own file on a drive that cannot be written.
printf 'MZ' > "$work/a/RAVEXCM.EXE"
status=0
(
  export RAVEX_DRIVES="A=$work/a,ro;C=$work/c" RAVEX_BOOT_DRIVE=A RAVEX_PROGRAM_PATH='A:\RAVEXCM.EXE'
  if interactive; then
    exec "$bin/ravexcm" /R /C
  else
    # Mark every file with Gray+ and confirm each step.
    printf 'Gray+ Enter Enter Enter Enter Enter Enter\n' > "$work/r-keys"
    RAVEX_KEYS="$work/r-keys" exec "$bin/ravexcm" /R /C
  fi
) || status=$?
printf 'ravexcm /R /C ended with exit code %d (0: every chosen file restored)\n' "$status"
digest restored
if [ "$(sha256sum "$victim" | cut -d' ' -f1)" = "$clean_digest" ]; then
  echo "the restored program is byte for byte the clean one"
else
  echo "the restored program differs from the clean one" >&2
  exit 1
fi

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
