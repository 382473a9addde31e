#!/usr/bin/env python3
"""Writes data sets: a description (a resource script) and its binary table files.

Used by the content packer and by the tests. As a program it turns a JSON source into a data set:

    table_writer.py SOURCE.json OUTDIR [--form plain|object] [--encoding utf-8|gbk] [--scramble-key K]

The source holds "structs", a list of {"name", "fields": [{"name", "type", "count"?, "pointer"?}]} in definition
order, and "files", a list of {"id", "name", "struct", "records", "indexes"?: [{"struct", "records"}],
"little_endian"?, "encoding"?: "utf8"|"gbk", "record_len"?}; records are objects keyed by field name. The
description is written as "dataset" (default "GameScheme.dsr").

Table file layout, all integers in the file's byte order:
  head: magic 0xFFEEDDBB, file size, index count (u16), record length, record count, source MD5 (33 bytes)
  index descriptors: start, length, key length (3 x u32 each)
  index area, record area, variable-length area (texts ending in 0, dynamic arrays as an i32 count and elements)
"""

import hashlib
import json
import struct
import sys
from pathlib import Path
from xml.sax.saxutils import quoteattr

TABLE_MAGIC = 0xFFEEDDBB
SCRAMBLE_MAGIC = 0xC9B2F1BA
SCRAMBLE_VERSION = 1
OBJECT_FORM_MAGIC = "xd107"

# name in FIELD_TYPE -> struct format letter
NUMBERS = {
    "int8": "b", "int16": "h", "int32": "i", "int64": "q",
    "uint8": "B", "uint16": "H", "uint32": "I", "uint64": "Q",
    "float": "f", "double": "d",
}
DYNAMIC_ARRAYS = {
    "TInt8Array": "int8", "TUint8Array": "uint8", "TInt16Array": "int16", "TUint16Array": "uint16",
    "TInt32Array": "int32", "TUint32Array": "uint32", "TInt64Array": "int64", "TUint64Array": "uint64",
    "TFloatArray": "float", "TDoubleArray": "double",
}
TEXT_ENCODINGS = {"utf8": "utf-8", "gbk": "gbk"}


class Field:
    def __init__(self, name, type, count=1, pointer=False):
        self.name, self.type, self.count, self.pointer = name, type, count, pointer

    def is_text(self):
        return self.type == "string" or (self.type == "int8" and self.pointer)


class Struct:
    """A record structure: `fields` is a list of Field, or of (name, type[, count[, pointer]]) tuples.
    `element` names the element type when the structure is a dynamic array of the data set's own."""

    def __init__(self, name, fields, element=None):
        self.name = name
        self.fields = [f if isinstance(f, Field) else Field(*f) for f in fields]
        self.element = element


class TableFile:
    def __init__(self, file_id, name, struct_name, records, indexes=(), little_endian=True, encoding="utf8",
                 record_len=None, extra=None):
        self.file_id, self.name, self.struct_name, self.records = file_id, name, struct_name, records
        self.indexes = list(indexes)  # (struct name, records)
        self.little_endian, self.encoding, self.record_len = little_endian, encoding, record_len
        self.extra = dict(extra or {})  # description properties added or overridden, written as given


class _VarArea:
    """The variable-length area; equal texts share one offset."""

    def __init__(self, order, encoding):
        self.order, self.encoding = order, encoding
        self.data = bytearray()
        self.texts = {}

    def text(self, value):
        if value not in self.texts:
            self.texts[value] = len(self.data)
            self.data += value.encode(self.encoding) + b"\0"
        return self.texts[value]

    def array(self, element, values):
        offset = len(self.data)
        self.data += struct.pack(self.order + "i", len(values))
        self.data += b"".join(struct.pack(self.order + NUMBERS[element], v) for v in values)
        return offset


def _element_of(type_name, structs):
    if type_name in DYNAMIC_ARRAYS:
        return DYNAMIC_ARRAYS[type_name]
    own = structs.get(type_name)
    return own.element if own is not None else None


