#!/usr/bin/env python3
"""Reads what a Windows program carries in its resources, from the file's bytes alone: the
machine it is built for, the resource types, the icon sizes and the version information.

usage: pe_resources.py PROGRAM.exe   prints one JSON object
"""
import json
import struct
import sys

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
MACHINES = {0x8664: "x86-64", 0x14C: "i386"}


class Image:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("not a Windows program: no MZ header")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("not a PE file")
        machine, sections, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
        self.machine = MACHINES.get(machine, hex(machine))
        optional = pe + 24
        magic = struct.unpack_from("<H", data, optional)[0]
        directories = optional + (96 if magic == 0x10B else 112)
        self.resource_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            _, virtual_size, rva, raw_size, raw_offset = struct.unpack_from("<8sIIII", data,
                                                                            table + 40 * i)
            self.sections.append((rva, max(virtual_size, raw_size), raw_offset))

    def offset(self, rva):
        for start, size, raw in self.sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError(f"address {rva:#x} lies in no section")

    def resources(self):
        """{type: {name: bytes}}, the first language of each."""
        if self.resource_rva == 0:
            return {}
        base = self.offset(self.resource_rva)

        def entries(directory):
            named, numbered = struct.unpack_from("<HH", self.data, base + directory + 12)
            for i in range(named + numbered):
                name, target = struct.unpack_from("<II", self.data, base + directory + 16 + 8 * i)
                key = name if not name & 0x80000000 else self.name(base + (name & 0x7FFFFFFF))
                yield key, target

        found = {}
        for kind, names in entries(0):
            for name, languages in entries(names & 0x7FFFFFFF):
                _, leaf = next(entries(languages & 0x7FFFFFFF))
                rva, size = struct.unpack_from("<II", self.data, base + leaf)
                start = self.offset(rva)
                found.setdefault(kind, {})[name] = self.data[start:start + size]
        return found

    def name(self, at):
        length = struct.unpack_from("<H", self.data, at)[0]
        return self.data[at + 2:at + 2 + 2 * length].decode("utf-16-le")


def align(offset):
    return (offset + 3) & ~3


def version_block(data, at):
    """One node of a VERSIONINFO tree: (key, value bytes, children)."""
    length, value_length, kind = struct.unpack_from("<HHH", data, at)
    end = at + length
    key_end = at + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[at + 6:key_end].decode("utf-16-le")
    value_start = align(key_end + 2)
    value_size = value_length * 2 if kind == 1 else value_length
    value = data[value_start:value_start + value_size]
    children = []
    child = align(value_start + value_size)
    while child < end:
        node = version_block(data, child)
        children.append(node)
        child = align(child + struct.unpack_from("<H", data, child)[0])
    return key, value, children


def version_info(data):
    key, fixed, children = version_block(data, 0)
    if key != "VS_VERSION_INFO":
        raise ValueError("the version resource is not a VS_VERSION_INFO")
    signature, _, ms, ls, product_ms, product_ls = struct.unpack_from("<IIIIII", fixed)
    if signature != 0xFEEF04BD:
        raise ValueError("the fixed file information has the wrong signature")

    def dotted(high, low):
        return f"{high >> 16}.{high & 0xFFFF}.{low >> 16}.{low & 0xFFFF}"

    strings = {}
    for name, _, tables in children:
        if name != "StringFileInfo":
            continue
        for table, _, entries in tables:
            for entry, value, _ in entries:
                strings.setdefault(table, {})[entry] = value.decode("utf-16-le").rstrip("\0")
    return {"file_version": dotted(ms, ls), "product_version": dotted(product_ms, product_ls),
            "strings": strings}


def icon_sizes(group):
    _, _, count = struct.unpack_from("<HHH", group)
    sizes = []
    for i in range(count):
        width = group[6 + 14 * i]
        sizes.append(width or 256)
    return sorted(sizes)


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[1], "rb") as f:
        image = Image(f.read())
    resources = image.resources()
    report = {"machine": image.machine, "types": sorted(resources)}
    if RT_VERSION in resources:
        report["version"] = version_info(next(iter(resources[RT_VERSION].values())))
    if RT_GROUP_ICON in resources:
        report["icon_groups"] = [icon_sizes(g) for g in resources[RT_GROUP_ICON].values()]
    report["manifest"] = RT_MANIFEST in resources
    print(json.dumps(report, indent=1, sort_keys=True))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
