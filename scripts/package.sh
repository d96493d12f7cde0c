#!/usr/bin/env bash
# Builds the two packages, each from a Release build of its own with the tool
# and without the tests: the Debian package for Linux x86-64 (installs under
# /usr; `apt install ./morlo_<version>_amd64.deb` pulls in its dependencies)
# and the zip for Windows x64. Both land in build/packages/.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
out="$PWD/build/packages"
mkdir -p "$out"
jobs=$(nproc)

package() {
  local name=$1 generator=$2
  shift 2
  cmake -S . -B "build/package-$name" -G Ninja --log-level=WARNING \
    -DCMAKE_BUILD_TYPE=Release -DMORLO_BUILD_TESTS=OFF -DMORLO_BUILD_BENCH=OFF "$@"
  cmake --build "build/package-$name" -j "$jobs"
  (cd "build/package-$name" && cpack -G "$generator" -B "$out")
}

package linux DEB -DCMAKE_INSTALL_PREFIX=/usr
package windows ZIP -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake

echo
ls -l "$out"/*.deb "$out"/*.zip
