#!/usr/bin/env python3
"""A plain, bit-by-bit model of the data-file coder and file format, written straight from the format
rules and independent of the C++ code. It writes the golden fixtures the C++ tests compare against:

    tests/tools/kiv_reference.py tests/data
"""
import os
import struct
import sys

KEY = b"Moravine, it's so fa"
PAD = 0x17


def check_block(password: bytes) -> bytes:
    p = password[:20]
    return bytes(p[i] ^ KEY[i] if i < len(p) else KEY[i] ^ PAD for i in range(20))


def encode(data: bytes, password: bytes) -> bytes:
    work = check_block(password) + data
    freq = [0] * 512
    for b in work:
        freq[b] += 1
    heap = [0] * 512
    n = 0
    for v in range(256):
        if freq[v]:
            n += 1
            heap[n] = v

    def sift_down(k):
        v = heap[k]
        i = 2 * k
        while i <= n:
            if i < n and freq[heap[i]] > freq[heap[i + 1]]:
                i += 1
            if freq[v] <= freq[heap[i]]:
                break
            heap[k] = heap[i]
            k = i
            i = 2 * k
        heap[k] = v

    for k in range(n // 2, 0, -1):
        sift_down(k)
    parent = [0] * 512
    left = [0] * 512
    right = [0] * 512
    next_node = 256
    root = heap[1]
    while n > 1:
        a = heap[1]
        heap[1] = heap[n]
        n -= 1
        sift_down(1)
        b = heap[1]
        next_node += 1
        c = next_node
        freq[c] = freq[a] + freq[b]
        heap[1] = c
        sift_down(1)
        parent[a] = c
        parent[b] = -c
        left[c] = a
        right[c] = b
        root = c

    bits = []

    def write_tree(node):
        if node >= 256:
            bits.append(1)
            write_tree(left[node])
            write_tree(right[node])
        else:
            bits.append(0)
            bits.extend((node >> (7 - i)) & 1 for i in range(8))

    write_tree(root)
    for b in work:
        code = []
        node = b
        while parent[node] != 0:
            p = parent[node]
            code.append(0 if p > 0 else 1)
            node = abs(p)
        bits.extend(reversed(code))
    while len(bits) % 8:
        bits.append(0)
    out = bytearray(struct.pack("<I", len(data)))
    for i in range(0, len(bits), 8):
        byte = 0
        for bit in bits[i:i + 8]:
            byte = (byte << 1) | bit
        out.append(byte)
    return bytes(out)


def frame(block: bytes) -> bytes:
    return struct.pack("<I", len(block)) + block


def field(text: bytes, size: int) -> bytes:
    return text[:size] + b"\0" * (size - min(size, len(text)))


def record(url, id_, pwd, desc, nopopup):
    return field(url, 2048) + field(id_, 256) + field(pwd, 256) + field(desc, 2048) + bytes([nopopup])


def header(count, mark=1, level=3):
    return field(b"Brenmar Vorkey", 248) + struct.pack("<iii", mark, level, count)


def data_file(password, records, mark=1):
    out = frame(encode(header(len(records), mark), password))
    for r in records:
        out += frame(encode(r, password))
    return out


SITES = [
    record(b"http://www.example.com/login.html", b"alice", b"s3cret!", b"Example login", 0),
    record(b"EXAMPLE.CO.KR", b"\xb1\xe8\xc3\xb6\xbc\xf6", b"pw\xff\x01", b"\xc7\xd1\xb1\xdb \xbb\xe7\xc0\xcc\xc6\xae", 1),
    record(b"", b"", b"", b"", 0),
]


def main(folder):
    os.makedirs(folder, exist_ok=True)
    vectors = [
        ("kiv_empty_nopwd", b"", b""),
        ("kiv_hello", b"hello, world", b"master"),
        ("kiv_all_bytes", bytes(range(256)) * 2, b"exactly-twenty-chars"),
        ("kiv_same_byte", b"", bytes(KEY[i] ^ PAD for i in range(20))),
    ]
    for name, data, pwd in vectors:
        with open(os.path.join(folder, name + ".bin"), "wb") as f:
            f.write(encode(data, pwd))
    with open(os.path.join(folder, "alice.pwd"), "wb") as f:
        f.write(data_file(b"master-pw", SITES))
    with open(os.path.join(folder, "new_user.pwd"), "wb") as f:
        f.write(data_file(b"master-pw", []))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "tests/data")
