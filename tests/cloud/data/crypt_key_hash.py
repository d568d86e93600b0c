#!/usr/bin/env python3
# Independent computation of the bundle key byte, for the golden values of CryptTest: the signed 32-bit sum of
# UTF-16 code units times the multiplier, the remainder truncated toward zero, its lowest 8 bits.
import sys

MULTIPLIER = 16777619
MODULUS = 1000003


def key_byte(text):
    units = text.encode("utf-16-le")
    total = 0
    for i in range(0, len(units), 2):
        total = (total + int.from_bytes(units[i:i + 2], "little") * MULTIPLIER) & 0xFFFFFFFF
    if total >= 1 << 31:
        total -= 1 << 32
    rem = abs(total) % MODULUS * (1 if total >= 0 else -1)
    return rem & 0xFF


for name in sys.argv[1:] or ["", "a", "ui_main.bundle", "game.bundle", "资源包.bundle", "🎴cards.bundle",
                             "JSModule.bundle"]:
    print(f"{name!r}: 0x{key_byte(name):02x}")
