#!/usr/bin/env bash
# Builds the test programs of the threaded code with ThreadSanitizer in
# build-tsan/ and runs their threaded tests there; any race report fails the
# run. Not part of scripts/test.sh: the build alone takes a while.
#   scripts/tsan.sh [TEST-NAME-REGEX]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

# The tests that start threads of their own, or whose code under test does.
default='^(ThreadSet|HandOverTest|Socket[A-Za-z]*|SettingsStoreTest|DiagramListedWhileEdited|DiagramSourcesTest|OpenDiagramSubmodelProviderTest|FileListTest|DiagramCheck|DiagramCheckLineEnds|ParsingHostDiagramColumn|InfoCaches|SymbolLibraries|Channel|ChannelText|SolverPeer|Worker|TutorListener|TutorSender|ProgressTable|StatusProgress|ServerPages|TextDocuments|EdifReaders|HeldBoxes)\.'
pattern=${1:-$default}
programs=(utils_tests vexdeskdiagram_tests vexdeskfilescore_tests vexdeskfiles_tests vexdesktext_tests
  solverapp_tests vexdesktutorcore_tests vexdeskshell_tests scribantcore_tests vexdeskedifcore_tests)

if [ ! -f build-tsan/build.ninja ]; then
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVEX_TSAN=ON
fi
cmake --build build-tsan -j"$(nproc)" --target "${programs[@]}"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp ${TSAN_OPTIONS:-}"
# The 200,000-term expression needs more stack than the sanitizer's frames leave.
ctest --test-dir build-tsan -R "$pattern" -E '^Worker\.SolvesAnExpressionOfTwoHundredThousandTerms$' \
  --output-on-failure -j"$(nproc)"
