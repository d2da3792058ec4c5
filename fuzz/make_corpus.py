#!/usr/bin/env python3
"""Writes the fuzzer's seed inputs into corpus/: the frames the virtual board
sends for each kind of request, whole and in pieces, and an exception reply.
Input layout: one options byte (request kind in bits 0-2, time-out of 16
ticks in bits 6-7), then pieces, each a length byte and that many bytes."""
import os
import struct

def crc(data):
    c = 0xFFFF
    for b in data:
        c ^= b
        for _ in range(8):
            c = (c >> 1) ^ 0xA001 if c & 1 else c >> 1
    return bytes([c & 0xFF, c >> 8])

def frame(body):
    return bytes(body) + crc(bytes(body))

def read_reply(data):
    return frame(bytes([1, 3, len(data)]) + data)

def seed(kind, *pieces):
    out = bytes([kind | 0xC0])
    for p in pieces:
        out += bytes([len(p)]) + p
    return out

def split(f, *cuts):
    parts, start = [], 0
    for c in cuts:
        parts.append(f[start:c])
        start = c
    return parts + [f[start:]]

currents = read_reply(b"".join(struct.pack(">f", 1.5 + 0.8 * i) for i in range(12)))
inputs = read_reply(b"".join(struct.pack(">H", v) for v in (1, 0, 1, 1, 17, 4, 9, 0)))
mode = read_reply(struct.pack(">H", 0))
registration = read_reply(struct.pack(">III", 231004017, 230512003, 123456789))
seeds = {
    "read-mode": seed(0, mode),
    "read-inputs": seed(1, inputs),
    "read-inputs-split": seed(1, *split(inputs, 1, len(inputs) - 2)),
    "read-currents": seed(2, currents),
    "read-currents-split": seed(2, *split(currents, 1, 51)),
    "read-currents-exception": seed(2, frame([1, 0x83, 2])),
    "read-registration": seed(3, registration),
    "write-access": seed(4, frame([1, 6, 0x03, 0x9C, 0x60, 0x68])),
    "write-comm-block": seed(5, frame([1, 0x10, 0x03, 0x84, 0, 7])),
    "write-constants": seed(6, frame([1, 0x10, 0x03, 0xF0, 0, 24])),
    "write-registration": seed(7, frame([1, 0x10, 0x03, 0x8D, 0, 6])),
}
here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
os.makedirs(here, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)
