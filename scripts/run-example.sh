#!/usr/bin/env bash
# Sets up, builds the release configuration and builds the bundled example with plcc.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DRK_BUILD_TESTS=OFF
cmake --build build-release -j "$(nproc)"
./build-release/plcc --version
./build-release/plcc info
./build-release/plcc build examples/demo.st --order
