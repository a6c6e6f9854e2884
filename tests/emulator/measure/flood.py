#!/usr/bin/env python3
# Copyright (c) 2026 Kestra workbench developers.
# Sends ENQ bytes to kestra-emu and never reads the answers; prints how much went
# out and the emulator's memory. Usage: flood.py KESTRA_EMU MEGABYTES
import re, socket, subprocess, sys, time
exe, total = sys.argv[1], int(float(sys.argv[2]) * 1e6)
p = subprocess.Popen([exe, "--tcp", "127.0.0.1:0"], stdout=subprocess.PIPE, text=True)
port = next(int(m.group(1)) for m in (re.match(r"TCP: .*:(\d+)", l) for l in p.stdout) if m)
s = socket.create_connection(("127.0.0.1", port)); s.setblocking(False)
chunk, sent, last = b"\x05" * 65536, 0, time.time()
while sent < total and time.time() - last < 2:
    try:
        sent += s.send(chunk[: total - sent]); last = time.time()
    except BlockingIOError:
        time.sleep(0.01)
time.sleep(1)
kb = lambda key: int(re.search(key + r":\s+(\d+)", open(f"/proc/{p.pid}/status").read()).group(1)) // 1024
peak, now = kb("VmHWM"), kb("VmRSS")
s.close(); time.sleep(1)
print(f"sent {sent / 1e6:.1f} MB of ENQ; emulator peak {peak} MB, {now} MB while connected, {kb('VmRSS')} MB after the client left")
p.terminate(); p.wait()
