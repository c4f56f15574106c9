#!/usr/bin/env bash
# Runs a command on a private Xvfb display: a free display number chosen by
# the server itself (-displayfd), kept alive between clients (-noreset), no
# TCP, stopped when the command ends. The command's exit code is kept.
set -euo pipefail
scratch=$(mktemp -d)
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1600x1100x24 3>"$scratch/display" 2>"$scratch/log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$scratch"' EXIT
for _ in $(seq 1 100); do
  [ -s "$scratch/display" ] && break
  sleep 0.1
done
if [ ! -s "$scratch/display" ]; then
  echo "Xvfb did not start:" >&2
  cat "$scratch/log" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$scratch/display")"
"$@"
