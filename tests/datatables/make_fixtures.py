#!/usr/bin/env python3
"""Writes the data-table tests' fixtures into the folder given as the only argument.

Everything binary is written here, with the content tools' writer or with `struct` directly for damaged files;
the tests only read these files (and cut them short)."""

import struct
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools" / "tables"))
import table_writer as w  # noqa: E402

SCRAMBLE_KEY = 0x5A17C3E9  # the tests create their library with the same key


def write(path, data):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)


def example(out):
    """The one-record example file: a int32, s string, v int16[2], d TInt32Array."""
    rec = w.Struct("Rec", [("a", "int32"), ("s", "string"), ("v", "int16", 2), ("d", "TInt32Array")])
    table = w.TableFile(0, "t.bin", "Rec", [{"a": 7, "s": "abc", "v": [1, -1], "d": [10, 20]}],
                        extra={"RECORD_LEN": "99"})
    data = w.encode_table(table, {"Rec": rec})
    assert len(data) == 83
    write(out / "example" / "t.bin", data)
    write(out / "example" / "GameScheme.dsr", w.xml_text(w.description_tree([table], [rec])))

    def patched(offset, fmt, value):
        damaged = bytearray(data)
        struct.pack_into(fmt, damaged, offset, value)
        return bytes(damaged)

    var = 51 + 16  # the variable-length area follows the one record
    write(out / "example" / "text_offset.bin", patched(55, "<I", 0x80000000))
    write(out / "example" / "array_offset.bin", patched(63, "<i", 0x7FFFFFFE))
    write(out / "example" / "count_negative.bin", patched(var + 4, "<i", -1))
    write(out / "example" / "count_huge.bin", patched(var + 4, "<i", 0x7FFFFFFF))
    # The text is the last thing in the file, and its 0 byte is missing.
    write(out / "example" / "text_unterminated.bin", w.table_head(83, 0, 16, 1) + struct.pack("<iIhhi", 7, 12, 1, -1, 0)
          + struct.pack("<iii", 2, 10, 20) + b"abcd")
    write(out / "example" / "count_zero.bin", patched(var + 4, "<i", 0))
    write(out / "example" / "empty.bin", w.encode_table(w.TableFile(0, "t.bin", "Rec", []), {"Rec": rec}))
    # Heads whose areas only fit when their sizes wrap in 32 bits, or whose record count is negative as an int32.
    write(out / "example" / "records_wrap.bin", w.table_head(83, 0, 0x10000, 0x10000) + data[51:])
    write(out / "example" / "records_sign.bin", w.table_head(83, 0, 0, 0x80000000) + data[51:])
    write(out / "example" / "index_wrap.bin",
          w.table_head(107, 2, 16, 1) + struct.pack("<6I", 0, 0xFFFFFFF0, 4, 0, 0x10, 4) + data[51:])


ALL_NUMBERS = ["int8", "int16", "int32", "int64", "uint8", "uint16", "uint32", "uint64", "float", "double"]
ARRAY_OF = {"int8": "TInt8Array", "int16": "TInt16Array", "int32": "TInt32Array", "int64": "TInt64Array",
            "uint8": "TUint8Array", "uint16": "TUint16Array", "uint32": "TUint32Array", "uint64": "TUint64Array",
            "float": "TFloatArray", "double": "TDoubleArray"}
SAMPLES = {"int8": [-128, 127], "int16": [-32768, 32767], "int32": [-2147483648, 2147483647],
           "int64": [-(2 ** 63), 2 ** 53 + 1], "uint8": [0, 255], "uint16": [0, 65535],
           "uint32": [0, 0xFFFFFFFF], "uint64": [0, 2 ** 64 - 1], "float": [0.1, -2.5], "double": [0.1, -1e300]}


def all_types(out):
    """Every numeric type single, fixed and dynamic, with texts and two indexes, in both byte orders."""
    fields = []
    for t in ALL_NUMBERS:
        fields += [(t, t), (t + "_fixed", t, 2), (t + "_dynamic", ARRAY_OF[t])]
    fields += [("text", "string"), ("texts", "string", 2), ("pointer", "int8", 1, True), ("pointers", "int8", 4, True)]
    rec = w.Struct("AllTypes", fields)
    key = w.Struct("ByName", [("name", "string"), ("row", "uint16")])
    pair = w.Struct("ById", [("id", "int32"), ("rows", "TUint8Array")])

    def record(n):
        r = {}
        for t in ALL_NUMBERS:
            r[t] = SAMPLES[t][n % 2]
            r[t + "_fixed"] = SAMPLES[t]
            r[t + "_dynamic"] = SAMPLES[t][: n + 1]
        r.update(text="中文", texts=["甲", "b"], pointer="p%d" % n, pointers=["w", "x", "y", "z"])
        return r

    records = [record(0), record(1)]
    indexes = [("ByName", [{"name": "中文", "row": 1}, {"name": "x", "row": 2}]),
               ("ById", [{"id": 5, "rows": [1, 2]}])]
    tables = [w.TableFile(0, "le.bin", "AllTypes", records, indexes, little_endian=True, encoding="gbk"),
              w.TableFile(1, "be.bin", "AllTypes", records, indexes, little_endian=False, encoding="gbk")]
    w.write_data_set(out / "all_types", tables, [rec, key, pair])


def forms(out):
    """One description in every form the reader knows; the field name is Chinese."""
    rec = w.Struct("记录", [("名字", "string"), ("n", "uint32")])
    table = w.TableFile(0, "f.bin", "记录", [{"名字": "甲", "n": 1}, {"名字": "乙", "n": 2}])
    tree = w.description_tree([table], [rec])
    folder = out / "forms"
    write(folder / "f.bin", w.encode_table(table, {"记录": rec}))
    write(folder / "plain.dsr", w.xml_text(tree, "plain"))
    write(folder / "object.dsr", w.xml_text(tree, "object"))
    write(folder / "scrambled.dsr", w.scramble(w.xml_text(tree, "object"), SCRAMBLE_KEY))
    write(folder / "gbk.dsr", w.xml_text(tree, "plain", "gbk"))
    head = w.scramble(b"", SCRAMBLE_KEY)[:29]
    write(folder / "body30.dsr", head + bytes(range(30)))


def scripts(out):
    """Resource scripts around the scrambling head."""
    folder = out / "scripts"
    write(folder / "seven.rs", w.scramble(b"<a/>   tail", SCRAMBLE_KEY, declared_length=7))
    head = struct.pack("<IIb4iI", w.SCRAMBLE_MAGIC, 2, 1, 0, 0, 0, 0, 4)
    write(folder / "version2.rs", head + b"<a/>")


def index_layouts(out):
    """Index areas read back to back: an index with key length 0 reads nothing, and the spare 2 bytes of an index
    whose length (10) is not a multiple of its key length (4) begin the next index."""
    descriptors = struct.pack("<9I", 0, 6, 0,  6, 10, 4,  16, 6, 2)
    index_area = struct.pack("<II3H", 0x00020001, 0x00040003, 5, 6, 7) + bytes(8)  # 22 bytes declared, 14 read
    records = struct.pack("<i", 42)
    body = descriptors + index_area + records
    write(out / "indexes" / "i.bin", w.table_head(51 + len(body), 3, 4, 1) + body)


def main():
    out = Path(sys.argv[1])
    example(out)
    all_types(out)
    forms(out)
    scripts(out)
    index_layouts(out)


if __name__ == "__main__":
    main()
