#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the C++ formatting (.clang-format) of every line changed since the
# commit that brought .clang-format in, working-tree changes included, and
# fails with the diff that would mend it. Without that history (no git, a
# shallow clone) it checks the whole files. Mend with `git clang-format`.
#
#   scripts/format-check.sh [source folder]       (default: this checkout)
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

if ! command -v clang-format >/dev/null; then
  echo "format-check: clang-format not found (the setup script installs it)" >&2
  exit 77  # skipped, for CTest
fi
extensions=c,h,cc,cpp,cxx,hh,hpp,hxx

base=""
if git rev-parse --is-inside-work-tree >/dev/null 2>&1 &&
  [ "$(git rev-parse --is-shallow-repository)" = false ]; then
  base=$(git log --diff-filter=A --format=%H -- .clang-format | tail -n 1)
fi

if [ -n "$base" ]; then
  # git clang-format's exit status says nothing in every version; quiet, it
  # prints only the diff.
  out=$(git clang-format --quiet --diff --extensions "$extensions" "$base" -- 2>&1)
  scope="lines changed since $(git rev-parse --short "$base")"
else
  out=""
  while IFS= read -r -d '' f; do
    out+=$(clang-format --style=file "$f" | diff -u --label "a/${f#./}" --label "b/${f#./}" "$f" - || true)
  done < <(find . \( -path './build*' -o -path '*/node_modules' -o -path './.git' \) -prune -o -type f \
    \( -name '*.c' -o -name '*.h' -o -name '*.cc' -o -name '*.cpp' -o -name '*.cxx' -o -name '*.hh' -o -name '*.hpp' \
    -o -name '*.hxx' \) -print0 | sort -z)
  scope="whole files (no history of .clang-format)"
fi

if [ -n "$out" ]; then
  printf '%s\n' "$out"
  echo "format-check: the diff above would format the $scope; run git clang-format" >&2
  exit 1
fi
echo "format-check: $scope are formatted"
