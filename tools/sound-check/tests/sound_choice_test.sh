#!/usr/bin/env bash
# scripts/sound-choice: the game's and the menu's sound are decided each on its own, and a check whose
# device never answers ends by its bound and counts as no device.
# Arguments: the source tree and tools/sound-check's program.
set -uo pipefail
source_dir=$1
sound_check=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The headless environment of scripts/run, and the null device a program without its device is left with.
headless_config=$(source "$source_dir/scripts/env.sh" && echo "$ALSA_CONFIG_PATH")
null_config=$headless_config
passed=0
failed=0

expect() { # name condition-status
  if [[ $2 == 0 ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $1" >&2
  fi
}

# choose SECONDS CHECK: choose_sound in a fresh shell with the headless environment of scripts/run, under a
# deadline that only catches a hang. Prints the line for the person, then the chosen variables.
choose() {
  local seconds=$1 check=$2
  SDL_AUDIODRIVER=dummy ALSA_CONFIG_PATH=$headless_config timeout -k 5 120 bash -c '
    source "$1/scripts/sound-choice"
    choose_sound "$2" "$3" 2>&1
    echo "SDL_AUDIODRIVER=${SDL_AUDIODRIVER-unset}"
    echo "ALSA_CONFIG_PATH=${ALSA_CONFIG_PATH-unset}"' choose "$source_dir" "$check" "$seconds"
}

# A stand-in for the check program, one per row in its own folder: each program's device opens (the game's
# through the driver named in game.driver), does not open, or never answers (it waits on a FIFO that no one
# writes); it notes the environment each run sees.
standin() { # folder
  mkfifo "$1/never"
  cat >"$1/check" <<EOF
#!/usr/bin/env bash
echo "\$1 SDL_AUDIODRIVER=\${SDL_AUDIODRIVER-unset} ALSA_CONFIG_PATH=\${ALSA_CONFIG_PATH-unset}" >>"$1/seen"
outcome=\$(cat "$1/\$1.outcome")
case \$outcome in
  open) [[ \$1 == game ]] && cat "$1/game.driver" || echo "ALSA's default device"; exit 0 ;;
  closed) echo "no \$1 device"; exit 1 ;;
  silent) read -r <"$1/never" ;;
esac
EOF
  chmod +x "$1/check"
}

# Every outcome of each check, and the game's device opened through SDL's ALSA driver, which reads the ALSA
# configuration the menu's choice leaves. A check that answers must answer within the bound even on a busy
# machine, so the bound is ample, and the rows, which mostly wait for it, run side by side.
bound=10
for game in open closed silent alsa; do
  for menu in open closed silent; do
    row=$work/row-$game-$menu
    mkdir "$row"
    standin "$row"
    echo "${game/alsa/open}" >"$row/game.outcome"
    if [[ $game == alsa ]]; then echo alsa; else echo standin; fi >"$row/game.driver"
    echo "$menu" >"$row/menu.outcome"
    choose "$bound" "$row/check" >"$row/out" &
  done
done
wait

for game in open closed silent alsa; do
  for menu in open closed silent; do
    name="game $game, menu $menu"
    row=$work/row-$game-$menu
    out=$(cat "$row/out")
    seen=$(cat "$row/seen" 2>/dev/null)
    case $game in
      open) game_sound="SDL's standin audio driver"; game_driver=unset ;;
      closed) game_sound="the dummy audio driver (no game device)"; game_driver=dummy ;;
      silent) game_sound="the dummy audio driver (the game's sound check did not end within $bound s)"; game_driver=dummy ;;
      alsa)
        if [[ $menu == open ]]; then
          game_sound="SDL's alsa audio driver"; game_driver=unset
        else
          game_sound="the dummy audio driver (SDL's alsa driver would play into the menu's null device)"
          game_driver=dummy
        fi ;;
    esac
    case $menu in
      open) menu_sound="ALSA's default device"; menu_config=unset ;;
      closed) menu_sound="ALSA's null device (no menu device)"; menu_config=$null_config ;;
      silent) menu_sound="ALSA's null device (the menu's sound check did not end within $bound s)"; menu_config=$null_config ;;
    esac
    want="scripts/run: the game's sound goes to $game_sound, the menu's to $menu_sound
SDL_AUDIODRIVER=$game_driver
ALSA_CONFIG_PATH=$menu_config"
    [[ $out == "$want" ]]
    expect "$name: got
$out
wanted
$want" $?
    # Both checks run with the machine's own drivers, whatever the other found.
    want_seen="menu SDL_AUDIODRIVER=unset ALSA_CONFIG_PATH=unset
game SDL_AUDIODRIVER=unset ALSA_CONFIG_PATH=unset"
    [[ $seen == "$want_seen" ]]
    expect "$name: the checks saw
$seen
wanted
$want_seen" $?
  done
done

# The real program, on ALSA configurations of the test's own: HOME holds the ALSA user file, no sound server
# answers, and SDL's ALSA driver opens the device named by AUDIODEV.
mkdir -p "$work/home" "$work/config"
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/config PULSE_SERVER=unix:$work/no-server
unset AUDIODEV

# SDL opens no device, ALSA's default device (the null device here) opens: the menu gets its sound. Neither
# check waits on a device, so the bound only has to be ample.
echo 'pcm.!default { type null }' >"$work/home/.asoundrc"
out=$(AUDIODEV=no-such-device choose 60 "$sound_check")
[[ $out == *"the game's sound goes to the dummy audio driver (SDL's "*" driver opens no device"* &&
  $out == *"the menu's to ALSA's default device"* &&
  $out == *"SDL_AUDIODRIVER=dummy"* && $out == *"ALSA_CONFIG_PATH=unset"* ]]
expect "SDL without a device, ALSA's default device open: $out" $?

# A device that never answers: ALSA's default device writes into a FIFO that no one reads, so setting it up
# waits for ever, for the menu's check as for SDL's ALSA driver. Both checks end by their bound. The menu's
# device is then the null device, which the person's ALSA file (the stand-in) cannot replace: the menu opens
# it at once.
mkfifo "$work/device"
printf 'pcm.!default { type file slave.pcm "null" file "%s" format "raw" }\n' "$work/device" >"$work/home/.asoundrc"
out=$(choose 1 "$sound_check")
[[ $out == *"the game's sound goes to the dummy audio driver (the game's sound check did not end within 1 s)"* &&
  $out == *"the menu's to ALSA's null device (the menu's sound check did not end within 1 s)"* &&
  $out == *"SDL_AUDIODRIVER=dummy"* && $out == *"ALSA_CONFIG_PATH=$null_config"* ]]
expect "a device that never answers: $out" $?
chosen_config=$(sed -n 's/^ALSA_CONFIG_PATH=//p' <<<"$out")
out=$(ALSA_CONFIG_PATH=$chosen_config timeout -k 5 120 "$sound_check" menu)
expect "the menu on the chosen device ($chosen_config) beside the person's ALSA file: $out" $?

echo "$passed passed, $failed failed"
((failed == 0))
