#!/usr/bin/env bash
# Installs what building and running needs, builds both programs (the viewer
# and corvane-convert) and starts the viewer: ./run.sh [FILE]
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh build
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target corvane corvane-convert
exec build/corvane "$@"
