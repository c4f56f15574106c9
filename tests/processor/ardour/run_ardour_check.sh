#!/usr/bin/env bash
# TALVEREN in a real DAW: Ardour 7, headless (ardour7-lua) on its dummy
# backend, in a scratch home. One process builds a session with TALVEREN on
# a MIDI track, rolls the transport and checks its MIDI output and audio,
# then saves; a second process reloads the session and checks the
# parameters. Usage: run_ardour_check.sh <path to TALVEREN.vst3>
set -euo pipefail

bundle="$(cd "$1" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(mktemp -d "${TMPDIR:-/tmp}/tv-ardour.XXXXXX")"
[ -n "${TV_KEEP_SCRATCH:-}" ] || trap 'rm -rf "$root"' EXIT

export HOME="$root/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
export TMPDIR="$root/tmp"
mkdir -p "$HOME/.vst3" "$XDG_CONFIG_HOME/ardour7/scripts" "$TMPDIR"

# Release builds of Ardour hide the dummy backend unless told otherwise.
cat > "$XDG_CONFIG_HOME/ardour7/config" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
</Ardour>
XML
cp "$here/tv_midi_probe.lua" "$XDG_CONFIG_HOME/ardour7/scripts/"

# A fresh copy, scanned afresh: Ardour's plug-in cache goes by file time.
# The scanner stamps its cache with the module's time in whole seconds, so
# the copy gets a whole-second time too, or the cache looks out of date.
cp -r "$bundle" "$HOME/.vst3/TALVEREN.vst3"
find "$HOME/.vst3" -exec touch -d "@$(( $(date +%s) - 2 ))" {} +
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q -f "$HOME/.vst3/TALVEREN.vst3"

export TV_SESSION_DIR="$root/session" TV_SESSION_NAME="talveren-check" TV_ARDOUR_DIR="$here"

# Creating and reloading happen in separate processes: one luasession does
# not reliably close one session and load another.
ardour7-lua "$here/roll_session.lua"
ardour7-lua "$here/reload_session.lua"
