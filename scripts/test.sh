#!/usr/bin/env bash
# Sets up and builds Reelwright with warnings as errors, runs every test with ctest (window tests
# offscreen; package_check makes the Debian package and checks it), then builds and tests the core
# alone with the windows switched off, so that no widget dependency can creep into it; then the core
# tests once more under AddressSanitizer and UndefinedBehaviorSanitizer, and every fuzz harness for
# 30 s.
set -euo pipefail
cd "$(dirname "$0")/.."
REELWRIGHT_CMAKE_ARGS="-DREELWRIGHT_WERROR=ON" scripts/setup.sh build
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j2

cmake -S . -B build-core -G Ninja -DREELWRIGHT_WITH_WIDGETS=OFF -DREELWRIGHT_WERROR=ON
cmake --build build-core -j"$(nproc)"
# The encoder-heavy tables (label "encoder") ran above; they do not depend on the build kind.
ctest --test-dir build-core --output-on-failure -j2 -LE encoder

# Leak detection stays on; the first error of either sanitizer ends the test that made it.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DREELWRIGHT_WITH_WIDGETS=OFF \
  -DREELWRIGHT_SANITIZE=ON -DREELWRIGHT_WERROR=ON
cmake --build build-asan -j"$(nproc)"
ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:strict_string_checks=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j2 -LE encoder

scripts/fuzz.sh 30
