#!/usr/bin/env python3
"""Writes seeds/ti8xfile/: files of the Z80 models, one of each picture kind,
groups of them, and a few damaged ones, so that the ti8xfile target and its
replay test meet every path from the start. The bytes are laid out here by
hand, field by field, as libtifiles writes them, not by the code under test.
Run it from anywhere; it rewrites them all."""
import os
import random
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "seeds", "ti8xfile")
COMMENT = b"Corvane 2 (VESTRAND)"


def entry(var_type, name, data, version=0, archived=False, long_header=True):
    header = struct.pack("<HB", len(data), var_type) + name.ljust(8, b"\0")
    if long_header:
        header += bytes([version, 0x80 if archived else 0])
    return struct.pack("<H", len(header)) + header + struct.pack("<H", len(data)) + data


def link_file(signature, entries, section_size=None):
    section = b"".join(entries)
    size = len(section) if section_size is None else section_size
    return (signature + b"\x1a\x0a\x00" + COMMENT.ljust(42, b"\0") + struct.pack("<H", size)
            + section + struct.pack("<H", sum(section) & 0xFFFF))


def with_length(pixels):
    return struct.pack("<H", len(pixels)) + pixels


def mono(seed):
    r = random.Random(seed)
    return with_length(bytes(r.randrange(256) for _ in range(63 * 12)))


def colour(seed):
    r = random.Random(seed)
    rows = b""
    for _ in range(165):
        row = [r.randrange(16) for _ in range(266)]
        rows += bytes(row[k] << 4 | row[k + 1] for k in range(0, 266, 2))
    return with_length(rows)


def image(seed):
    r = random.Random(seed)
    rows = b"".join(struct.pack("<133H", *(r.randrange(65536) for _ in range(133))) + b"\0\0"
                    for _ in range(83))
    return with_length(b"\x81" + rows)


def pic(n):
    return bytes([0x60, n])


def main():
    os.makedirs(OUT, exist_ok=True)
    ti83 = b"**TI83**"
    ti83f = b"**TI83F*"
    program = entry(0x05, b"PROG", with_length(b"\x3f\x3f"))
    seeds = {
        "pic3.8xi": link_file(ti83f, [entry(0x07, pic(2), mono(1))]),
        "pic0.83i": link_file(ti83, [entry(0x07, pic(9), mono(2), long_header=False)]),
        "pic9.8ci": link_file(ti83f, [entry(0x07, pic(8), colour(3), 0x0A, True)]),
        "image1.8ca": link_file(ti83f, [entry(0x1A, b"\x3c\x00", image(4), 0x0A, True)]),
        "group.8xg": link_file(ti83f, [entry(0x07, pic(0), mono(5)), program, entry(0x07, pic(9), mono(6))]),
        "group.83g": link_file(ti83, [entry(0x07, pic(1), mono(7), long_header=False),
                                      entry(0x07, pic(4), mono(8), long_header=False)]),
        "ce-group.8xg": link_file(ti83f, [entry(0x07, pic(0), colour(9), 0x0A, True),
                                          entry(0x07, pic(1), mono(10))]),
    }
    good = seeds["pic3.8xi"]
    seeds["cut-in-picture.8xi"] = good[:0x48 + 300]
    seeds["header-of-12.8xi"] = good[:0x37] + b"\x0c" + good[0x38:]
    seeds["section-too-long.8xi"] = good[:0x35] + struct.pack("<H", 0xFFFF) + good[0x37:]
    seeds["picture-of-100-bytes.8xi"] = link_file(ti83f, [entry(0x07, pic(0), with_length(bytes(98)))])
    untagged = image(11)
    untagged = untagged[:2] + b"\0" + untagged[3:]
    seeds["image-untagged.8ca"] = link_file(ti83f, [entry(0x1A, b"\x3c\x09", untagged, 0x0A, True)])
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
