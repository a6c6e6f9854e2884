#!/usr/bin/env python3
# Copyright (c) 2026 Kestra workbench developers.
# Sells N receipts through kestra-emu (each: open, one line, close, "#n" read
# back) and prints receipts per second and the memory per receipt.
# Usage: receipts.py KESTRA_EMU N [kestra-emu options, e.g. --roll r.trx --state s.json]
import re, socket, subprocess, sys, time
def packet(body):
    crc = 0xFF
    for b in body.encode("latin-1"):
        crc ^= b
    return b"\x1bP" + body.encode("latin-1") + b"%02X" % crc + b"\x1b\\"
exe, n, extra = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
p = subprocess.Popen([exe, "--tcp", "127.0.0.1:0"] + extra, stdout=subprocess.PIPE, text=True)
port = next(int(m.group(1)) for m in (re.match(r"TCP: .*:(\d+)", l) for l in p.stdout) if m)
s = socket.create_connection(("127.0.0.1", port))
s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
receipt = packet("0$h") + packet("1$lKawa\r1\rA/9.00/9.00/") + packet("1$e00A\r9.00/9.00/") + packet("#n")
kb = lambda: int(re.search(r"VmRSS:\s+(\d+)", open(f"/proc/{p.pid}/status").read()).group(1))
def sell(count):
    for _ in range(count):
        s.sendall(receipt)
        got = b""
        while not got.endswith(b"\x1b\\"):
            got += s.recv(64)
        assert got.endswith(b"1#E0\x1b\\"), got
sell(100)
start_kb, start = kb(), time.time()
sell(n)
elapsed = time.time() - start
print(f"{n / elapsed:.0f} receipts/s, memory {(kb() - start_kb) / n * 1024:.0f} bytes per receipt")
p.terminate(); p.wait()
