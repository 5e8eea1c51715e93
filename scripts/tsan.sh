#!/usr/bin/env bash
# Builds the test programs of the threaded code with ThreadSanitizer in
# build-tsan/ and runs their threaded tests there; any race report fails the
# run. Not part of scripts/test.sh: the build alone takes a while.
#   [MORVEX_JOBS=N] scripts/tsan.sh [TEST-NAME-REGEX]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

# The tests that start threads of their own, or whose code under test does.
default='^(ThreadSet|QueuedCall|UiCall|HandOverTest|Socket[A-Za-z]*|SettingsStoreTest|DiagramListedWhileEdited|DiagramSourcesTest|OpenDiagramSubmodelProviderTest|FileListTest|DiagramCheck|DiagramCheckLineEnds|ParsingHostDiagramColumn|InfoCaches|SymbolLibraries|Channel|ChannelText|SolverPeer|Worker|TutorListener|TutorSender|ProgressTable|StatusProgress|ServerPages|TextDocuments|EdifReaders|HeldBoxes)\.'
pattern=${1:-$default}
programs=(utils_tests platform_tests vexdeskdiagram_tests vexdeskfilescore_tests vexdeskfiles_tests vexdesktext_tests
  solverapp_tests vexdesktutorcore_tests vexdeskshell_tests scribantcore_tests vexdeskedifcore_tests)

if [ ! -f build-tsan/build.ninja ]; then
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVEX_TSAN=ON
fi
jobs=${MORVEX_JOBS:-$(nproc)}
cmake --build build-tsan -j"$jobs" --target "${programs[@]}"

# Qt's pooled image work, run on the thread that asks, and Qt's posting of
# events, left unwatched (see the files). It links no Qt itself: a test that a
# run maps no Qt still holds.
"${CXX:-c++}" -std=c++20 -O1 -shared -fPIC -DQT_NO_VERSION_TAGGING $(pkg-config --cflags Qt6Core) \
  scripts/tsan_pool_inline.cpp scripts/tsan_qt_queue.cpp -ldl \
  -o build-tsan/libtsan_pool_inline.so
"${CXX:-c++}" -std=c++20 -g -O1 -fPIC -fsanitize=thread $(pkg-config --cflags Qt6Gui) scripts/tsan_races.cpp \
  -o build-tsan/tsan_races $(pkg-config --libs Qt6Gui)
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp ${TSAN_OPTIONS:-}"
export LD_PRELOAD="$PWD/build-tsan/libtsan_pool_inline.so${LD_PRELOAD:+ $LD_PRELOAD}"

# The suppressions must leave a race of ours reported where Qt is on its
# stack or makes one of the two accesses.
for race in queued freed blocking bytes image; do
  if build-tsan/tsan_races "$race" > build-tsan/tsan_races.log 2>&1 ||
    ! grep -q 'WARNING: ThreadSanitizer: data race' build-tsan/tsan_races.log ||
    ! grep -qi 'racy' build-tsan/tsan_races.log; then
    cat build-tsan/tsan_races.log
    echo "tsan.sh: the deliberate race '$race' (scripts/tsan_races.cpp) went unreported" >&2
    exit 1
  fi
done

# The 200,000-term expression needs more stack than the sanitizer's frames leave.
ctest --test-dir build-tsan -R "$pattern" -E '^Worker\.SolvesAnExpressionOfTwoHundredThousandTerms$' \
  --output-on-failure -j"$jobs"
