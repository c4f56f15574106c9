#!/usr/bin/env bash
# Checks a Windows binary as a host loads it: its export table holds exactly
# the given names, and it imports only Windows system DLLs (no MinGW runtime
# or other library DLL that a user's machine would lack).
# usage: check_binary.sh OBJDUMP BINARY EXPORT...
set -euo pipefail
objdump="$1"
binary="$2"
shift 2

dump="$("$objdump" -p "$binary")"
name="$(basename "$binary")"
failures=0
report() { # CONDITION-RESULT TEXT
  if [ "$1" = 0 ]; then echo "ok   $2"; else echo "FAIL $2"; failures=$((failures + 1)); fi
}

# The export names follow the "[Ordinal/Name Pointer] Table" line, one
# "[ n] Name" line each, up to the next blank line.
exports="$(awk '/^\[Ordinal\/Name Pointer\] Table/ { inside = 1; next }
                inside && /^\t\[/ { print $NF; next }
                { inside = 0 }' <<<"$dump" | sort | xargs)"
wanted="$(printf '%s\n' "$@" | sort | xargs)"
[ "$exports" = "$wanted" ] && ok=0 || ok=1
report $ok "$name exports exactly: $wanted (it has: $exports)"

# DLLs that every Windows x64 installation carries.
declare -A system_dll
for dll in advapi32 bcrypt comctl32 comdlg32 crypt32 d2d1 d3d11 dwmapi dwrite dxgi gdi32 imm32 \
           kernel32 msvcrt ntdll ole32 oleaut32 opengl32 rpcrt4 setupapi shcore shell32 shlwapi \
           ucrtbase user32 uxtheme version winhttp wininet winmm ws2_32 wsock32; do
  system_dll[$dll.dll]=1
done
system_dll[winspool.drv]=1

imports="$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump" | xargs)"
foreign=""
for dll in $imports; do
  lower="${dll,,}"
  if [[ "$lower" != api-ms-win-* && -z "${system_dll[$lower]:-}" ]]; then
    foreign+=" $dll"
  fi
done
[ -n "$imports" ] && [ -z "$foreign" ] && ok=0 || ok=1
report $ok "$name imports only Windows system DLLs (${foreign:+not system:$foreign; }all: $imports)"

echo "$failures failure(s)"
[ "$failures" = 0 ]
