#!/usr/bin/env python3
"""Draws Rovanta's icon and writes it as a Windows .ico file.

    python3 resources/make_icon.py [OUTPUT]      (default: rovanta.ico beside this script)

The picture is a blue tile holding three stacked script pages, the front one marked with an
orange "play" arrow: several scripts played one after another. Each of the three sizes is laid
out on its own pixel grid so that the edges stay sharp at 16x16, and each is stored at 4, 8
and 24 bits per pixel with a 1-bit transparency mask, so that Windows finds a fitting image
at any colour depth and the corners show the desktop behind. Standard library only, and the
output depends on nothing but this file, so the committed icon can always be regenerated
byte for byte.
"""

import struct
import sys
from pathlib import Path

# Colours of the drawing. The 16-colour images use exactly these (plus black for the
# transparent pixels), so every name here is also a palette entry.
OUTLINE = (18, 44, 112)
TILE_TOP = (74, 144, 232)
TILE_MIDDLE = (50, 112, 214)
TILE_BOTTOM = (30, 80, 180)
CARD_BACK = (160, 188, 238)
CARD_MIDDLE = (208, 222, 248)
CARD_FRONT = (255, 255, 255)
TEXT_LINE = (120, 140, 180)
ACCENT = (244, 140, 30)
ACCENT_DARK = (196, 96, 10)
TRANSPARENT = (0, 0, 0)

DESIGN_PALETTE = [TRANSPARENT, OUTLINE, TILE_TOP, TILE_MIDDLE, TILE_BOTTOM, CARD_BACK,
                  CARD_MIDDLE, CARD_FRONT, TEXT_LINE, ACCENT, ACCENT_DARK]

# Per size: tile corner radius, card width and height, the top-left corner of the back card
# and the step from one card to the next; then, relative to the front card's top-left corner,
# the arrow (left, top, height, or None) and the text lines (top, thickness, left, right,
# colour). Laid out by hand per size, because scaled coordinates land between pixels.
LAYOUTS = {
    48: dict(radius=9.0, card=(20, 26), origin=(9, 6), step=5, arrow=(4, 4, 8),
             lines=[(14, 2, 4, 16, TEXT_LINE), (18, 2, 4, 16, TEXT_LINE),
                    (22, 2, 4, 11, TEXT_LINE)]),
    32: dict(radius=6.0, card=(14, 17), origin=(6, 5), step=3, arrow=(3, 3, 6),
             lines=[(11, 1, 3, 11, TEXT_LINE), (13, 1, 3, 8, TEXT_LINE)]),
    16: dict(radius=3.5, card=(7, 8), origin=(2, 2), step=2, arrow=None,
             lines=[(2, 1, 2, 5, ACCENT), (4, 1, 2, 5, TEXT_LINE)]),
}

SIZES = (48, 32, 16)
BIT_COUNTS = (4, 8, 24)
SUBSAMPLES = 6


def in_rounded_rect(x, y, left, top, right, bottom, radius):
    if not (left <= x < right and top <= y < bottom):
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def in_triangle(x, y, a, b, c):
    def side(p, q):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])
    d1, d2, d3 = side(a, b), side(b, c), side(c, a)
    return (d1 >= 0 and d2 >= 0 and d3 >= 0) or (d1 <= 0 and d2 <= 0 and d3 <= 0)


def tile_colour(y, size):
    # Three flat bands rather than a smooth ramp: the 16-colour images can then show the same
    # picture as the others, not a posterised copy of it.
    if y < size / 3:
        return TILE_TOP
    if y < 2 * size / 3:
        return TILE_MIDDLE
    return TILE_BOTTOM


def sample(x, y, size):
    """Colour of the drawing at point (x, y), or None outside the tile."""
    layout = LAYOUTS[size]
    radius = layout["radius"]
    if not in_rounded_rect(x, y, 0, 0, size, size, radius):
        return None
    colour = OUTLINE
    if in_rounded_rect(x, y, 1, 1, size - 1, size - 1, radius - 1):
        colour = tile_colour(y, size)

    width, height = layout["card"]
    ox, oy = layout["origin"]
    step = layout["step"]
    # At 16x16 a rounded page corner is only a smudge; square ones stay crisp.
    corner = 1.5 if size > 16 else 0.0
    for index, fill in enumerate((CARD_BACK, CARD_MIDDLE, CARD_FRONT)):
        left, top = ox + index * step, oy + index * step
        right, bottom = left + width, top + height
        if in_rounded_rect(x, y, left, top, right, bottom, corner):
            colour = OUTLINE
            if in_rounded_rect(x, y, left + 1, top + 1, right - 1, bottom - 1,
                               max(corner - 0.5, 0.0)):
                colour = fill

    # What is written on the front card.
    left, top = ox + 2 * step, oy + 2 * step
    if layout["arrow"]:
        ax, ay, ah = layout["arrow"]
        tip = (left + ax + ah * 0.9, top + ay + ah / 2)
        if in_triangle(x, y, (left + ax, top + ay), (left + ax, top + ay + ah), tip):
            colour = ACCENT
    for line_top, thickness, line_left, line_right, line_colour in layout["lines"]:
        if (left + line_left <= x < left + line_right
                and top + line_top <= y < top + line_top + thickness):
            colour = line_colour
    return colour


