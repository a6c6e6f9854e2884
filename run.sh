#!/usr/bin/env bash
# Installs what is missing, builds the printer emulator kestra-emu and runs it
# in the foreground on TCP (127.0.0.1:9100, or any free port when that one is
# taken) and on a pseudo-terminal. Ctrl+C stops it.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
build="${KESTRA_BUILD_DIR:-$root/build}"

"$root/scripts/deps.sh"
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
