#!/usr/bin/env bash
# Sets up and builds the system. With a display it starts vexdesk on an
# example problem; without one it runs the solver on that problem without a
# window and shows what its result listing holds: rows spread over the run and
# the range and final value of each printed variable.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
morvex_configure build
cmake --build build -j"$(nproc)"

problem=examples/rc_lowpass.prb
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/vexdesk/vexdesk "$problem"
fi

listing=build/rc_lowpass.o
status=0
build/solver/app/solver "$problem" -o "$listing" -m examples --hidden || status=$?
echo "Solver exit code: $status"
echo "Result listing: $listing"
echo "----"
bash scripts/listing_summary.sh "$listing"
