#!/usr/bin/env bash
# The main job: builds the library and the morlo tool (linux preset) and runs
# "morlo connect" on the default simulated board. Arguments go to the tool,
# e.g. a board file or --json.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset linux --log-level=WARNING
cmake --build --preset linux -j "$(nproc)" --target pxkmorlo morlo
exec build/linux/tools/morlo/morlo connect "$@"
