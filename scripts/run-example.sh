#!/usr/bin/env bash
# Sets up, builds plcc alone in the release configuration (not the tests or the
# benchmarks) and builds the bundled example with it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DRK_BUILD_TESTS=OFF
cmake --build build-release -j "$(nproc)" --target plcc
./build-release/plcc --version
./build-release/plcc info
./build-release/plcc build examples/demo.st --order
