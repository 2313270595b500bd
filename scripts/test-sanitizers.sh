#!/usr/bin/env bash
# Builds the native suite with AddressSanitizer and UndefinedBehaviorSanitizer
# (Debug, stopping at the first error) and runs it. Leak detection stays on;
# only leaks from inside Qt's and the system's libraries are suppressed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
BUILD_DIR=${SANITIZE_BUILD_DIR:-build-sanitize} scripts/build.sh \
  -DCMAKE_BUILD_TYPE=Debug -DTHERMO_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizer-leaks.supp:print_suppressions=0
# A test that only waits for real time (the MQTT client trying a refused
# broker again a minute on) runs in the native suite alone: here it would
# check the same code again, and only wait.
waits='^Mqtt\.ARefusedLoginOrCertificateIsSaidOnceAndTriedAgain$'
ctest --test-dir "${SANITIZE_BUILD_DIR:-build-sanitize}" --output-on-failure --timeout 300 -j 2 -E "$waits"
