#!/usr/bin/env bash
# Starts the program; without a display it runs on the offscreen platform so the
# services and the debug switches still work.
set -euo pipefail
bin="$1"; shift || true
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  export QT_QPA_PLATFORM=offscreen
fi
exec "$bin" "$@"
