#!/usr/bin/env python3
"""Writes seeds/evofile/, seeds/ti85file/ and seeds/im8cimage/: a few files
of the TI-84 Evo, the TI-85/86 and the CE Python's images, laid out here by
hand from their documented layouts, not by the code under test, and some
damaged. Run it from anywhere; it rewrites them all."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(HERE, "seeds", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def key(text):
    return bytes([0x60 + len(text)]) + text.encode()


def uint(value):
    if value < 24:
        return bytes([value])
    if value < 256:
        return bytes([24, value])
    return bytes([25]) + struct.pack(">H", value)


def byte_string(data):
    n = len(data)
    head = bytes([0x40 + n]) if n < 24 else bytes([0x58, n]) if n < 256 else bytes([0x59]) + struct.pack(">H", n)
    return head + data


def evo_checksum(body_and_room):
    counted = len(body_and_room) - 3
    words = counted // 2 - (1 if counted % 2 and counted // 2 else 0)
    s = 0
    for i in range(words):
        s ^= body_and_room[2 * i] | (body_and_room[2 * i + 1] << 8)
    return struct.pack(">H", s)


def evo_file(kind, token, data):
    meta = b"\xbf" + key("type") + uint(kind) + key("version") + uint(1) + key("flags") + uint(1) \
        + key("name") + byte_string(struct.pack("<H", token) + b"\0\0") + b"\xff"
    body = b"\xbf" + key("metaData") + meta + key("version") + uint(1) + key("size") + uint(len(data)) \
        + key("data") + byte_string(data) + b"\xff"
    return body + evo_checksum(body)


picture = bytes([0x0F]) + bytes(i * 37 % 256 for i in range(160 * 209))
image = bytes([0x16]) + bytes(i * 11 % 256 for i in range(320 * 105))
write("evofile", "pic3.8ci2", evo_file(4, 0xE882, picture))
write("evofile", "image0.8ca2", evo_file(5, 0xE8B9, image))
write("evofile", "small-appvar", evo_file(8, 0xE80F, b"\x01\x02\x03"))
write("evofile", "cut", evo_file(4, 0xE880, picture)[:100])


def ti85_file(signature, extra, entries, pad):
    section = b""
    for name, data in entries:
        field = name.ljust(8, b" ") if pad else name
        section += struct.pack("<HHBB", 4 + len(field), len(data), 0x11, len(name)) + field \
            + struct.pack("<H", len(data)) + data
    return signature + extra + b"Corvane".ljust(42, b"\0") + struct.pack("<H", len(section)) + section \
        + struct.pack("<H", sum(section) & 0xFFFF)


bitmap = struct.pack("<H", 1008) + bytes(i * 13 % 256 for i in range(1008))
write("ti85file", "pic.85i", ti85_file(b"**TI85**", b"\x1a\x0c\x00", [(b"A", bitmap)], False))
write("ti85file", "group.86g", ti85_file(b"**TI86**", b"\x1a\x0a\x00", [(b"Pic", bitmap), (b"Second1", bitmap)], True))
write("ti85file", "unpadded.86i", ti85_file(b"**TI86**", b"\x1a\x0a\x00", [(b"XY", bitmap)], False))


def im8c(width, height, palette, stream, alpha=0):
    body = b"IM8C" + struct.pack("<I", width)[:3] + struct.pack("<I", height)[:3] + bytes([1, alpha, 0, len(palette) % 256])
    body += b"".join(struct.pack("<H", c) for c in palette) + stream
    return struct.pack("<H", len(body)) + body


write("im8cimage", "runs.im8c", im8c(8, 4, [0xFFFF, 0x0000, 0xF800], bytes([0x86, 1, 0x03, 0, 1, 2, 0, 0x95, 2])))
write("im8cimage", "alpha.im8c", im8c(3, 3, [0x001F, 0x07E0], bytes([0x87, 1]), alpha=1))
write("im8cimage", "short.im8c", im8c(16, 2, [0x1234, 0x4321], bytes([0x8D, 1])))
