#!/usr/bin/env bash
# Installs what building and running needs, builds both programs (the viewer
# and corvane-convert) and starts the viewer: ./run.sh [FILE]
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh build
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target corvane corvane-convert
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
    echo "run.sh: the viewer needs a graphical session (X11 or Wayland); without one, start it under Xvfb: xvfb-run -a ./run.sh [FILE] (scripts/install-deps.sh test installs xvfb-run)" >&2
    exit 1
fi
exec build/corvane "$@"
