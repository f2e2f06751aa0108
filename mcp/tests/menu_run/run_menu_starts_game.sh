#!/usr/bin/env bash
# run_menu_starts_game.sh <tamsel-mcp> <dwen-launch> <fake game> <sample dir> <package> <system data>
# Boots tamsel-mcp on the sample run directory (as tools/sample/run-console builds it) with the real menu
# runtime as the menu: its package starts the first title through the command file and the transition
# descriptors, the scripted fake game hands back, the second menu writes what it was told (menu-back) and
# idles until the auto-shutdown powers off.
set -u
mcp=$1 launcher=$2 game=$3 sample=$4 package=$5 sysdata=$6
run=$(mktemp -d "${TMPDIR:-/tmp}/dwen-e2e.XXXXXX")
trap 'rm -rf "$run"' EXIT
fail() {
  echo "FAIL: $*"
  echo "--- tamsel-mcp output:"; cat "$run/console.out" 2>/dev/null
  echo "--- game log:"; cat "$run/demo/log" 2>/dev/null
  exit 1
}

(cd "$sample" && find . -type f \( -name '*.conf' -o -name '*.desktop' -o -name 'lang.*' \)) | while read -r file; do
  mkdir -p "$run/$(dirname "$file")"
  sed -e "s|@RUN@|$run|g" "$sample/$file" >"$run/$file"
done
for entry in "$run"/games/*/*.desktop; do
  sed -i "s|^Exec=.*|Exec=$game|" "$entry"
done
sed -i "s|^Exec=.*|Exec=$launcher --bootapp=$run/package --userdata=$run/userdata --script=SAVE_DIR=[[$run/saves]]|" \
  "$run/menu.desktop"
# The auto-shutdown ends the run once the menu is back after the game: the watcher below shortens the
# user's delay then. The configured delay only bounds a run whose menu never comes back, however slowly a
# checked build starts its programs on a busy machine.
sed -i "s|^DefaultAutoShutdownDelay=.*|DefaultAutoShutdownDelay=150|" "$run/tamsel.conf"
cp -r "$package" "$run/package"
mkdir -p "$run/userdata/usr/share/dwen-libs/sysdata" "$run/demo" "$run/saves"
cp -r "$sysdata/." "$run/userdata/usr/share/dwen-libs/sysdata/"
: >"$run/fb0"

export MCP_FAKE_DIR=$run/demo
export MCP_FAKE_GAME="unblock;wait;sleep=1000;start;finish;exit=0"
export TAMSEL_POWER_OFF_MARKER=$run/power-off
source "$sample/games/tests/shut_down_when_back.sh"
# The watcher waits for the second menu's file too: a menu that starts slowly on a busy machine has not
# written it when state 14 is reached, and the shortened delay would power off before it does.
shut_down_when_back "$run" "$run/menu-back" &
watcher=$!
timeout 240 "$mcp" --config "$run/tamsel.conf" --no-daemon >"$run/console.out" 2>&1
status=$?
kill "$watcher" 2>/dev/null
wait "$watcher" 2>/dev/null

states=$(sed -n 's/^tamsel-mcp: state //p' "$run/console.out" | tr '\n' ' ')
[[ $states == "2 8 9 13 14 15 19 21 13 14 16 3 1 " ]] || fail "visited states: $states"
[[ $status == 0 ]] || fail "tamsel-mcp status $status"
first=$(cd "$run/games" && ls | sort | head -n 1)
grep -q "^game1 start " "$run/demo/log" || fail "the game never handed back"
grep -qx "title_id = $first" "$run/command" || fail "command file: $(cat "$run/command")"
grep -qx "sram_filename = $run/saves/$first.srm" "$run/command" || fail "save path in the command file"
[[ $(cat "$run/menu-back" 2>/dev/null) == "0 $first" ]] || fail "second menu: $(cat "$run/menu-back" 2>/dev/null)"
[[ -f $run/power-off ]] || fail "no power-off marker"
echo "PASS: visited states $states"
