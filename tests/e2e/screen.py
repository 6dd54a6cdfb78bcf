"""Screenshots of an X display as a person's eye would take them: `xwd` of the root window,
parsed here (ZPixmap, 24 or 32 bits per pixel), with pixel look-ups and region crops."""

import struct
import subprocess

XWD_HEADER_FIELDS = 25


class Screenshot:
    def __init__(self, data):
        fields = struct.unpack(">%dI" % XWD_HEADER_FIELDS, data[:4 * XWD_HEADER_FIELDS])
        header_size = fields[0]
        pixmap_format = fields[2]
        self.width = fields[4]
        self.height = fields[5]
        byte_order = fields[7]
        self.bits_per_pixel = fields[11]
        self.bytes_per_line = fields[12]
        masks = fields[14:17]
        colour_count = fields[19]
        if pixmap_format != 2 or self.bits_per_pixel not in (24, 32):
            raise ValueError("unsupported xwd image: format %d, %d bits per pixel"
                             % (pixmap_format, self.bits_per_pixel))
        if masks != (0xFF0000, 0xFF00, 0xFF):
            raise ValueError("unsupported colour masks %r" % (masks,))
        self.pixels = data[header_size + 12 * colour_count:]
        self.step = self.bits_per_pixel // 8
        # Byte offsets of red, green and blue inside one pixel.
        if byte_order == 0:  # least significant byte first: blue, green, red
            self.offsets = (2, 1, 0)
        else:
            self.offsets = (self.step - 3, self.step - 2, self.step - 1)

    def pixel(self, x, y):
        """(red, green, blue) at column x, row y, counted from the top-left corner."""
        base = y * self.bytes_per_line + x * self.step
        r, g, b = self.offsets
        return (self.pixels[base + r], self.pixels[base + g], self.pixels[base + b])

    def region(self, left, top, width, height):
        """The (red, green, blue) pixels of a rectangle, row by row."""
        return [self.pixel(x, y) for y in range(top, top + height)
                for x in range(left, left + width)]

    def crop_bytes(self, left, top, width, height):
        """The raw bytes of a rectangle, for comparing two screenshots exactly."""
        rows = []
        for y in range(top, top + height):
            start = y * self.bytes_per_line + left * self.step
            rows.append(self.pixels[start:start + width * self.step])
        return b"".join(rows)


def take(env):
    data = subprocess.run(["xwd", "-root", "-silent"], env=env, check=True,
                          stdout=subprocess.PIPE).stdout
    return Screenshot(data)
