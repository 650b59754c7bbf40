#!/usr/bin/env bash
# Sets up, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
[ "$jobs" -gt 12 ] && jobs=12
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRK_SANITIZE=ON -DRK_BUILD_BENCH=ON -DRK_WERROR=ON
cmake --build build-test -j "$jobs"
cd build-test
ctest --output-on-failure -j "$jobs"
