#!/usr/bin/env bash
# Runs of the built DwenPlayer: program_runs.sh <case> <DwenPlayer> <dwen-launch>
set -u
case_name=$1 player=$2 launcher=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; echo "--- output:"; cat "$work/out" 2>/dev/null; exit 1; }

case $case_name in
launch)
  # The console starts the menu through its launcher; SIGTERM reaches SDL as a quit request.
  echo 'print("hello")' > "$work/start.lua"
  # The shaders the build put beside the program, where data root 0 of this --userdata looks for them.
  mkdir -p "$work/user/usr/share/dwen-libs/sysdata"
  cp -r "$(dirname "$player")/sysdata/." "$work/user/usr/share/dwen-libs/sysdata/"
  # A package whose default scene holds only its root node.
  mkdir -p "$work/app/resources"
  echo '{"engineFormat": 9, "defaultScene": "scene", "luaScripts": ["/main"], "localizationRootPath": "",
    "localizationStringFilePath": "", "localePathFormats": []}' > "$work/app/init.json"
  scene='{\"rootWorldNode\": {\"id\": \"root\", \"scriptType\": \"WorldNode\", \"properties\": {}, '
  scene+='\"name\": \"root\", \"transform\": [1, 0, 0, 0, 1, 0], \"enabled\": true, \"zIndex\": 0, '
  scene+='\"category\": 0, \"visible\": true, \"color\": [1, 1, 1, 1], \"components\": [], \"children\": []}}'
  echo '{"resources": [{"id": "scene", "type": "Scene", "contentType": 1, "content": "'"$scene"'", "groupId": "g"}],
    "resourceGroups": [{"id": "g", "resourceCount": 1, "minRefCount": 0}]}' > "$work/app/dependencies.json"
  # The start-up script runs after SDL is up and the quit handling is in place: it marks the moment to stop.
  echo "io.open('$work/ready', 'w'):close()" > "$work/app/resources/main"
  "$launcher" --ui tv --script-file "$work/start.lua" --language en --region US --userdata="$work/user" \
    --bootapp="$work/app" \
    > "$work/out" 2>&1 &
  pid=$!
  # Up to 120 s: only a hang takes that long, even in a checked build on a busy machine.
  for _ in $(seq 1 2400); do
    [[ -e "$work/ready" ]] && break
    sleep 0.05
  done
  [[ -e "$work/ready" ]] || { kill -KILL $pid; fail "the start-up script did not run"; }
  grep -q TimerQueue /proc/$pid/task/*/comm 2>/dev/null || { kill -KILL $pid; fail "no TimerQueue thread"; }
  kill -TERM $pid
  wait $pid
  status=$?
  [[ $status == 0 ]] || fail "status $status"
  [[ $(tail -n 1 "$work/out") == "DwenPlayer: Main exited" ]] || fail "last line"
  [[ -d "$work/user/var/lib/tamsel/profiles/0/lobbane" ]] || fail "profile root not created"
  ;;
script_exit)
  # A start-up script ends the program with its code; without one the code is 0.
  mkdir -p "$work/user/usr/share/dwen-libs/sysdata"
  cp -r "$(dirname "$player")/sysdata/." "$work/user/usr/share/dwen-libs/sysdata/"
  for call in "Application.exit(3)=3" "Application.exit()=0" "Application.exit(1, 2)=1"; do
    mkdir -p "$work/app/resources"
    echo '{"engineFormat": 9, "defaultScene": "scene", "luaScripts": ["/main"], "localizationRootPath": "",
      "localizationStringFilePath": "", "localePathFormats": []}' > "$work/app/init.json"
    scene='{\"rootWorldNode\": {\"id\": \"root\", \"scriptType\": \"WorldNode\", \"properties\": {}, '
    scene+='\"name\": \"root\", \"transform\": [1, 0, 0, 0, 1, 0], \"enabled\": true, \"zIndex\": 0, '
    scene+='\"category\": 0, \"visible\": true, \"color\": [1, 1, 1, 1], \"components\": [], \"children\": []}}'
    echo '{"resources": [{"id": "scene", "type": "Scene", "contentType": 1, "content": "'"$scene"'", "groupId": "g"}],
      "resourceGroups": [{"id": "g", "resourceCount": 1, "minRefCount": 0}]}' > "$work/app/dependencies.json"
    echo "${call%=*}" > "$work/app/resources/main"
    "$player" --userdata="$work/user" --bootapp="$work/app" > "$work/out" 2>&1
    status=$?
    [[ $status == "${call##*=}" ]] || fail "${call%=*}: status $status"
  done
  ;;
help)
  "$player" --verbose -h > "$work/out" 2>&1
  status=$?
  [[ $status == 2 ]] || fail "status $status"
  [[ $(sed -n 1p "$work/out") == "DwenPlayer 0.6.5" && $(sed -n 2p "$work/out") == "================" ]] ||
    fail "banner"
  [[ $(wc -l < "$work/out") == 15 ]] || fail "line count"
  ;;
version)
  "$player" --version > "$work/out" 2>&1
  status=$?
  [[ $status == 2 ]] || fail "status $status"
  grep -Eqx 'DwenPlayer version 0\.6\.5 \([A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4}-[0-9]{2}:[0-9]{2}:[0-9]{2}\) \[[0-9a-f]{40}\]' \
    "$work/out" || fail "version line"
  ;;
bad_option)
  "$player" --mute=1 > "$work/out" 2>&1
  status=$?
  [[ $status == 2 ]] || fail "status $status"
  grep -qx 'Unknown error in ArgsParser, line 310!' "$work/out" || fail "message"
  ;;
second_instance)
  # Another process holds the lock: the program ends at once, before any window or thread.
  flock -n /tmp/dwenplayer_Custom.pid "$player" --userdata="$work/user" > "$work/out" 2>&1
  status=$?
  [[ $status == 1 ]] || fail "status $status"
  [[ $(cat "$work/out") == "Dwenplayer instance is already running." ]] || fail "message"
  [[ ! -e "$work/user" ]] || fail "data roots were created"
  ;;
*)
  fail "unknown case $case_name"
  ;;
esac
echo "PASS: $case_name"
