# shut_down_when_back <run dir or folder holding it> [<capture>]  (sourced by the whole-console tests)
# Waits until the menu is supervised again after a game (tamsel-mcp's state 14 after state 21 in the
# run's console.out) and, when given, until the menu's capture is written whole; then sets the user's
# auto-shutdown delay to 1 s, as a player would in the settings. The console then powers off through its
# own auto-shutdown path a second or two later instead of waiting out the configured delay, which only
# bounds a run whose menu never comes back. Gives up after 300 s.
shut_down_when_back() {
  local where=$1 capture=${2:-} run="" size="" now
  for _ in $(seq 3000); do
    if [[ -z $run ]]; then
      if [[ -f $where/console.out ]]; then
        run=$where
      else
        for candidate in "$where"/tamsel-run.*; do [[ -f $candidate/console.out ]] && run=$candidate; done
      fi
    fi
    if [[ -n $run ]] && sed -n '/^tamsel-mcp: state 21$/,$p' "$run/console.out" | grep -qx 'tamsel-mcp: state 14'; then
      if [[ -z $capture ]]; then
        echo 1 >"$run/autoshutdown.delay"
        return 0
      fi
      # The capture is whole when its size holds between two looks.
      if [[ -s $capture ]]; then
        now=$(stat -c %s "$capture")
        if [[ $now == "$size" ]]; then
          echo 1 >"$run/autoshutdown.delay"
          return 0
        fi
        size=$now
      fi
    fi
    sleep 0.1
  done
  return 1
}