def _pack_value(field, value, order, var, structs):
    if field.is_text():
        return struct.pack(order + "I", var.text(value))
    if field.type in NUMBERS:
        return struct.pack(order + NUMBERS[field.type], value)
    element = _element_of(field.type, structs)
    if element is None:
        raise ValueError(f"field {field.name}: type {field.type} cannot be written")
    return struct.pack(order + "i", var.array(element, value))


def _pack_record(struct_def, record, order, var, structs):
    out = bytearray()
    for field in struct_def.fields:
        value = record[field.name]
        if field.count > 1:
            if len(value) != field.count:
                raise ValueError(f"field {field.name}: {field.count} values expected")
            for element in value:
                out += _pack_value(field, element, order, var, structs)
        else:
            out += _pack_value(field, value, order, var, structs)
    return bytes(out)


def encode_table(table, structs):
    """The bytes of one table file. `structs` maps structure names to Struct."""
    order = "<" if table.little_endian else ">"
    var = _VarArea(order, TEXT_ENCODINGS[table.encoding])
    records = [_pack_record(structs[table.struct_name], r, order, var, structs) for r in table.records]
    index_areas = []
    for struct_name, index_records in table.indexes:
        packed = [_pack_record(structs[struct_name], r, order, var, structs) for r in index_records]
        index_areas.append((packed[0] if packed else b"", b"".join(packed), len(packed)))
    record_len = table.record_len if table.record_len is not None else (len(records[0]) if records else 0)
    record_area = b"".join(records)

    descriptors, start = bytearray(), 0
    for first, area, count in index_areas:
        key_len = len(first) if count else 0
        descriptors += struct.pack(order + "III", start, len(area), key_len)
        start += len(area)
    body = bytes(descriptors) + b"".join(a for _, a, _ in index_areas) + record_area + bytes(var.data)
    md5 = hashlib.md5(record_area).hexdigest().encode("ascii") + b"\0"
    size = 51 + len(body)
    head = struct.pack(order + "IIHII", TABLE_MAGIC, size, len(index_areas), record_len, len(records)) + md5
    return head + body


def table_head(file_size, index_count, record_len, record_count, little_endian=True, md5=b"0" * 32 + b"\0",
               magic=TABLE_MAGIC):
    """A bare 51-byte head, for files assembled by hand."""
    order = "<" if little_endian else ">"
    return struct.pack(order + "IIHII", magic, file_size, index_count, record_len, record_count) + md5


# --- Descriptions ---------------------------------------------------------------------------------------------

def _file_properties(table, structs):
    props = [("FILEID", str(table.file_id)), ("BIN_FILE_NAME", table.name)]
    if table.record_len is not None:
        record_len = table.record_len
    else:
        record_len = len(_pack_record(structs[table.struct_name], table.records[0], "<",
                                      _VarArea("<", "utf-8"), structs)) if table.records else 0
    props.append(("RECORD_LEN", str(record_len)))
    props.append(("STR_ENCODING", "1" if table.encoding == "utf8" else "0"))
    props.append(("LITTLE_ENDIAN", "1" if table.little_endian else "0"))
    props.append(("STRCUT_NAME", table.struct_name))  # the stored spelling
    for i, (struct_name, _) in enumerate(table.indexes):
        props.append((f"INDEX_NAME_{i}", struct_name))
    merged = dict(props)
    merged.update(table.extra)  # may override, e.g. a RECORD_LEN that differs from the file's
    return list(merged.items())


def description_tree(tables, struct_list):
    """The description as a tree of (name, [(property, value)], [children])."""
    structs = {s.name: s for s in struct_list}
    files = [("File", _file_properties(t, structs), []) for t in tables]
    defined = []
    for s in struct_list:
        fields = []
        for f in s.fields:
            props = [("NAME", f.name), ("FIELD_TYPE", f.type)]
            if f.count != 1:
                props.append(("FIELD_COUNT", str(f.count)))
            if f.pointer:
                props.append(("IS_POINTER", "1"))
            fields.append(("Field", props, []))
        defined.append((s.name, [], fields))
    return ("DataSet", [], [("FileInfo", [], files), ("StructDefine", [], defined)])