def render(size):
    """Returns the blended colours, the plain colours (the drawing colour that covers most
    of each pixel, for the 16-colour images, where a blend would only find a wrong
    neighbour) and the opaque flags, as rows, top row first."""
    blended, plain, opaque = [], [], []
    for py in range(size):
        blended_row, plain_row, opaque_row = [], [], []
        for px in range(size):
            inside = []
            for sy in range(SUBSAMPLES):
                for sx in range(SUBSAMPLES):
                    colour = sample(px + (sx + 0.5) / SUBSAMPLES, py + (sy + 0.5) / SUBSAMPLES,
                                    size)
                    if colour is not None:
                        inside.append(colour)
            # A 1-bit mask has no half-transparent pixel: a border pixel is in when the tile
            # covers most of it, and then shows the tile's colour alone, never a blend with
            # black that would show as a dark fringe on a light desktop.
            if 2 * len(inside) >= SUBSAMPLES * SUBSAMPLES:
                blended_row.append(tuple(round(sum(c[i] for c in inside) / len(inside))
                                         for i in range(3)))
                plain_row.append(max(DESIGN_PALETTE,
                                     key=lambda c: (inside.count(c), -DESIGN_PALETTE.index(c))))
                opaque_row.append(True)
            else:
                blended_row.append(TRANSPARENT)
                plain_row.append(TRANSPARENT)
                opaque_row.append(False)
        blended.append(blended_row)
        plain.append(plain_row)
        opaque.append(opaque_row)
    return blended, plain, opaque


def distance(a, b):
    # Weighted so that the eye's sensitivity to green is respected when choosing a colour.
    return 3 * (a[0] - b[0]) ** 2 + 4 * (a[1] - b[1]) ** 2 + 2 * (a[2] - b[2]) ** 2


def median_cut(colours, count):
    """Up to `count` representative colours of `colours` (a list with repeats)."""
    boxes = [sorted(colours)]
    while len(boxes) < count:
        splittable = [b for b in boxes if len(set(b)) > 1]
        if not splittable:
            break
        box = max(splittable, key=lambda b: (max(max(c[i] for c in b) - min(c[i] for c in b)
                                                 for i in range(3)), len(b)))
        boxes.remove(box)
        ranges = [max(c[i] for c in box) - min(c[i] for c in box) for i in range(3)]
        axis = ranges.index(max(ranges))
        box.sort(key=lambda c: (c[axis], c))
        middle = len(box) // 2
        # Keep equal colours in one box, so that both halves are real, different colours.
        while 0 < middle < len(box) and box[middle] == box[middle - 1]:
            middle += 1
        if middle >= len(box):
            middle = len(box) // 2
            while middle > 0 and box[middle] == box[middle - 1]:
                middle -= 1
        boxes.extend([box[:middle], box[middle:]])
    return [tuple(round(sum(c[i] for c in b) / len(b)) for i in range(3)) for b in boxes]


def palette_for(pixels, opaque, bit_count):
    used = [pixels[y][x] for y in range(len(pixels)) for x in range(len(pixels))
            if opaque[y][x]]
    if bit_count == 4:
        palette = list(DESIGN_PALETTE)
    else:
        distinct = sorted(set(used))
        if len(distinct) <= 255:
            palette = [TRANSPARENT] + distinct
        else:
            palette = [TRANSPARENT] + median_cut(used, 255)
    return palette + [TRANSPARENT] * ((1 << bit_count) - len(palette))


def nearest(colour, palette, cache):
    if colour not in cache:
        # Index 0 is reserved for the transparent pixels, so that an opaque black-ish pixel
        # can never be mistaken for a hole by a reader that ignores the mask.
        cache[colour] = min(range(1, len(palette)),
                            key=lambda i: (distance(colour, palette[i]), i))
    return cache[colour]


def pack_row(values, bits):
    out = bytearray()
    acc, filled = 0, 0
    for value in values:
        acc = (acc << bits) | value
        filled += bits
        while filled >= 8:
            filled -= 8
            out.append((acc >> filled) & 0xFF)
    if filled:
        out.append((acc << (8 - filled)) & 0xFF)
    while len(out) % 4:
        out.append(0)
    return bytes(out)


def icon_image(size, bit_count):
    blended, plain, opaque = render(size)
    pixels = plain if bit_count == 4 else blended
    rows_bottom_up = range(size - 1, -1, -1)
    header_palette = b""
    xor = bytearray()
    if bit_count == 24:
        for y in rows_bottom_up:
            row = bytearray()
            for x in range(size):
                r, g, b = pixels[y][x] if opaque[y][x] else TRANSPARENT
                row += bytes((b, g, r))
            while len(row) % 4:
                row.append(0)
            xor += row
    else:
        palette = palette_for(pixels, opaque, bit_count)
        header_palette = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
        cache = {}
        for y in rows_bottom_up:
            xor += pack_row([nearest(pixels[y][x], palette, cache) if opaque[y][x] else 0
                             for x in range(size)], bit_count)
    # In the AND mask a set bit keeps the screen: that is the transparent part.
    mask = b"".join(pack_row([0 if opaque[y][x] else 1 for x in range(size)], 1)
                    for y in rows_bottom_up)
    colours = (1 << bit_count) if bit_count <= 8 else 0
    # An icon's header gives twice the height: the colour bits and the mask stacked.
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, bit_count, 0,
                         len(xor) + len(mask), 0, 0, colours, 0)
    return header + header_palette + bytes(xor) + mask


def icon_file():
    images = [(size, bits, icon_image(size, bits)) for size in SIZES for bits in BIT_COUNTS]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries, data = b"", b""
    for size, bits, image in images:
        colour_count = (1 << bits) if bits < 8 else 0
        entries += struct.pack("<BBBBHHII", size, size, colour_count, 0, 1, bits, len(image),
                               offset + len(data))
        data += image
    return directory + entries + data


def main(argv):
    if len(argv) > 2:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    output = Path(argv[1]) if len(argv) == 2 else Path(__file__).with_name("rovanta.ico")
    output.write_bytes(icon_file())
    print(output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
