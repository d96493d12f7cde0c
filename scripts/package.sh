#!/usr/bin/env bash
# Builds the packages, each from a Release build of its own with the tool and
# without the tests: for Linux x86-64 the three Debian packages libpxkmorlo1,
# libpxkmorlo-dev and morlo (with their -dbgsym packages of debug symbols),
# built with Debian's build flags and checked with lintian; for Windows x64
# the zip. All land in build/packages/.
#   apt install ./build/packages/morlo_<version>_amd64.deb ./build/packages/libpxkmorlo1_<version>_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
out="$PWD/build/packages"
rm -rf "$out"
mkdir -p "$out"
jobs=$(nproc)

package() {
  local name=$1 generator=$2
  shift 2
  cmake -S . -B "build/package-$name" -G Ninja --log-level=WARNING \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORLO_BUILD_TESTS=OFF -DMORLO_BUILD_BENCH=OFF "$@"
  cmake --build "build/package-$name" -j "$jobs"
  (cd "build/package-$name" && cpack -G "$generator" -B "$out")
}

# Debian's hardening and optimisation flags (RelWithDebInfo keeps the debug
# symbols that the -dbgsym packages carry; the packaged binaries are stripped).
(
  eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
  # The identity record carries the build date and time on purpose: they are
  # taken from the changelog's date (SOURCE_DATE_EPOCH, so the build repeats),
  # and the warning against them is left out. CMake reads no CPPFLAGS: the
  # preprocessor's flags (fortify) go with the compilers'. The flags are given
  # on the command line, so a build folder made earlier takes them too.
  SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l packaging/debian/changelog -S Timestamp)
  export SOURCE_DATE_EPOCH
  CPPFLAGS=${CPPFLAGS//-Wdate-time/}
  package linux DEB -DCMAKE_INSTALL_PREFIX=/usr "-DCMAKE_C_FLAGS=$CFLAGS $CPPFLAGS" \
    "-DCMAKE_CXX_FLAGS=$CXXFLAGS $CPPFLAGS" "-DCMAKE_SHARED_LINKER_FLAGS=$LDFLAGS" "-DCMAKE_EXE_LINKER_FLAGS=$LDFLAGS"
)
lintian --fail-on error,warning "$out"/*.deb
package windows ZIP -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake

echo
ls -l "$out"/*.deb "$out"/*.ddeb "$out"/*.zip
