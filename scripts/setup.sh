#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing morlo needs: the
# native and mingw-w64 toolchains, Wine for the Windows tests, GoogleTest and
# Google Benchmark, the header-only libraries of the tool, dpkg-dev and file
# for CPack's Debian packages and their dependencies, clang with its libFuzzer
# runtime for the fuzz targets, gcovr for the coverage report, OpenOCD and
# openFPGALoader for the interop tests, lintian to check the packages, libftdi with libusb for the FTDI
# wire, and openFPGALoader and tshark, which judge the simulated FTDI chips.
# Safe to run again: when every package is present it returns at once without
# touching apt.
set -euo pipefail

packages=(
  cmake ninja-build make g++ pkg-config git binutils
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64
  libtomlplusplus-dev libcli11-dev nlohmann-json3-dev libxml2-utils
  dpkg-dev file
  clang libclang-rt-14-dev gcovr
  openocd lintian
  libftdi1-dev libusb-1.0-0-dev
  openfpgaloader tshark
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#packages[@]} packages are installed"
  exit 0
fi

echo "setup: installing ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "setup: run as root (or install sudo) to install: ${missing[*]}" >&2
    exit 1
  fi
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
echo "setup: done"