def _attributes(props):
    return "".join(f" {k}={quoteattr(v)}" for k, v in props)


def _plain(node, depth):
    name, props, children = node
    pad = "  " * depth
    if not children:
        return f"{pad}<{name}{_attributes(props)}/>\n"
    inner = "".join(_plain(c, depth + 1) for c in children)
    return f"{pad}<{name}{_attributes(props)}>\n{inner}{pad}</{name}>\n"


def _object(node, depth, ids):
    name, props, children = node
    own = [("_r_nid_", str(next(ids))), ("_r_nname_", name)] + list(props)
    pad = "  " * depth
    inner = "".join(_object(c, depth + 1, ids) for c in children)
    if not children:
        return f"{pad}<o{_attributes(own)}/>\n"
    return f"{pad}<o{_attributes(own)}>\n{inner}{pad}</o>\n"


def _count(node):
    return 1 + sum(_count(c) for c in node[2])


def xml_text(tree, form="plain", encoding="utf-8"):
    """The resource script of `tree` in the plain or the object form, encoded as declared."""
    declaration = f'<?xml version="1.0" encoding="{encoding}"?>\n'
    if form == "plain":
        body = _plain(tree, 0)
    else:
        ids = iter(range(_count(tree)))
        body = f'<script magic="{OBJECT_FORM_MAGIC}" maxobjid="{_count(tree) - 1}">\n{_object(tree, 1, ids)}</script>\n'
    return (declaration + body).encode(encoding)


def scramble(plain, key, declared_length=None):
    """A scrambled resource script: the 29-byte head, then the text padded to whole words, each word chained to
    the scrambled word before it and the first to `key`."""
    padded = plain + b"\0" * (-len(plain) % 4)
    words = struct.unpack(f"<{len(padded) // 4}I", padded)
    out, previous = [], key
    for word in words:
        previous = word ^ previous
        out.append(previous)
    length = len(plain) if declared_length is None else declared_length
    head = struct.pack("<IIb4iI", SCRAMBLE_MAGIC, SCRAMBLE_VERSION, 1, 0, 0, 0, 0, length)
    return head + struct.pack(f"<{len(out)}I", *out)


def write_data_set(out_dir, tables, struct_list, dataset="GameScheme.dsr", form="plain", encoding="utf-8",
                   scramble_key=None):
    out = Path(out_dir)
    out.mkdir(parents=True, exist_ok=True)
    structs = {s.name: s for s in struct_list}
    text = xml_text(description_tree(tables, struct_list), form, encoding)
    (out / dataset).write_bytes(text if scramble_key is None else scramble(text, scramble_key))
    for table in tables:
        (out / table.name).write_bytes(encode_table(table, structs))


def main(argv):
    import argparse
    parser = argparse.ArgumentParser(description="Writes a data set from a JSON source.")
    parser.add_argument("source")
    parser.add_argument("out_dir")
    parser.add_argument("--form", choices=["plain", "object"], default="plain")
    parser.add_argument("--encoding", choices=["utf-8", "gbk"], default="utf-8")
    parser.add_argument("--scramble-key", type=lambda v: int(v, 0))
    args = parser.parse_args(argv)
    source = json.loads(Path(args.source).read_text(encoding="utf-8"))
    struct_list = [Struct(s["name"], [Field(f["name"], f["type"], f.get("count", 1), f.get("pointer", False))
                                      for f in s["fields"]]) for s in source["structs"]]
    tables = [TableFile(f["id"], f["name"], f["struct"], f["records"],
                        [(i["struct"], i["records"]) for i in f.get("indexes", [])],
                        f.get("little_endian", True), f.get("encoding", "utf8"), f.get("record_len"))
              for f in source["files"]]
    write_data_set(args.out_dir, tables, struct_list, source.get("dataset", "GameScheme.dsr"), args.form,
                   args.encoding, args.scramble_key)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
