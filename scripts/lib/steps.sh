# Sourced by the scripts: each step prints one line, and the tools' whole
# output goes to a log file of its own under the build folder
# ($TV_BUILD_DIR/logs, build/logs by default). A step that fails shows the
# end of its log and the log's path, and the script exits with the step's
# exit code. On a terminal the build's and the tests' counters update in
# place; elsewhere (CI) each step prints its line once, when it ends.

TV_LOG_DIR="${TV_LOG_DIR:-${TV_BUILD_DIR:-build}/logs}"
# Lines of a failed step's log shown on screen; the log keeps them all.
TV_FAIL_LINES="${TV_FAIL_LINES:-80}"

tv_log_for() { # label -> log file path
  local slug
  slug="$(printf '%s' "$1" | tr 'A-Z' 'a-z' | tr -cs 'a-z0-9' '-' | sed 's/^-//; s/-$//')"
  mkdir -p "$TV_LOG_DIR"
  printf '%s/%s-%s.log' "$TV_LOG_DIR" "$(basename "$0")" "$slug"
}

tv_tty() { [ -t 1 ]; }

# Shows what is running on a terminal (overwritten by the step's last line).
tv_status() {
  if tv_tty; then printf '\r\033[K%s' "$1"; fi
}

tv_finish() { # label, seconds, result text
  if tv_tty; then printf '\r\033[K'; fi
  printf '%-44s %s (%s s)\n' "$1" "$3" "$2"
}

# Ends the script after a failed step: the part of its log that says why.
tv_fail() { # label, seconds, exit code, log, [text to show instead of the log's tail]
  tv_finish "$1" "$2" "failed, exit code $3"
  echo "---- $4"
  if [ $# -ge 5 ]; then printf '%s\n' "$5"; else tail -n "$TV_FAIL_LINES" "$4"; fi
  echo "---- full output: $(realpath "$4")"
  exit "$3"
}

# tv_step LABEL COMMAND...: runs COMMAND with its output in the step's log.
tv_step() {
  local label="$1"; shift
  local log start rc=0
  log="$(tv_log_for "$label")"
  start=$(date +%s)
  tv_status "$label ..."
  "$@" </dev/null >"$log" 2>&1 || rc=$?
  if [ "$rc" -ne 0 ]; then tv_fail "$label" $(( $(date +%s) - start )) "$rc" "$log"; fi
  tv_finish "$label" $(( $(date +%s) - start )) "done"
}

# tv_counted LOG LABEL REGEX COMMAND...: runs COMMAND with its output in
# LOG; the last output line matching REGEX (groups: done, total) shows as
# "LABEL: done of total" on a terminal. Sets tv_rc, tv_done and tv_total.
# The command's end is its exit, not the end of its output: a process that
# a test leaves running with the output inherited cannot hold the step.
tv_counted() {
  local log="$1" label="$2" regex="$3"; shift 3
  local pid last
  "$@" </dev/null >"$log" 2>&1 &
  pid=$!
  if tv_tty; then
    while kill -0 "$pid" 2>/dev/null; do
      last="$(tail -n 50 "$log" | grep -E "$regex" | tail -n 1 || true)"
      if [[ "$last" =~ $regex ]]; then tv_status "$label: ${BASH_REMATCH[1]} of ${BASH_REMATCH[2]}"; fi
      sleep 0.5
    done
  fi
  tv_rc=0
  wait "$pid" || tv_rc=$?
  tv_done=0; tv_total=0
  last="$(grep -E "$regex" "$log" | tail -n 1 || true)"
  if [[ "$last" =~ $regex ]]; then tv_done="${BASH_REMATCH[1]}"; tv_total="${BASH_REMATCH[2]}"; fi
}

# tv_build_step LABEL BUILD-ARGS...: cmake --build with ninja's progress as
# a counter. A failed build shows ninja's report from its first failure on.
tv_build_step() {
  local label="$1"; shift
  local log start secs report
  log="$(tv_log_for "$label")"
  start=$(date +%s)
  tv_status "$label ..."
  tv_counted "$log" "$label" '^\[([0-9]+)/([0-9]+)\]' cmake --build "$@"
  secs=$(( $(date +%s) - start ))
  if [ "$tv_rc" -ne 0 ]; then
    report="$(sed -n '/^FAILED: /,$p' "$log" | head -n 400)"
    if [ -n "$report" ]; then tv_fail "$label" "$secs" "$tv_rc" "$log" "$report"; fi
    tv_fail "$label" "$secs" "$tv_rc" "$log"
  fi
  # ninja always re-checks CMake's globs, so "no work to do" still counts steps.
  if [ "$tv_total" -eq 0 ] || grep -q '^ninja: no work to do' "$log"; then tv_finish "$label" "$secs" "up to date"
  else tv_finish "$label" "$secs" "$tv_done of $tv_total steps"; fi
}

# tv_ctest_step LABEL CTEST-ARGS...: ctest with its per-test lines counted
# on a terminal; on screen afterwards the output of every test that did
# not pass and ctest's summary, whatever the result.
tv_ctest_step() {
  local label="$1"; shift
  local log start secs
  log="$(tv_log_for "$label")"
  start=$(date +%s)
  tv_status "$label ..."
  tv_counted "$log" "$label" '^ *([0-9]+)/([0-9]+) Test +#' ctest --output-on-failure "$@"
  secs=$(( $(date +%s) - start ))
  if tv_tty; then printf '\r\033[K'; fi
  # A result line is "N/M Test #k: name ....   Passed  0.1 sec"; the output
  # that --output-on-failure adds follows the line of a test that failed.
  awk '
    /^ *[0-9]+\/[0-9]+ Test +#/ { show = ($0 !~ / Passed +[0-9.]+ sec$/ && $0 !~ /\*\*\*Skipped/) }
    /^[0-9]+% tests passed/     { show = 1 }
    show                        { print }
  ' "$log"
  if [ "$tv_rc" -ne 0 ]; then
    # No summary at all (ctest itself failed): the log's end says why.
    grep -q '% tests passed' "$log" || tail -n "$TV_FAIL_LINES" "$log"
    echo "---- full output: $(realpath "$log")"
    tv_finish "$label" "$secs" "failed, exit code $tv_rc"
    exit "$tv_rc"
  fi
  tv_finish "$label" "$secs" "done"
}
