#!/usr/bin/env bash
# Installs what is missing, with the test tools, builds everything and runs
# every test. CORVANE_WERROR=ON makes every compiler warning an error (CI).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh test
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
    ${CORVANE_WERROR:+-DCORVANE_WERROR=$CORVANE_WERROR} >/dev/null
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure --no-tests=error -j"$(nproc)"
