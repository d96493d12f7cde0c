#!/usr/bin/env bash
# The main job: builds the library and the morlo tool (linux preset) and runs
# "morlo connect" on the default simulated board. Arguments go to the tool,
# e.g. a board file or --json. It builds everything `cmake --install
# build/linux` installs (the simulated board, the manual page, the Python
# binding too), so an install may follow it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset linux --log-level=WARNING
cmake --build --preset linux -j "$(nproc)" --target pxkmorlo morlosim morlo morlo_man_page morlo_python
exec build/linux/tools/morlo/morlo connect "$@"
