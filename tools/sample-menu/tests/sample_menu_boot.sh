#!/usr/bin/env bash
# sample_menu_boot.sh <build dir> <capture check program> <golden picture>
# Boots the sample console (tools/sample/run-console) with the menu capturing its first screen: the road of
# one game start and back, the command file of the focused (first) title with absolute save paths, the
# power-off marker, and the captured menu against its golden picture with pixels worked out by hand.
set -u
build=$1 check=$2 golden=$3
sample=$(cd "$(dirname "$0")/../../sample" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/sample-menu-boot.XXXXXX")
export SAMPLE_CAPTURE=$work/menu.bmp
# Once the menu is back after the game, the console powers off through its auto-shutdown right away.
source "$sample/games/tests/shut_down_when_back.sh"
shut_down_when_back "$work" &
watcher=$!
TMPDIR=$work bash "$sample/run-console" "$build" >"$work/run.out" 2>&1
status=$?
kill "$watcher" 2>/dev/null
wait "$watcher" 2>/dev/null
run=$(sed -n 's/^Run directory: //p' "$work/run.out")
fail() {
  echo "FAIL: $*"
  echo "--- run-console output:"; cat "$work/run.out"
  exit 1
}
[[ $status == 0 ]] || fail "run-console status $status"
[[ -n $run && -d $run ]] || fail "no run directory"
states=$(sed -n 's/^Visited states: //p' "$work/run.out")
[[ $states == "2 8 9 13 14 15 19 21 13 14 16 3 1 " ]] || fail "visited states: $states"
grep -qx "sample-menu: load error false, 2 titles, missing strings: none" "$run/console.out" ||
  fail "the menu's start-up line"
expected="command = start-game
title_id = DEMO-A
display_mode = pixel-perfect
sram_filename = $run/saves/DEMO-A.srm
save_time_filename = $run/saves/DEMO-A.time
save_suspendpoint_filename = $run/saves/DEMO-A.suspend
screenshot_filename = $run/saves/DEMO-A.png
raw_options = -replay $run/build/tools/sample/games/demo-mode1.inputs"
[[ $(cat "$run/command") == "$expected" ]] || fail "command file: $(cat "$run/command")"
[[ -f $run/power-off ]] || fail "no power-off marker"
[[ -f $SAMPLE_CAPTURE ]] || fail "no menu capture"
# Pixels of the 1280 x 720 capture (world (x, y) is pixel (640 + x, 360 - y)), from the package's data:
# - (4, 4): the background gradient's top row, 1c2f5a.
# - (270, 200): inside the cursor (760 x 84 around world (0, 160), x 260-1020) left of the first row's
#   frame (720 x 72, x 280-1000): the cursor colour ffc83c at full alpha (the pulse rests at its start).
# - (300, 180) and (300, 290): the row frames' colour 24385f, first row (world y 160) and second (70),
#   left of their titles.
# - (640, 380): between the second row (ends at world y 34) and the hint: the 256-row gradient stretched
#   over 720, texture row 380.5 * 256 / 720 = 135: 1c2f5a + (070b18 - 1c2f5a) * 135 / 255 = 11 1c 37.
"$check" "$SAMPLE_CAPTURE" "$golden" "$work" 4,4=1c2f5a 270,200=ffc83c 300,180=24385f 300,290=24385f \
  640,380=111c37 || fail "menu capture (kept in $work)"
rm -rf "$work" "$run"
echo "PASS: visited states $states"
