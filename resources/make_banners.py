#!/usr/bin/env python3
"""Draws the default banner pictures bar1.gif to bar3.gif (232 x 40) shown until the banner
server sends its own. Run from this folder; needs only the Python standard library."""

import struct

WIDTH, HEIGHT = 232, 40

# 5 x 7 capital letters, one string of five columns' bits per row.
FONT = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "G": ["01110", "10001", "10000", "10111", "10001", "10001", "01111"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "Y": ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    "-": ["00000", "00000", "00000", "11111", "00000", "00000", "00000"],
    " ": ["00000"] * 7,
}


def render(text, scale, background, foreground, accent):
    """Pixels as palette indexes: 0 background, 1 text, 2 the accent stripe at the bottom."""
    pixels = [[0] * WIDTH for _ in range(HEIGHT)]
    for x in range(WIDTH):
        pixels[HEIGHT - 3][x] = pixels[HEIGHT - 2][x] = pixels[HEIGHT - 1][x] = 2
    advance = 6 * scale
    text_width = len(text) * advance - scale
    left = (WIDTH - text_width) // 2
    top = (HEIGHT - 3 - 7 * scale) // 2
    for i, ch in enumerate(text):
        glyph = FONT[ch]
        for row in range(7):
            for col in range(5):
                if glyph[row][col] == "1":
                    for dy in range(scale):
                        for dx in range(scale):
                            pixels[top + row * scale + dy][left + i * advance + col * scale + dx] = 1
    palette = [background, foreground, accent, (0, 0, 0)]
    return pixels, palette


def lzw(indexes, min_size):
    """GIF LZW with variable code sizes, restarting the table when it is full."""
    clear, end = 1 << min_size, (1 << min_size) + 1
    out, bits, nbits = bytearray(), 0, 0

    def emit(code, size):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    def fresh():
        return {(i,): i for i in range(clear)}, end + 1, min_size + 1

    table, next_code, size = fresh()
    emit(clear, size)
    word = ()
    for index in indexes:
        longer = word + (index,)
        if longer in table:
            word = longer
            continue
        emit(table[word], size)
        if next_code < 4096:
            table[longer] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear, size)
            table, next_code, size = fresh()
        word = (index,)
    if word:
        emit(table[word], size)
    emit(end, size)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def gif(pixels, palette):
    min_size = 2
    header = b"GIF89a" + struct.pack("<HHBBB", WIDTH, HEIGHT, 0x80 | 0x01, 0, 0)
    colours = b"".join(bytes(c) for c in palette)
    descriptor = b"," + struct.pack("<HHHHB", 0, 0, WIDTH, HEIGHT, 0)
    data = lzw([i for row in pixels for i in row], min_size)
    blocks = b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255))
    return header + colours + descriptor + bytes([min_size]) + blocks + b"\x00;"


BANNERS = [
    ("bar1.gif", "VORKEY", 3, (24, 64, 120), (255, 255, 255), (250, 180, 40)),
    ("bar2.gif", "ONE-CLICK FILL", 2, (30, 110, 70), (255, 255, 255), (24, 64, 120)),
    ("bar3.gif", "LOGINS KEPT SAFE", 2, (110, 40, 90), (255, 255, 255), (250, 180, 40)),
]

if __name__ == "__main__":
    for name, text, scale, background, foreground, accent in BANNERS:
        pixels, palette = render(text, scale, background, foreground, accent)
        with open(name, "wb") as f:
            f.write(gif(pixels, palette))
