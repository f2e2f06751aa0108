#!/usr/bin/env bash
# console_end_to_end.sh <part> <build dir> <replay picture check> <capture check> <menu golden>
# The whole console on the bundled sample (tools/sample/run-console): tamsel-mcp, DwenPlayer's sample menu
# and ravik-kmrd on the demo cartridges. Parts:
#   road           boot, the menu starts the first title, the game replays the sample's log and ends with
#                  it, the menu comes back focused on that title, auto-shutdown; then a second boot on what
#                  the first left resumes its state (focus title, saves and the cartridge's battery RAM).
#   home_stop      the game runs without a log and is stopped by SIGTERM, the signal tamsel-mcp's stop
#                  path sends: screenshot and play time written, the menu back focused on that title.
#   bad_cartridge  the first title's image is corrupt: ravik-kmrd refuses it, the menu comes back with
#                  both titles listed, no process is left behind; the next boot starts the other title.
set -u
part=$1 build=$2 shotcheck=$3 capcheck=$4 golden=$5
sample=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/console-e2e.XXXXXX")
road="2 8 9 13 14 15 19 21 13 14 16 3 1 "
again="2 8 13 14 15 19 21 13 14 16 3 1 " # a boot with a focus title left skips the boot-key check
run=""
fail() {
  echo "FAIL ($part): $*"
  for out in "$work"/*.out; do
    [[ -f $out ]] && { echo "--- $out:"; grep -v '^\[' "$out"; }
  done
  exit 1
}

source "$(dirname "$0")/shut_down_when_back.sh"

# boot <name> [<run dir>]: runs run-console (the sample's own or the test's copy in $work/sample); a new
# run directory is made in $work/<name>.tmp. Once the menu is back after the game (and has taken its
# capture), the watcher shortens the auto-shutdown delay so that the console powers off right away.
boot() {
  local script=$sample/run-console watcher
  [[ -f $work/sample/run-console ]] && script=$work/sample/run-console
  mkdir -p "$work/$1.tmp"
  if [[ -n ${2:-} ]]; then
    # What the last boot left for the watcher: its console output and the shortened delay.
    rm -f "$2/console.out"
    [[ -n ${SAMPLE_AUTO_SHUTDOWN_DELAY:-} ]] || rm -f "$2/autoshutdown.delay"
  fi
  shut_down_when_back "${2:-$work/$1.tmp}" "${SAMPLE_CAPTURE_AFTER_GAME:-}" &
  watcher=$!
  TMPDIR=$work/$1.tmp bash "$script" "$build" ${2:+"$2"} >"$work/$1.out" 2>&1
  status=$?
  kill "$watcher" 2>/dev/null
  wait "$watcher" 2>/dev/null
  run=$(sed -n 's/^Run directory[^:]*: //p' "$work/$1.out")
  [[ -n $run && -d $run ]] || fail "$1: no run directory"
  states=$(sed -n 's/^Visited states: //p' "$work/$1.out")
}
# A copy of the sample to change for one test: run-console, the configuration and the title entries.
copy_sample() {
  mkdir -p "$work/sample"
  (cd "$sample" && find . -type f \( -name '*.conf' -o -name '*.desktop' -o -name 'lang.*' -o -name run-console \) \
    -exec cp --parents {} "$work/sample/" \;)
}
# Processes whose command line names the run directory (the console's programs of this test).
left_behind() {
  local pid found=""
  for pid in $(pgrep -x 'tamsel-mcp|DwenPlayer|ravik-kmrd|ravik-launch|dwen-launch'); do
    tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline" | grep -qF "$run/" && found+=" $pid"
  done
  echo "$found"
}
menu_back_on_first_title() { # <capture>
  "$capcheck" "$1" "$golden" "$work" 4,4=1c2f5a 270,200=ffc83c 300,290=24385f ||
    fail "the menu after the game is not the first menu focused on DEMO-A (pictures in $work)"
}
power_on_count() { od -An -tu2 -N2 "$1" | tr -d ' '; }
saved() { echo "$run/saves.backup/DEMO-A.$1"; }  # the power-off moves the saves to their backup

case $part in
road)
  SAMPLE_CAPTURE_AFTER_GAME=$work/back1.bmp boot first
  [[ $status == 0 ]] || fail "run-console status $status"
  [[ $states == "$road" ]] || fail "visited states: $states"
  for line in "title_id = DEMO-A" "sram_filename = $run/saves/DEMO-A.srm" \
    "save_time_filename = $run/saves/DEMO-A.time" "screenshot_filename = $run/saves/DEMO-A.png" \
    "raw_options = -replay $run/build/tools/sample/games/demo-mode1.inputs"; do
    grep -qxF "$line" "$run/command" || fail "command file lacks '$line': $(cat "$run/command")"
  done
  [[ $(stat -c %s "$(saved srm)") == 2068 ]] || fail "no battery file of 2 KiB and its digest"
  [[ $(cat "$(saved time)") =~ ^[0-9]+$ ]] || fail "no play-time file"
  "$shotcheck" "$(saved png)" || fail "the game's screenshot is not the replay's last frame"
  menu_back_on_first_title "$work/back1.bmp"
  [[ -f $run/power-off ]] || fail "no power-off marker"
  [[ $(head -n 1 "$run/state") == DEMO-A ]] || fail "state file: $(cat "$run/state")"
  count=$(power_on_count "$(saved srm)")

  # The second boot: the state file's focus title starts again, its saves come back from the backup
  # (the cartridge counts one power-on more in the restored battery RAM) and are written anew.
  rm -f "$(saved png)"
  SAMPLE_CAPTURE_AFTER_GAME=$work/back2.bmp boot second "$run"
  [[ $status == 0 ]] || fail "second boot: run-console status $status"
  [[ $states == "$again" ]] || fail "second boot: visited states: $states"
  grep -qx "FOCUS_TITLE = 'DEMO-A'" "$run/menu_data.lua" || fail "second boot: menu data without the focus"
  [[ $(power_on_count "$(saved srm)") == $(((count + 1) & 0xFFFF)) ]] ||
    fail "second boot: battery RAM not carried over ($count, then $(power_on_count "$(saved srm)"))"
  [[ $(cat "$(saved time)") =~ ^[0-9]+$ ]] || fail "second boot: no play-time file"
  "$shotcheck" "$(saved png)" || fail "second boot: screenshot"
  menu_back_on_first_title "$work/back2.bmp"
  ;;
home_stop)
  # The game runs until the watcher below stops it as tamsel-mcp does: SIGTERM to the game alone, once
  # it has run frames: the cartridge counts its power-on in battery RAM at the end of its start-up, and
  # the emulator writes the battery file after the frame that changed it. Gives up after 300 s.
  (
    for _ in $(seq 3000); do
      for pid in $(pgrep -x ravik-kmrd); do
        tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline" | grep -qF "$work/" || continue
        compgen -G "$work/stop.tmp/tamsel-run.*/saves/DEMO-A.srm" >/dev/null || continue
        kill -TERM "$pid" && echo "$pid" >"$work/stopped"
        exit 0
      done
      sleep 0.1
    done
  ) &
  watcher=$!
  # The game's save paths name the run directory, which lies in $work.
  SAMPLE_GAME_OPTIONS="" SAMPLE_CAPTURE_AFTER_GAME=$work/back.bmp boot stop
  kill "$watcher" 2>/dev/null
  wait "$watcher"
  [[ -f $work/stopped ]] || fail "the game was never seen running"
  [[ $status == 0 ]] || fail "run-console status $status"
  [[ $states == "$road" ]] || fail "visited states: $states"
  [[ ! -d /proc/$(cat "$work/stopped") ]] || fail "the stopped game still runs"
  grep -qx "TITLE_RETURN_CODE=0" "$run/menu_data.lua" || fail "return code: $(grep TITLE_RETURN "$run/menu_data.lua")"
  grep -q "^raw_options" "$run/command" && fail "raw options without SAMPLE_GAME_OPTIONS"
  [[ $(cat "$(saved time)") =~ ^[0-9]+$ ]] || fail "no play-time file"
  [[ $(od -An -tx1 -j1 -N3 "$(saved png)" | tr -d ' ') == 504e47 ]] || fail "no screenshot"
  menu_back_on_first_title "$work/back.bmp"
  [[ -f $run/power-off ]] || fail "no power-off marker"
  ;;
