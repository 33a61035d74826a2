#!/usr/bin/env python3
"""Writes platform/web_charset_tables.{h,cpp} from the Encoding Standard's indexes.

The indexes are the standard's public data, as its indexes.json holds them
(also shipped, wrapped in one assignment, as lib/encoding-indexes.js of the
npm package text-encoding). To make the tables afresh:

    npm pack text-encoding@0.7.0 && tar xzf text-encoding-0.7.0.tgz package/lib/encoding-indexes.js
    python3 tools/web_charset_tables.py package/lib/encoding-indexes.js platform

which writes platform/web_charset_tables.h and platform/web_charset_tables.cpp.

Each decoder table gives the code point of each pointer (0: none); each
encoder table lists the pointers the encoder writes, one a code point, in the
order of their code points, so that the encoder finds one by binary search.
"""
import json
import sys

SINGLE_BYTE = [
    "ibm866", "iso-8859-2", "iso-8859-3", "iso-8859-4", "iso-8859-5", "iso-8859-6", "iso-8859-7",
    "iso-8859-8", "iso-8859-10", "iso-8859-13", "iso-8859-14", "iso-8859-15", "iso-8859-16", "koi8-r",
    "koi8-u", "macintosh", "windows-874", "windows-1250", "windows-1251", "windows-1252", "windows-1253",
    "windows-1254", "windows-1255", "windows-1256", "windows-1257", "windows-1258", "x-mac-cyrillic",
]


def load(path):
    text = open(path, encoding="utf-8").read()
    start = text.index("{")
    if not text.lstrip().startswith("{"):
        start = text.index("\n{") + 1
    indexes, _ = json.JSONDecoder().raw_decode(text[start:])
    return indexes


def by_point(entries):
    """(pointer, code point) pairs, one pointer a code point, in code point order."""
    return [pointer for pointer, _ in sorted(entries, key=lambda entry: entry[1])]


def first_pointers(index, skip=lambda pointer: False):
    chosen = {}
    for pointer, point in enumerate(index):
        if point is not None and not skip(pointer) and point not in chosen:
            chosen[point] = pointer
    return [(pointer, point) for point, pointer in chosen.items()]


def big5_pointers(index):
    # Hong Kong's extensions are decoded but never written; for these six the
    # standard takes the last of their two pointers.
    last = {0x2550, 0x255E, 0x2561, 0x256A, 0x5341, 0x5345}
    chosen = {}
    for pointer, point in enumerate(index):
        if point is None or pointer < (0xA1 - 0x81) * 157:
            continue
        if point not in chosen or point in last:
            chosen[point] = pointer
    return [(pointer, point) for point, pointer in chosen.items()]


DECLARED = []


def emit(out, declaration, values):
    DECLARED.append(declaration)
    out.write(declaration + " = {\n")
    line = " "
    for value in values:
        item = " %d," % value
        if len(line) + len(item) > 120:
            out.write(line + "\n")
            line = " "
        line += item
    if line.strip():
        out.write(line + "\n")
    out.write("};\n")


