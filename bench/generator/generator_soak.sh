#!/usr/bin/env bash
# Copyright (c) 2026 Kestra workbench developers.
# Soak of the receipt generator: kestra-cli generate sends N receipts (default 10000) to
# kestra-emu on loopback; the emulator's totalizers must equal the generator's sums to the
# grosz. Reports the resident memory of both processes at the start and the end of the run and
# the receipt rate against a raw client sending the same packets without any checks.
# Usage: bench/generator/generator_soak.sh [build dir] [receipts] [seed]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
receipts=${2:-10000}
seed=${3:-20261215}
emu=$build/src/emulator/kestra-emu
cli=$build/src/controller/kestra-cli
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# The item table: seven items over four rates, up to six lines of random quantities a receipt.
printf '%s\r\n' "[Section]" "Option=0" "[Lines]" "Option=1" "Lines=6" "[Quantities]" "Option=1" \
  "Quantity=4" "[Sending]" "Copies=1" "[Database]" \
  "11=Chleb" "12=A" "13=3.49" "21=Mleko" "22=B" "23=2.99" "31=Maslo" "32=A" "33=7.15" \
  "41=Jajka" "42=C" "43=0.87" "51=Woda" "52=D" "53=1.20" "61=Lek" "62=B" "63=12.05" \
  "71=Zapalki" "72=A" "73=0.35" "LinesCount=7" >"$work/soak.pgr"

start_emulator() { # $1: name, $2: extra options
  "$emu" --tcp 127.0.0.1:0 $2 >"$work/$1.out" 2>&1 &
  pids+=($!)
  local pid=$! port=""
  for _ in $(seq 100); do
    port=$(sed -n 's/^TCP: 127.0.0.1:\([0-9]*\)$/\1/p' "$work/$1.out" 2>/dev/null || true)
    [[ -n $port ]] && break
    sleep 0.05
  done
  echo "$pid $port"
}
rss() { awk '/^VmRSS/ {print $2}' "/proc/$1/status" 2>/dev/null || echo 0; }

# 1. The packets of the run, captured once through the emulator's log.
read -r cpid cport < <(start_emulator capture "--log $work/packets.log")
"$cli" -s "PortName=TCP/IP;Host=127.0.0.1;Port=$cport" generate "$work/soak.pgr" --quiet \
  --receipts "$receipts" --seed "$seed" >/dev/null
kill "$cpid"

# 2. The generator, timed, with both processes' memory sampled.
read -r gpid gport < <(start_emulator generator "")
emu_start=$(rss "$gpid")
"$cli" -s "PortName=TCP/IP;Host=127.0.0.1;Port=$gport" generate "$work/soak.pgr" --quiet \
  --receipts "$receipts" --seed "$seed" >"$work/summary.txt" &
cli_pid=$!
# The start figure is taken 0.2 s into the run (the program has connected and
# sent its first receipts), the end figure at the last sample before it exits.
cli_start=0
cli_end=0
samples=0
while kill -0 "$cli_pid" 2>/dev/null; do
  r=$(rss "$cli_pid")
  if [[ $r != 0 ]]; then
    samples=$((samples + 1))
    [[ $samples == 4 ]] && cli_start=$r
    cli_end=$r
  fi
  sleep 0.05
done
[[ $cli_start == 0 ]] && cli_start=$cli_end
wait "$cli_pid" && code=0 || code=$?
emu_end=$(rss "$gpid")
kill "$gpid"

# 3. The raw client with the same packets.
read -r rpid rport < <(start_emulator raw "")
read -r rawPackets rawSeconds rawWriting < <(python3 "$here/generator_raw_client.py" "$work/packets.log" "$rport")
kill "$rpid"

cat "$work/summary.txt"
genSeconds=$(sed -n 's/^Czas: \([0-9.]*\) s.*/\1/p' "$work/summary.txt")
equal=yes
while read -r letter amount; do
  printer=$(sed -n "s/^Totalizer $letter = \([0-9.]*\)$/\1/p" "$work/summary.txt")
  [[ $printer == "$amount" ]] || equal=no
done < <(sed -n 's/^Suma \([A-Z]\) = \([0-9.]*\)$/\1 \2/p' "$work/summary.txt")
echo "---"
echo "exit code: $code"
echo "totalizers equal to the sums: $equal"
echo "kestra-emu RSS: start ${emu_start} kB, end ${emu_end} kB"
echo "kestra-cli RSS: start ${cli_start} kB, end ${cli_end} kB"
python3 - "$receipts" "$genSeconds" "$rawSeconds" "$rawPackets" "$rawWriting" <<'PY'
import sys
n, gen, raw, packets = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
writing = float(sys.argv[5])
print(f"generator: {n / gen * 60:.0f} receipts/min ({gen:.2f} s)")
print(f"raw client: {n / raw * 60:.0f} receipts/min ({raw:.2f} s, {packets} packets, "
      f"the last written after {writing:.2f} s)")
print(f"generator / raw: {raw / gen * 100:.0f} %")
PY