bad_cartridge)
  copy_sample
  head -c 4096 /dev/urandom >"$work/corrupt.vxrom"
  sed -i "s|^Exec=.*|Exec=@BUILD@/mcp/launchers/ravik-launch $work/corrupt.vxrom|" "$work/sample/games/DEMO-A/DEMO-A.desktop"
  SAMPLE_AUTO_SHUTDOWN_DELAY=$((${SAMPLE_AUTO_SHUTDOWN_DELAY:-25} / 2)) boot bad
  [[ $status == 0 ]] || fail "run-console status $status"
  [[ $states == "2 8 9 13 14 15 19 21 7 13 14 16 3 1 " ]] || fail "visited states: $states"
  grep -q "^Bad .vxrom format" "$work/bad.out" || fail "ravik-kmrd's message"
  grep -qx "TITLE_RETURN_CODE=15" "$run/menu_data.lua" || fail "return code: $(grep TITLE_RETURN "$run/menu_data.lua")"
  for id in DEMO-A DEMO-B; do
    grep -q "game_code='$id'" "$run/menu_data.lua" || fail "$id is no longer listed"
  done
  [[ -z $(left_behind) ]] || fail "processes left behind:$(left_behind)"
  # The other title still starts: the next boot with the focus on it (as a player leaves it).
  sed -i "s/^DEMO-A/DEMO-B/" "$run/state"
  SAMPLE_AUTO_SHUTDOWN_DELAY=${SAMPLE_AUTO_SHUTDOWN_DELAY:-25} boot other "$run"
  [[ $status == 0 ]] || fail "second boot: run-console status $status"
  [[ $states == "$again" ]] || fail "second boot: visited states: $states"
  grep -qx "title_id = DEMO-B" "$run/command" || fail "second boot: command file $(cat "$run/command")"
  grep -qx "TITLE_RETURN_CODE=0" "$run/menu_data.lua" || fail "second boot: the other title failed"
  [[ -f $run/saves.backup/DEMO-B.png ]] || fail "second boot: no screenshot of DEMO-B"
  [[ -z $(left_behind) ]] || fail "second boot: processes left behind:$(left_behind)"
  ;;
*)
  fail "unknown part"
  ;;
esac
rm -rf "$work" "$run"
echo "PASS ($part)"
