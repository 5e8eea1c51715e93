#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/ and runs them side by side, each
# for SECONDS (default 600) over its corpus. New inputs go to
# build-fuzz/corpus/<target>/, crashes to build-fuzz/crashes/<target>/; copy a
# crash into the target's corpus folder once it is mended, so the normal
# build's replay keeps it mended.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
seconds=${1:-600}
shift || true

if [ ! -f build-fuzz/build.ninja ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVEX_FUZZ=ON
fi
cmake -S . -B build-fuzz >/dev/null
declare -A corpus
while read -r name dir; do
  [ -n "$name" ] && corpus[$name]=$dir
done < build-fuzz/fuzz-targets.txt
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=("${!corpus[@]}")
fi
if ((${#targets[@]} == 0)); then
  echo "No fuzz targets."
  exit 0
fi
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]}"

mkdir -p build-fuzz/logs
pids=()
for t in "${targets[@]}"; do
  [ -n "${corpus[$t]:-}" ] || { echo "Unknown fuzz target: $t" >&2; exit 1; }
  mkdir -p "build-fuzz/corpus/$t" "build-fuzz/crashes/$t"
  seeds=()
  [ -d "${corpus[$t]}" ] && seeds=("${corpus[$t]}")
  "build-fuzz/fuzz/$t" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="build-fuzz/crashes/$t/" "build-fuzz/corpus/$t" "${seeds[@]}" \
    > "build-fuzz/logs/$t.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "build-fuzz/logs/$t.log" | grep -o '[0-9]*$' || echo '?')
    echo "$t: no crash in ${seconds} s, ${runs} executions"
  else
    echo "$t: FAILED, see build-fuzz/logs/$t.log and build-fuzz/crashes/$t/"
    status=1
  fi
done
exit $status
