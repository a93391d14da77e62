#!/usr/bin/env bash
# The C++ sources keep the layout that .clang-format describes.  Without an
# argument: fails, naming each line that differs (CI runs this); with --fix:
# puts every file right (`make format`).  The layout is clang-format 14's,
# the version Debian 12 ships; another version may lay some lines out
# differently.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null 2>&1; then
  echo "clang-format is missing; install it with: sudo apt-get install clang-format" >&2
  exit 1
fi
mapfile -t files < <(find src tools tests bench -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
elif ! clang-format --dry-run -Werror "${files[@]}"; then
  echo "the files above are not formatted; run: make format" >&2
  exit 1
fi
