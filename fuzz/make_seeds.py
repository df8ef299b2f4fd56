#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets.

  python3 fuzz/make_seeds.py CASE... [--windows N]

corpus/whole_call/<case>: each case file (the format of tools/run_case.cpp) encoded as the
whole-call target reads its input, cut to its first N windows when --windows is given;
corpus/building_blocks/family_NN: one input per family of the building-block target, its
arguments from a fixed pseudo-random stream.
"""
import argparse
import os
import random
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
N_FAMILIES = 12
MAX_WINDOWS = 400


def real(x):
    # Selector 0: the double's own bit pattern.
    return bytes([0]) + struct.pack("<d", x)


def count(n):
    # Selectors 0 (n % 256) and 192 (n % 4096) keep small counts exact.
    assert 0 <= n < 4096
    return bytes([0 if n < 256 else 192]) + struct.pack("<I", n)


def number(word):
    return float.fromhex(word) if "0x" in word.lower() else float(word)


def encode_case(path, windows):
    words = open(path).read().split()
    S, T = int(words[0]), int(words[1])
    vals = words[2:]
    i = 0

    def take(n, conv):
        nonlocal i
        out = [conv(w) for w in vals[i:i + n]]
        i += n
        return out

    scalars = take(4, number)
    sample = take(T, int)
    control = take(T, int)
    pos = take(T, number)
    K = take(S, number)
    p_mat = take(S * S, number)
    weights = take(S, number)
    T = min(T, windows or T)
    out = bytes([S - 2]) + struct.pack("<H", (T - 1) % MAX_WINDOWS)
    out += b"".join(real(x) for x in scalars + K + p_mat + weights)
    for t in range(T):
        out += count(sample[t]) + count(control[t]) + real(pos[t])
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("cases", nargs="+")
    parser.add_argument("--windows", type=int, default=0)
    args = parser.parse_args()
    whole = os.path.join(HERE, "corpus", "whole_call")
    blocks = os.path.join(HERE, "corpus", "building_blocks")
    os.makedirs(whole, exist_ok=True)
    os.makedirs(blocks, exist_ok=True)
    for case in args.cases:
        name = os.path.splitext(os.path.basename(case))[0]
        with open(os.path.join(whole, name), "wb") as f:
            f.write(encode_case(case, args.windows))
    stream = random.Random(7)
    for family in range(N_FAMILIES):
        body = bytes(stream.randrange(256) for _ in range(400))
        with open(os.path.join(blocks, "family_%02d" % family), "wb") as f:
            f.write(bytes([family]) + body)


if __name__ == "__main__":
    main()
