#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what clang-format makes of it with the repository's
# .clang-format, and names the files. `scripts/check-format.sh --fix` formats them in place.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
command -v clang-format >/dev/null || { echo "check-format: clang-format is missing (scripts/setup.sh installs it)" >&2; exit 1; }

mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
if [ "${1:-}" = --fix ]; then
  clang-format -i --style=file -- "${files[@]}"
  exit 0
fi

# One run over all files: each difference is reported as "file:line:col: error: ...".
status=0
report=$(clang-format --dry-run --Werror --style=file -- "${files[@]}" 2>&1) || status=$?
if [ "$status" -ne 0 ]; then
  echo "check-format: these files differ from .clang-format (fix: scripts/check-format.sh --fix):" >&2
  # Anything that is not a difference (clang-format itself failing) is shown as it came.
  grep -oE '^[^:]+:[0-9]+:[0-9]+: (error|warning): code should be clang-formatted' <<<"$report" \
    | cut -d: -f1 | sort -u | sed 's/^/  /' >&2 || printf '%s\n' "$report" >&2
  exit 1
fi
