#!/usr/bin/env python3
"""Turns the window's PNG pictures into the files the Windows resource script builds in (standard
library only). Run by the build:

    make_windows_pictures.py ASMA16.png ASMA32.png BITMAP0.png OUTPUT_FOLDER

writes OUTPUT_FOLDER/ASMA.ico (the 16 x 16 and 32 x 32 images, 24 bits per pixel, transparency
in the AND mask) and OUTPUT_FOLDER/BITMAP0.bmp (32 bits per pixel, premultiplied alpha in the
fourth byte, the form AlphaBlend draws).
"""

import pathlib
import struct
import sys
import zlib


def read_png(path):
    """Returns (width, height, rows) of an 8-bit RGBA PNG; rows of bytes, 4 bytes per pixel."""
    data = pathlib.Path(path).read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    offset, idat, header = 8, b"", None
    while offset < len(data):
        (length,) = struct.unpack(">I", data[offset:offset + 4])
        kind = data[offset + 4:offset + 8]
        body = data[offset + 8:offset + 8 + length]
        offset += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    if header is None:
        raise ValueError(f"{path}: no IHDR chunk")
    width, height, depth, colour_type, _, _, interlace = header
    if (depth, colour_type, interlace) != (8, 6, 0):
        raise ValueError(f"{path}: only 8-bit RGBA without interlacing is read")
    raw = zlib.decompress(idat)
    stride = width * 4
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - 4] if i >= 4 else 0
            up = previous[i]
            up_left = previous[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                estimate = left + up - up_left
                pa, pb, pc = abs(estimate - left), abs(estimate - up), abs(estimate - up_left)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else up_left)
                line[i] = (line[i] + predictor) & 0xFF
            elif kind != 0:
                raise ValueError(f"{path}: unknown row filter {kind}")
        rows.append(bytes(line))
        previous = line
    return width, height, rows


def padded(row):
    return row + b"\x00" * (-len(row) % 4)


def icon_image(width, height, rows):
    """One icon image: BITMAPINFOHEADER (double height), 24-bit colours bottom-up, AND mask."""
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 24, 0, 0, 0, 0, 0, 0)
    colours, mask = b"", b""
    for row in reversed(rows):
        line, bits = bytearray(), bytearray((width + 7) // 8)
        for x in range(width):
            r, g, b, a = row[4 * x:4 * x + 4]
            if a < 128:
                bits[x // 8] |= 0x80 >> (x % 8)
                line += b"\x00\x00\x00"
            else:
                line += bytes((b, g, r))
        colours += padded(bytes(line))
        mask += padded(bytes(bits))
    return header + colours + mask


def write_icon(path, images):
    """images: list of (width, height, rows)."""
    bodies = [icon_image(*image) for image in images]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for (width, height, _), body in zip(images, bodies):
        directory += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 24, len(body), offset)
        offset += len(body)
    pathlib.Path(path).write_bytes(directory + b"".join(bodies))


def write_bitmap(path, width, height, rows):
    pixels = bytearray()
    for row in reversed(rows):
        for x in range(width):
            r, g, b, a = row[4 * x:4 * x + 4]
            pixels += bytes((b * a // 255, g * a // 255, r * a // 255, a))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 32, 0, len(pixels), 2835, 2835, 0, 0)
    file_header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    pathlib.Path(path).write_bytes(file_header + info + pixels)


def main(arguments):
    if len(arguments) != 4:
        sys.exit("usage: make_windows_pictures.py ASMA16.png ASMA32.png BITMAP0.png OUTPUT_FOLDER")
    icon16, icon32, picture, output = arguments
    output = pathlib.Path(output)
    output.mkdir(parents=True, exist_ok=True)
    write_icon(output / "ASMA.ico", [read_png(icon16), read_png(icon32)])
    write_bitmap(output / "BITMAP0.bmp", *read_png(picture))


if __name__ == "__main__":
    main(sys.argv[1:])
