#!/usr/bin/env bash
# Installs what is missing, builds the workbench KestraPL and starts it on its
# built-in printer emulator (extra arguments go to KestraPL). Without a display
# (no $DISPLAY or $WAYLAND_DISPLAY) it builds the printer emulator kestra-emu
# instead and runs it in the foreground on TCP (127.0.0.1:9100, or any free
# port when that one is taken) and on a pseudo-terminal. Ctrl+C stops it.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
build="${KESTRA_BUILD_DIR:-$root/build}"

"$root/scripts/deps.sh"

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  KESTRA_BUILD_DIR="$build" "$root/scripts/build.sh" KestraPL
  set +e
  "$build/src/app/KestraPL" --emulator "$@"
  rc=$?
  set -e
  # Closed normally, or stopped by Ctrl+C / kill: that is all.
  if [[ $rc -eq 0 || $rc -eq 130 || $rc -eq 143 ]]; then
    exit "$rc"
  fi
  # E.g. a display that cannot be reached: the emulator alone still works.
  echo "KestraPL zakończył się błędem ($rc); uruchamiam sam emulator drukarki."
else
  echo "Brak ekranu (zmienne DISPLAY i WAYLAND_DISPLAY są puste): okno KestraPL nie ma gdzie"
  echo "się pokazać, więc uruchamiam sam emulator drukarki. Z ekranem: ./run.sh otworzy KestraPL."
fi

KESTRA_BUILD_DIR="$build" "$root/scripts/build.sh" kestra-emu

emu="$build/src/emulator/kestra-emu"
work="$build/emulator"
mkdir -p "$work"
port="${KESTRA_EMU_PORT:-9100}"
# A port somebody already listens on: take any free one instead.
if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
  echo "Port $port jest zajęty; emulator wybierze wolny port."
  port=0
fi

cat <<INFO

Emulator drukarki HALVERN (kestra-emu)
  rolka papieru:  $work/roll.trx  (rysunek: trx-render, jeśli zbudowany: scripts/build.sh trx-render)
  stan drukarki:  $work/state.json
  dziennik:       $work/packets.log
  pseudoterminal: $work/ttyKESTRA (dowiązanie do urządzenia)
  ręcznie:        socat - TCP:127.0.0.1:<port>   albo   socat - $work/ttyKESTRA,raw,echo=0
  pomoc:          $emu --help

INFO

args=(--pty --pty-link "$work/ttyKESTRA" --state "$work/state.json" --roll "$work/roll.trx"
      --log "$work/packets.log" --echo)
set +e
"$emu" --tcp "127.0.0.1:$port" "${args[@]}"
rc=$?
if [[ $rc -eq 1 && "$port" != 0 ]]; then
  # The port was taken between the check and the start.
  "$emu" --tcp "127.0.0.1:0" "${args[@]}"
  rc=$?
fi
exit $rc
