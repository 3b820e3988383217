#!/usr/bin/env bash
# The fuzzing part of the test step: builds the harnesses with Clang and
# libFuzzer under AddressSanitizer and UBSan in build-fuzz/, then runs each
# for a bounded time (FUZZ_SECONDS, 60 by default).
#   fuzz/fuzz-step.sh [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${1:-$(nproc)}"
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DTOLVA_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j "$jobs" --target fuzzers
exec fuzz/run-fuzzers.sh build-fuzz "${FUZZ_SECONDS:-60}"
