#!/usr/bin/env python3
"""Writes the hand-made seeds of each fuzz target into fuzz/corpus/<target>/seed-<name>.

The seeds are real replies, cut replies and the device simulator's misbehaviours, in each target's
input format (see the comment at the top of each target). Inputs that libFuzzer found are kept
beside them under their hash names. Run again after changing a seed; files it did not write stay.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
REPLY = b"TARVENMOLIX MIRT 3.1"
CUT = b"|~|"


def cp1251(text):
    return text.encode("cp1251")


identification = {
    "reply": REPLY,
    "reply-lower-case": b"tarvenmolix MIRT 3.1",
    "reply-crlf": REPLY + b"\r\n",
    "reply-further-words": REPLY + b" build 7 2024",
    "designation-only": b"TARVENMOLIX MIRT",
    "maker-word-and-space": b"TARVENMOLIX ",
    "empty-designation": b"TARVENMOLIX  3.1",
    "no-space": b"TARVENMOLIX",
    "empty": b"",
    "leading-space": b" " + REPLY,
    "crlf-in-maker-word": b"TARVENMOLIX\r\n MIRT 3.1",
    "wrong-maker-word": b"TARVENMOLIK MIRT 3.1",
    "maker-word-last": b"MIRT 3.1 TARVENMOLIX",
    "percent-two-in-designation": b"TARVENMOLIX M%2T 3.1",
    "percent-codes": b"TARVENMOLIX %1%%2%21%% %2%1",
    "control-bytes": b"TARVENMOLIX \x00\x01MIRT \x01\x003.1",
    "cyrillic": b"TARVENMOLIX " + cp1251("МИРТ") + b" " + cp1251("вер.3"),
    "long-designation": b"TARVENMOLIX " + b"D" * 300 + b" " + b"V" * 300,
    "cut-in-maker-word": b"TARVEN" + CUT + b"MOLIX MIRT 3.1",
    "cut-after-maker-word": b"TARVENMOLIX " + CUT + b"MIRT 3.1",
    "cut-then-second-reply": b"garbage" + CUT + REPLY + CUT + REPLY,
    "two-replies-in-one-chunk": REPLY + REPLY,
    "open-result-zero": b"0" + CUT + REPLY,
}


def upload(*steps):
    """The first byte picks the image's pages (1 + n % 4); then one byte per step, and for a reply
    of the input's own bytes (kind 7) its length and bytes."""
    out = bytearray()
    for step in steps:
        if isinstance(step, bytes):
            out += bytes([7, len(step)]) + step
        else:
            out.append(step)
    return bytes(out)


START, ACK, FINAL, LOW_FIRST, ACK_PLUS_BYTE, ACK_CUT = 0, 1, 2, 3, 4, 5
upload_exchange = {
    "whole-image": upload(3, START, ACK, ACK, ACK, FINAL),
    "final-early": upload(3, START, ACK, FINAL),
    "wrong-checksum": upload(3, START, ACK, b"\x12\x34", ACK, ACK, FINAL),
    "low-byte-first": upload(3, START, LOW_FIRST, ACK, LOW_FIRST | 0x10, FINAL),
    "ack-cut-in-two": upload(3, START, ACK_CUT | 0x20, ACK, ACK_CUT | 0x10 | 0x40, FINAL),
    "ack-with-byte-after": upload(3, START, ACK_PLUS_BYTE, 0x00, ACK_PLUS_BYTE | 0x30, 0x46, FINAL),
    "no-final-ack": upload(0, START, ACK, ACK, ACK),
    "replies-before-start": upload(0, b"SZ", b"FZ", b"", START, FINAL),
    "empty-delivery": upload(1, START, b"", ACK, FINAL),
    "identification-reply": upload(1, START, REPLY, ACK, FINAL),
    "after-done": upload(1, START, FINAL, FINAL, ACK, START, b"\xff", ACK, FINAL),
    "second-start": upload(2, START, START, ACK, FINAL),
    "garbage": upload(2, START, b"\x00" * 40, b"FZFZFZ", bytes(range(256))[:200], ACK, FINAL),
}


def gathering(setup, *steps):
    """setup: bit 0 a gather gap, bit 1 the largest chunk 4096, else 1 + setup >> 2. Each step is
    (kind, bytes): kind 0x00 input, 0x40 quiet gap, 0xE0 hang-up, 0xF0 stop; its low four bits the
    number of bytes that arrived."""
    out = bytearray([setup])
    for kind, arrived in steps:
        out += bytes([kind | len(arrived)]) + arrived
    return bytes(out)


INPUT, QUIET, HANG_UP, STOP = 0x00, 0x40, 0xE0, 0xF0
gathering_seeds = {
    "no-gap-pieces": gathering(2, (INPUT, b"\x12"), (INPUT, b"\x34")),
    "no-gap-empty-wake": gathering(2, (INPUT, b"")),
    "gap-ack-in-pieces": gathering(3, (INPUT, b"\x12"), (INPUT, b"\x34"), (QUIET, b""), (INPUT, b"\x56"), (QUIET, b"")),
    "gap-final-ack-cut": gathering(3, (INPUT, b"\x12\x34"), (INPUT, b"FZ"), (QUIET, b"")),
    "hang-up-with-data": gathering(2, (HANG_UP, b"tail"), (INPUT, b"never")),
    "hang-up-while-gathering": gathering(3, (INPUT, b"ab"), (HANG_UP, b"cd"), (INPUT, b"never")),
    "stop-while-gathering": gathering(3, (INPUT, b"ab"), (STOP, b"")),
    "largest-five": gathering((4 << 2) | 1, (INPUT, b"abc"), (INPUT, b"defg"), (INPUT, b"h"), (QUIET, b"")),
    "identification-in-two": gathering(3, (INPUT, b"TARVEN"), (QUIET, b""), (INPUT, b"MOLIX MIRT 3.1")),
    "query-fails": gathering(3, (INPUT, b"ab"), (0xF1, b"c")),
    "read-fails": gathering(2, (INPUT, b"ab"), (0xF2, b"cd"), (INPUT, b"e")),
}


def doubles(*values):
    return b"".join(struct.pack("<d", v) for v in values)


values = {
    "zero": b"0",
    "minus-zero": b"-0",
    "plus": b"+12abc",
    "int-max-plus-one": b"2147483648",
    "int-min-minus-one": b"-2147483649",
    "many-digits": b"9" * 40,
    "hex-poly": b"$A001",
    "hex-init": b"$FFFF",
    "crc-text": b"4B37",
    "hex-prefix-0x": b"0x1F",
    "real-half": b"2.5",
    "real-exponent": b"-1e400",
    "real-dot": b".5e-3",
    "inf-text": b"inf",
    "check-string": b"123456789",
    "status-mask": cp1251("Устройство: %1   Текущая версия ПО: %2"),
    "utf8-button": "Записать".encode("utf-8"),
    "unassigned-0x98": b"\x98\xa8\xb8\xc0\xdf\xe0\xff",
    "bad-utf8": b"\xc3\x28\xe2\x82\xf0\x9f\x98\x80\xed\xa0\x80",
    "double-half": doubles(0.5),
    "double-two-and-half": doubles(2.5),
    "double-nan": doubles(float("nan")),
    "double-inf": doubles(float("inf")),
    "double-big": doubles(3e9),
}


def write(target, seeds):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, "seed-" + name), "wb") as f:
            f.write(data)


write("identification", identification)
write("upload_exchange", upload_exchange)
write("gathering", gathering_seeds)
write("values", values)
