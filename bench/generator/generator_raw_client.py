#!/usr/bin/env python3
# Copyright (c) 2026 Kestra workbench developers.
# The raw client of the generator soak: sends the packets a generator run sent (taken from the
# emulator's packet log) to a printer on TCP as fast as the socket takes them, without reading
# any status, then asks the printer's status once and waits for the answer, so the time covers
# the printer working through every receipt. Prints the seconds taken.
import re
import socket
import sys
import time

NAMES = {"NUL": 0, "SOH": 1, "STX": 2, "ETX": 3, "EOT": 4, "ENQ": 5, "ACK": 6, "BEL": 7,
         "BS": 8, "WCK": 9, "LF": 10, "VT": 11, "FF": 12, "CR": 13, "SO": 14, "SI": 15,
         "DLE": 16, "DC1": 17, "DC2": 18, "DC3": 19, "DC4": 20, "NAK": 21, "SYN": 22,
         "ETB": 23, "CAN": 24, "EM": 25, "SUB": 26, "ESC": 27, "FS": 28, "GS": 29, "RS": 30,
         "US": 31, "RVI": 64}
TOKEN = re.compile(r"<#\$([0-9A-Fa-f]{2})>|<([A-Z0-9]+)>")


def from_notation(text):
    out = bytearray()
    pos = 0
    for m in TOKEN.finditer(text):
        out += text[pos:m.start()].encode("latin-1")
        if m.group(1):
            out.append(int(m.group(1), 16))
        elif m.group(2) in NAMES:
            out.append(NAMES[m.group(2)])
        else:
            out += m.group(0).encode("latin-1")
        pos = m.end()
    out += text[pos:].encode("latin-1")
    return bytes(out)


def document_packets(log_path):
    """The document packets of the log: no status queries, no ENQ or DLE."""
    packets = []
    with open(log_path, encoding="utf-8", errors="replace") as log:
        for line in log:
            at = line.find(" -> ")
            if at < 0:
                continue
            notation = line[at + 4:].rstrip("\n")
            if not notation.startswith("<ESC>P") or "#s" in notation:
                continue
            packets.append(from_notation(notation))
    return packets


def main():
    log_path, port = sys.argv[1], int(sys.argv[2])
    packets = document_packets(log_path)
    sock = socket.create_connection(("127.0.0.1", port))
    sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    start = time.monotonic()
    # One write per packet, as a client composing receipts would send them.
    for packet in packets:
        sock.sendall(packet)
    sent = time.monotonic() - start
    sock.sendall(b"\x1bP#s\x1b\\")
    answer = b""
    while not answer.endswith(b"\x1b\\"):
        chunk = sock.recv(65536)
        if not chunk:
            break
        answer += chunk
    elapsed = time.monotonic() - start
    sock.close()
    print(f"{len(packets)} {elapsed:.3f} {sent:.3f}")


if __name__ == "__main__":
    main()