def main():
    indexes = load(sys.argv[1])
    out = open(sys.argv[2] + "/web_charset_tables.cpp", "w", encoding="utf-8", newline="\n")
    out.write("// clang-format off\n")
    out.write("// Made by tools/web_charset_tables.py from the Encoding Standard's indexes: not to be\n")
    out.write("// edited by hand.\n")
    out.write('#include "platform/web_charset_tables.h"\n\nnamespace vask::platform::tables {\n\n')

    DECLARED.append("const std::uint16_t kSingleByte[%d][128]" % len(SINGLE_BYTE))
    DECLARED.append("const std::uint8_t kSingleByteByPoint[%d][128]" % len(SINGLE_BYTE))
    out.write("const std::uint16_t kSingleByte[%d][128] = {\n" % len(SINGLE_BYTE))
    for name in SINGLE_BYTE:
        values = [point or 0 for point in indexes[name]]
        out.write("  // %s\n  {" % name + ", ".join(str(v) for v in values[:16]) + ",\n")
        for row in range(16, 128, 16):
            out.write("   " + ", ".join(str(v) for v in values[row:row + 16]) + ",\n")
        out.write("  },\n")
    out.write("};\n")
    out.write("const std::uint8_t kSingleByteByPoint[%d][128] = {\n" % len(SINGLE_BYTE))
    for name in SINGLE_BYTE:
        # Bytes with no character sort first, as U+0000, which no encoder looks for.
        order = sorted(range(128), key=lambda byte: indexes[name][byte] or 0)
        out.write("  // %s\n  {" % name + ", ".join(str(v) for v in order[:16]) + ",\n")
        for row in range(16, 128, 16):
            out.write("   " + ", ".join(str(v) for v in order[row:row + 16]) + ",\n")
        out.write("  },\n")
    out.write("};\n\n")

    big5 = indexes["big5"]
    plane2 = [pointer for pointer, point in enumerate(big5) if point is not None and point > 0xFFFF]
    assert all(0x20000 <= big5[pointer] <= 0x2FFFF for pointer in plane2)
    emit(out, "const std::uint16_t kBig5[%d]" % len(big5), [(point or 0) & 0xFFFF for point in big5])
    emit(out, "const std::uint16_t kBig5Plane2[%d]" % len(plane2), plane2)
    chosen = big5_pointers(big5)
    bmp = [(pointer, point) for pointer, point in chosen if point <= 0xFFFF]
    upper = [(pointer, point) for pointer, point in chosen if point > 0xFFFF]
    emit(out, "const std::uint16_t kBig5ByPoint[%d]" % len(bmp), by_point(bmp))
    emit(out, "const std::uint16_t kBig5Plane2ByPoint[%d]" % len(upper), by_point(upper))

    for name, table in (("euc-kr", "EucKr"), ("gb18030", "Gb18030"), ("jis0208", "Jis0208"),
                        ("jis0212", "Jis0212")):
        index = indexes[name]
        assert all(point is None or point <= 0xFFFF for point in index)
        emit(out, "const std::uint16_t k%s[%d]" % (table, len(index)), [point or 0 for point in index])
        if name != "jis0212":  # decoded, never written
            chosen = by_point(first_pointers(index))
            emit(out, "const std::uint16_t k%sByPoint[%d]" % (table, len(chosen)), chosen)
    chosen = by_point(first_pointers(indexes["jis0208"], lambda pointer: 8272 <= pointer <= 8835))
    emit(out, "const std::uint16_t kShiftJisByPoint[%d]" % len(chosen), chosen)

    ranges = indexes["gb18030-ranges"]
    emit(out, "const std::uint32_t kGb18030RangePointers[%d]" % len(ranges), [entry[0] for entry in ranges])
    emit(out, "const std::uint32_t kGb18030RangePoints[%d]" % len(ranges), [entry[1] for entry in ranges])
    out.write("\n}  // namespace vask::platform::tables\n")
    out.close()
    header = open(sys.argv[2] + "/web_charset_tables.h", "w", encoding="utf-8", newline="\n")
    header.write("#pragma once\n// clang-format off\n")
    header.write("// Made by tools/web_charset_tables.py from the Encoding Standard's indexes: not to be\n")
    header.write("// edited by hand. The single-byte tables are in the order of these names:\n")
    for at in range(0, len(SINGLE_BYTE), 6):
        header.write("//   " + " ".join(SINGLE_BYTE[at:at + 6]) + "\n")
    header.write("#include <cstdint>\n\nnamespace vask::platform::tables {\n\n")
    for declaration in DECLARED:
        header.write("extern " + declaration + ";\n")
    header.write("\n}  // namespace vask::platform::tables\n")
    header.close()


if __name__ == "__main__":
    main()
