#!/usr/bin/env bash
# The checker's speed and memory against plain tools on the same files,
# side by side in one run (warm cache: every tree is read once before it is
# timed).
#
#   bench/checker_vs_find.sh [CORPUS_DIR]
#
# 1. Full check (--full) of a corpus of executables against `cat` of the same
#    files.  With CORPUS_DIR that corpus is used; otherwise the MZ executables
#    found under /usr and generated MZ and COM files, about 400 MB together.
#    Target: checker throughput / cat throughput of 0.60 or more.
# 2. Quick check of 100,000 unchanged files against
#    `find -printf '%s %T@ %C@ %i\n'`.  Target: 2.0 or less.
# 3. Quick check of the same files with 1% changed against the quick check
#    with nothing changed plus `sha256sum` of the changed files.  Target: 2.0
#    or less.
# 4. Peak memory of a first check of 1,000,000 files, of the quick check
#    after it and of a --full check after that (BENCH_MILLION=0 skips them).
#    Target: under 400 MB.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# BUILD_DIR: an already configured build whose ravexchk is measured.
build=${BUILD_DIR:-$root/build/bench}
if [ -z "${BUILD_DIR:-}" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRAVEX_TESTS=OFF \
    -DRAVEX_BENCH=ON >/dev/null
fi
cmake --build "$build" --target ravexchk >/dev/null
chk=$build/ravexchk
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
# Seconds one command takes, its output thrown away.
timed() {
  local start end
  start=$(now)
  "$@" >/dev/null 2>&1
  end=$(now)
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
sum() { awk -v a="$1" -v b="$2" 'BEGIN { print a + b }'; }
check() { RAVEX_DRIVES="C=$1" "$chk" "${@:2}" C:; }

# --- 1. a corpus of executables ---------------------------------------------
corpus=${1:-}
if [ -z "$corpus" ]; then
  corpus=$work/corpus
  mkdir -p "$corpus/REAL" "$corpus/GEN"
  n=0
  while IFS= read -r -d '' f; do
    if [ "$(head -c 2 "$f")" = "MZ" ]; then
      n=$((n + 1))
      cp "$f" "$corpus/REAL/F$n.EXE"
    fi
  done < <(find /usr -xdev -type f \( -iname '*.exe' -o -iname '*.dll' -o -iname '*.efi' \) -print0 2>/dev/null)
  # The rest: MZ and COM images of 100 KB to 2.6 MB, random bytes after the header.
  python3 - "$corpus/GEN" <<'PY'
import os, random, sys
random.seed(15)
for i in range(300):
    size = random.randint(100_000, 2_600_000)
    head = b"MZ" if i % 3 else b"\xe9\x30\x00"
    with open(os.path.join(sys.argv[1], "P%03d.%s" % (i, "EXE" if i % 3 else "COM")), "wb") as f:
        f.write(head + os.urandom(size - len(head)))
PY
fi
files=$(find "$corpus" -type f | wc -l)
bytes=$(find "$corpus" -type f -printf '%s\n' | awk '{s += $1} END {print s}')
find "$corpus" -type f -exec cat {} + >/dev/null
check "$corpus" >/dev/null 2>&1 || true
t_cat=$(timed sh -c "find '$corpus' -type f -exec cat {} + >/dev/null")
t_full=$(timed check "$corpus" --full)
echo "full check of $files executables, $((bytes / 1000000)) MB: cat $(printf '%.3f' "$t_cat") s," \
  "ravexchk --full $(printf '%.3f' "$t_full") s; throughput ratio $(ratio "$t_cat" "$t_full") (target >= 0.60)"

# --- 2. and 3. 100,000 small files -------------------------------------------
tree=$work/tree
python3 - "$tree" <<'PY'
import os, sys
root = sys.argv[1]
for d in range(100):
    sub = os.path.join(root, "D%02d" % (d // 10), "S%02d" % d)
    os.makedirs(sub)
    for f in range(1000):
        with open(os.path.join(sub, "F%04d.COM" % f), "wb") as out:
            out.write(b"\xe9" + (b"%d-%d " % (d, f)) * (1 + f % 40))
PY
check "$tree" >/dev/null 2>&1
t_find=$(timed find "$tree" -printf '%s %T@ %C@ %i\n')
t_quick=$(timed check "$tree")
echo "quick check of 100000 unchanged files: find $(printf '%.3f' "$t_find") s," \
  "ravexchk $(printf '%.3f' "$t_quick") s; ratio $(ratio "$t_quick" "$t_find") (target <= 2.0)"
changed=$work/changed
find "$tree" -name 'F000?.COM' > "$changed"
while read -r f; do printf 'changed' >> "$f"; done < "$changed"
t_sum=$(timed sh -c "xargs sha256sum < '$changed'")
t_one=$(timed check "$tree")
echo "quick check with 1% changed: ravexchk $(printf '%.3f' "$t_one") s against unchanged" \
  "$(printf '%.3f' "$t_quick") s + sha256sum of the changed $(printf '%.3f' "$t_sum") s;" \
  "ratio $(ratio "$t_one" "$(sum "$t_quick" "$t_sum")") (target <= 2.0)"

# --- 4. memory for 1,000,000 files -------------------------------------------
if [ "${BENCH_MILLION:-1}" != 0 ]; then
  rm -rf "$tree"
  python3 - "$work/million" <<'PY'
import os, sys
root = sys.argv[1]
for d in range(1000):
    sub = os.path.join(root, "DIRECTORY%03d" % (d // 40), "SUBDIRECTORY%04d" % d)
    os.makedirs(sub)
    for f in range(1000):
        open(os.path.join(sub, "FILE%04d.DAT" % f), "wb").close()
PY
  # The peak resident size of the child, in kilobytes on Linux.
  peak() {
    RAVEX_DRIVES="C=$work/million" python3 -c '
import resource, subprocess, sys
subprocess.run(sys.argv[1:] + ["C:"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$chk" "$@"
  }
  first=$(peak)
  again=$(peak)
  full=$(peak --full)
  echo "1000000 files: peak memory $((first / 1024)) MB for the first check (a listing from scratch)," \
    "$((again / 1024)) MB for the quick check after it, $((full / 1024)) MB for --full after that" \
    "(target < 400)"
fi
