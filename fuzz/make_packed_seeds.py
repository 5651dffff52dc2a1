#!/usr/bin/env python3
"""Writes seeds/packedbits/: test pictures whose ignored high byte of the
rows field picks each stride, bit order and colour table the packedbits
target tries, so the replay test meets every one of them."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "seeds", "packedbits")
DATA = os.path.join(HERE, "..", "tests", "data", "codec")
ROWS_HIGH = 0x58

# choice: stride extra = bits 0-1, colour table = bits 2-4 (mod 5), LSB first = bit 7
CHOICES = {
    "lsb-stride1": 0x81,
    "table1-stride2": 0x06,
    "table2-stride3": 0x0B,
    "lsb-table3": 0x8C,
    "table4": 0x10,
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for source in ("20x3-odd-bpr", "239x103-random", "10x2-padding-set"):
        with open(os.path.join(DATA, source + ".92i"), "rb") as f:
            picture = bytearray(f.read())
        for name, choice in CHOICES.items():
            picture[ROWS_HIGH] = choice
            with open(os.path.join(OUT, f"{source}-{name}.92i"), "wb") as f:
                f.write(picture)


if __name__ == "__main__":
    main()
