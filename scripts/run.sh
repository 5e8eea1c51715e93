#!/usr/bin/env bash
# Sets up and builds the system (the solver program, once it exists,
# then runs on an example problem).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
morvex_configure build
cmake --build build -j"$(nproc)"
