#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package as Debian's own tools would build it, in a build
# folder of its own, and checks it with lintian:
#   scripts/package.sh [DIR] [cmake options...]    (DIR defaults to build-deb)
# The compiler and linker flags are dpkg-buildflags' with every hardening
# feature on (fortified functions, stack protector, read-only relocations,
# immediate binding); SOURCE_DATE_EPOCH, when not set already, is the date of
# CHANGELOG.md's newest entry, so that the package is the same at every
# build. The maintainer is the CMake variable LURAK_MAINTAINER
# (-DLURAK_MAINTAINER="Name <address>"; default "$DEBFULLNAME <$DEBEMAIL>").
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

dir="${1:-build-deb}"
[ $# -gt 0 ] && shift

export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  date="$(sed -n 's/^## [^ ]* (\([0-9]\{4\}-[0-9][0-9]-[0-9][0-9]\))$/\1/p' CHANGELOG.md | head -n 1)"
  [ -n "$date" ] || { echo "package: no dated entry in CHANGELOG.md" >&2; exit 1; }
  SOURCE_DATE_EPOCH="$(date -u -d "$date" +%s)"
fi
export SOURCE_DATE_EPOCH

# The flags are given on the command line, not through the environment,
# so that they also reach a build folder configured before.
scripts/build.sh "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_C_FLAGS="$CFLAGS" -DCMAKE_CXX_FLAGS="$CXXFLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS" "$@"
rm -f "$dir"/lurak-emulator_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
deb="$(ls "$dir"/lurak-emulator_*.deb)"
echo "package: $deb"
lintian --fail-on error,warning "$deb"
