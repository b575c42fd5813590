#!/usr/bin/env bash
# Builds the libFuzzer harnesses (clang, with AddressSanitizer and UndefinedBehaviorSanitizer) in
# build-fuzz and runs each for the given seconds on freshly made seeds plus what earlier runs found.
# Fails when a harness crashes, leaks or breaks one of its invariants; the input is kept in
# build-fuzz/crashes/. Usage: scripts/fuzz.sh [seconds] [harness...]   (default: 30 s, every harness)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
build=build-fuzz

launcher=()
command -v ccache > /dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
  -DREELWRIGHT_FUZZ=ON -DREELWRIGHT_WITH_WIDGETS=OFF -DREELWRIGHT_BUILD_TESTS=OFF "${launcher[@]}" > /dev/null
cmake --build "$build" --target fuzzers -j"$(nproc)"
scripts/fuzz_seeds.sh "$build/seeds"

harnesses=("$@")
if ((${#harnesses[@]} == 0)); then
  for exe in "$build"/fuzz/fuzz_*; do
    [ -f "$exe" ] && [ -x "$exe" ] && harnesses+=("$(basename "$exe")")
  done
fi

mkdir -p "$build/crashes"
failed=()
for name in "${harnesses[@]}"; do
  corpus="$build/corpus/$name"
  mkdir -p "$corpus" "$build/seeds/$name"
  echo "== $name: $seconds s"
  # The first folder collects new inputs; the seeds are read only.
  if ! "$build/fuzz/$name" "$corpus" "$build/seeds/$name" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -max_len=8192 -print_final_stats=1 -artifact_prefix="$build/crashes/$name-" \
    > "$build/$name.log" 2>&1; then
    failed+=("$name")
    tail -n 60 "$build/$name.log"
  fi
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$build/$name.log" || true
done
if ((${#failed[@]})); then
  echo "Fuzzing found faults in: ${failed[*]} (inputs in $build/crashes/)" >&2
  exit 1
fi
echo "fuzz: ${#harnesses[@]} passed, 0 failed"
