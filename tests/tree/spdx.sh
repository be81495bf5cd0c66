#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every source, script, build and ROM file of the tree carries the licence
# line within its first three lines. Data files (tapes, BASIC texts, pictures,
# fuzz inputs, settings) are not sources and are left as they are.
set -euo pipefail
cd "$1"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  list() { git ls-files --cached --others --exclude-standard; }
else
  list() { find . -type f -not -path './build*' | sed 's|^\./||'; }
fi
missing=0
while IFS= read -r f; do
  case "$f" in
    fuzz/corpus/*|build*/*|*/node_modules/*) continue ;;
    *.cpp|*.h|*.h.in|*.xml.in|*.[0-9].in|*.s|*.inc|*.sh|*.cmake|*.cfg|*.cfg.in|*.desktop|*.xml|*.svg|*.qrc|*.js|*.mjs|*.html|*.py|*.[0-9]) ;;
    CMakeLists.txt|*/CMakeLists.txt|.ci/run|.gitignore|.clang-format|*.supp) ;;
    *) continue ;;
  esac
  [ -f "$f" ] || continue
  if ! head -n 3 "$f" | grep -q 'SPDX-License-Identifier: MIT'; then
    echo "no licence line: $f"
    missing=1
  fi
done < <(list)
exit "$missing"
