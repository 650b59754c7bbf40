#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang into build-fuzz and runs each
# for SECONDS (default 60), in parallel over the machine's cores.
#   scripts/fuzz.sh [SECONDS]
# Environment: FUZZ_JOBS (targets run at once; default the number of cores),
# FUZZ_TARGETS (names to run; default all), FUZZ_CRASH_DIR (where failing
# inputs go; default build-fuzz/fuzz-crashes), FUZZ_SEED (libFuzzer's random
# seed; default a new one each run). A fixed seed fixes the mutations drawn,
# not the run: the coverage a target reports varies from run to run (the
# order of the seed folder, hashing by address), and the fuzzer follows it.
# Fails when a target finds a crash, a leak, an input that runs over 10 s or
# one that needs over 2 GB; the failing inputs are left in the crash folder.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-60}
build=$root/build-fuzz
crashes=${FUZZ_CRASH_DIR:-$build/fuzz-crashes}
cores=$(nproc)
jobs=${FUZZ_JOBS:-$cores}

# clang and its libFuzzer runtime (Debian 12).
missing=()
for p in clang libclang-rt-14-dev; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq "${missing[@]}"
fi

build_jobs=$cores
[ "$build_jobs" -gt 12 ] && build_jobs=12
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DRK_FUZZ=ON -DRK_BUILD_TESTS=OFF -DRK_BUILD_BENCH=OFF -DRK_WERROR=ON >/dev/null
targets=${FUZZ_TARGETS:-$(sed -n '/^set(RK_FUZZ_TARGETS/,/^)/{/^ /p}' fuzz/CMakeLists.txt | xargs)}
cmake --build "$build" -j "$build_jobs" --target $(printf 'fuzz_%s ' $targets)

# The seeds of a target: the project's own fixtures of its format, and the
# inputs of the unit tests in fuzz/seeds/<target>.
seeds() {
  case "$1" in
    module_build) ls tests/data/modules/*.st tests/data/ld2/*.st tests/data/ld2/plcopen/units.st examples/*.st ;;
    project_xml) ls tests/data/modules/module.xml tests/data/xml*/*.xml tests/data/ld2/plcopen/*.xml ;;
    codesys_import) ls tests/data/codesys/*.EXP ;;
    fbd_body) ls tests/data/fbd/*.txt ;;
    ld2_body) ls tests/data/ld2/*.xml tests/data/ld2/plcopen/*.ld2.xml ;;
    plcopen_ld) ls tests/data/ld2/plcopen/timer_add.xml tests/data/ld2/plcopen/two_networks.xml ;;
    sfc_body) ls tests/data/sfc/*.xml ;;
    plcopen_project) ls tests/data/plcopen/*.xml tests/data/xml/plcopen_project.xml ;;
    round_trip) ls tests/data/modules/*.st tests/data/roundtrip/*.st tests/data/ld2/*.st examples/*.st ;;
  esac 2>/dev/null || true
  ls "fuzz/seeds/$1"/* 2>/dev/null || true
}

run() {
  local target=$1
  local corpus=$build/corpus/$target seeddir=$build/seeds/$target
  mkdir -p "$corpus" "$seeddir" "$crashes/$target"
  # The crash folder holds what this run finds.
  rm -f "$seeddir"/* "$crashes/$target"/*
  seeds "$target" | while read -r file; do cp "$file" "$seeddir/"; done
  local dict=() seed=()
  [ -n "${FUZZ_SEED:-}" ] && seed=(-seed="$FUZZ_SEED")
  [ -f "fuzz/dict/$target.dict" ] && dict=(-dict="fuzz/dict/$target.dict")
  # A leak, a timeout and an out-of-memory are failures like a crash.
  "$build/fuzz/fuzz_$target" "$corpus" "$seeddir" "${dict[@]}" "${seed[@]}" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -detect_leaks=1 -print_final_stats=1 -artifact_prefix="$crashes/$target/" \
    >"$build/fuzz-$target.log" 2>&1
}
export -f run seeds
export build crashes seconds FUZZ_SEED

mkdir -p "$crashes"
status=0
printf '%s\n' $targets | xargs -P "$jobs" -I{} bash -c 'run {}' || status=1

for target in $targets; do
  log=$build/fuzz-$target.log
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  # libFuzzer also leaves a slow-unit file for an input slower than usual
  # (a loaded machine makes those): a report, not a failure.
  found=$(find "$crashes/$target" -type f ! -name "slow-unit-*" | wc -l)
  printf '%-16s executions %-10s cov %-6s failing inputs %s\n' "$target" "${execs:-?}" "${cov:-?}" "$found"
  if [ "$found" -gt 0 ]; then
    status=1
    grep -m1 -E 'ERROR: |runtime error|ALARM|out-of-memory' "$log" || true
    # What the target said before it stopped, and the input itself, so that
    # a failure on another machine can be reproduced from its output alone.
    echo "--- the end of $target's log:"
    grep -v -E '^(#[0-9]+[[:space:]]|[[:space:]]+NEW_FUNC|[[:space:]]+#[0-9]+ 0x|stat::|INFO:|NOTE:|[[:space:]]+Combine|MS:|base unit:|0x)' "$log" |
      tail -n 40 | cut -c1-400 || true
    find "$crashes/$target" -type f ! -name "slow-unit-*" -size -16k | while read -r input; do
      echo "--- $(basename "$input") as base64:"
      base64 "$input"
    done
  fi
done
if [ $status -ne 0 ]; then
  echo "fuzz: failures (logs in $build/fuzz-*.log, inputs in $crashes)"
  exit 1
fi
echo "fuzz: no failures"
