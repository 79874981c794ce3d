# Phases of a script that all run whatever the others did: each phase's result and time is
# printed as it ends, and phases_summary, called last, prints them all again and fails when
# any phase failed. Sourced by scripts/test and scripts/windows.

phase_names=()
phase_results=()

phase_time() { # seconds
  printf '%dm%02ds' $(($1 / 60)) $(($1 % 60))
}

# Records a phase that has already ended: name, exit status, seconds it took.
phase_record() {
  local result="passed"
  [ "$2" -eq 0 ] || result="FAILED (status $2)"
  phase_names+=("$1")
  phase_results+=("$result in $(phase_time "$3")")
  printf '== phase %s: %s in %s\n' "$1" "$result" "$(phase_time "$3")" >&2
}

# Runs a phase: name, then the command. The command runs in a subshell of its own in the
# background, so that `set -e` stops the phase at its first failing command (it would not
# inside `cmd || ...`) while the script goes on to the next phase.
phase() {
  local name=$1 start=$SECONDS status=0
  shift
  printf '== phase %s\n' "$name" >&2
  "$@" &
  wait $! || status=$?
  phase_record "$name" "$status" $((SECONDS - start))
  return 0
}

# Prints every phase's result; status 1 when any failed.
phases_summary() {
  local i failed=0
  printf '== summary\n' >&2
  for i in "${!phase_names[@]}"; do
    printf '==   %-28s %s\n' "${phase_names[$i]}" "${phase_results[$i]}" >&2
    case "${phase_results[$i]}" in passed*) ;; *) failed=1 ;; esac
  done
  return $failed
}
