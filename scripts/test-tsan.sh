#!/usr/bin/env bash
# Builds the code that runs on more than one thread (the link's thread, the
# store's thread and the engine and window that talk to both) with ThreadSanitizer and
# runs their tests: the window tests, the sensor tests and the store tests. Nothing is suppressed: the two threads
# hand their data over through std::mutex, which the sanitizer sees, and Qt
# only wakes the window's thread. A suppression for frames inside Qt would
# also hide races in our own handlers, since Qt's event loop calls them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=${TSAN_BUILD_DIR:-build-tsan}
flags="-fsanitize=thread -fno-omit-frame-pointer"
BUILD_DIR=$build scripts/build.sh \
  -DCMAKE_BUILD_TYPE=Debug -DTHERMO_BENCH=OFF -DTHERMO_CLI=OFF \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
ctest --test-dir "$build" --output-on-failure --timeout 300 -j 2 -R '^(LinkThread|Measurement|Keyboard|Window|LiveFile|RecordingWatch|Adapter|SensorTransactions|Diagnose|History|StoredHistory|LongHistory|TRecorderTest|KilledRecorder|Alarm|Unattended|Engine|Table/EngineRuns|TextfileWriter|MqttPublisher|WebServer)'
