#!/usr/bin/env bash
# Builds plcc and the plcc tests with ThreadSanitizer into build-tsan (no
# benchmarks) and runs the test that builds every test module on one and on
# eight threads and compares the results: a data race in a build on several
# threads stops that plcc with ThreadSanitizer's report, and the comparison
# fails.
#   scripts/tsan.sh
# Environment: TSAN_JOBS (compile jobs; default the number of cores, at most 12).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${TSAN_JOBS:-$(nproc)}
[ "$jobs" -gt 12 ] && jobs=12
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRK_TSAN=ON -DRK_BUILD_TESTS=ON \
  -DRK_BUILD_BENCH=OFF -DRK_WERROR=ON
# Only what the test needs: plcc and the plcc test program.
cmake --build build-tsan -j "$jobs" --target plcc test_cli
suppressions=$(pwd)/scripts/tsan-suppressions.txt
cd build-tsan/tests
TSAN_OPTIONS="halt_on_error=1 exitcode=66 suppressions=$suppressions ${TSAN_OPTIONS:-}" ./test_cli --gtest_filter='PlccBuildThreads.*'
