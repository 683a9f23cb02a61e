#!/usr/bin/env python3
"""Writes the stream images the configuration tests compare with, computed
from the image format itself (uuid.bytes_le for the identifiers, struct for
the little-endian fields), independently of the C++ code:

  default-image.bin   what the demultiplexer saves with default settings:
                      the header and 12 entries, 324 bytes

Run it to remake the committed files: python3 make-config-images.py
"""
import pathlib
import struct
import uuid

IMAGE_ID = uuid.UUID("4303A293-A3D4-4007-BD8C-DD0E090E971B")
VERSION = 1

VT_I4, VT_BOOL, VT_UI4, VT_I8 = 3, 11, 19, 20

# The demultiplexer's parameters in table order: (name, GUID, vt, default,
# read-only, visible, excluded from saving).
PARAMS = [
    ("Stream type", "59D26E5F-6C2A-4406-B9B8-19B6A1C87EE1", VT_I4, 0, True, True, True),
    ("Subpicture support", "9DA8B680-8F52-4A88-806D-EBEB289BBB25", VT_BOOL, 0, False, True, False),
    ("Init mode", "64B52AAA-C4E5-45BE-AD97-82B5E247FFCA", VT_I4, 0, False, True, False),
    ("Init data length", "2BB2DCDC-E4AD-4EA6-B3C7-7D5ACA983968", VT_UI4, 0x400000, False, True, False),
    ("Disable navigation scan", "4CEC0C13-A72D-42E4-90DF-CE8B91D5C5E1", VT_BOOL, 0, False, True, False),
    ("Disable navigation", "36CBFB53-6D75-4CCD-B67A-CFA4093E20F3", VT_BOOL, 0, False, True, False),
    ("Always PTS navigation", "F02C83CA-29E3-4044-BFD4-59906D358683", VT_BOOL, 0, False, False, False),
    ("Disable navigation init scan", "25A0589F-C6AE-40B1-998E-FDF145ACA5EC", VT_BOOL, 0, False, True, False),
    ("External specified duration", "AC02E7D0-19D2-4FFE-90E4-DD7285E1515D", VT_I8, 2**63 - 1, False, False, True),
    ("PTS jump threshold", "FE8522C7-E8E6-44A2-B61A-DF72ECA6DB45", VT_I8, 15000000, False, False, False),
    ("Base time", "84512624-A6CE-4537-B0D7-2D10BA8DE6C1", VT_I8, 2**63 - 1, True, False, True),
    ("Indexing mode", "8CD97D7F-6606-4ACD-8732-3F7A84862ED2", VT_I4, 0, False, False, False),
    ("Index to load", "B64E15C7-57AB-40D9-BD91-5A7FD029F071", None, "", False, False, True),
    ("Index to save", "97C096E0-3B2E-4B56-A030-2164D3B940F9", None, "", False, False, True),
    ("Disable IDR search", "51A02F2A-5BA6-456E-A653-4AA923EDBF0E", VT_BOOL, 1, False, True, False),
    ("Use PTS as MediaTime", "5DA61BAD-AF60-4005-9EDA-1C68B2AF4C25", VT_BOOL, 0, False, True, False),
    ("Support TS without PSI /*limited*/", "9ED04885-CBF6-4643-A495-14C247BFCF62", VT_BOOL, 1, False, True, False),
]

VALUE_FORMAT = {VT_BOOL: "<H", VT_I4: "<i", VT_UI4: "<I", VT_I8: "<q"}


def entry(guid, vt, value, visible):
    return (uuid.UUID(guid).bytes_le + struct.pack("<H", vt) + struct.pack(VALUE_FORMAT[vt], value)
            + struct.pack("<I", 1 if visible else 0))


def default_image():
    saved = [p for p in PARAMS if not p[4] and not p[6]]
    body = b"".join(entry(guid, vt, value, visible) for _, guid, vt, value, _, visible, _ in saved)
    return IMAGE_ID.bytes_le + struct.pack("<II", VERSION, len(saved)) + body


def main():
    here = pathlib.Path(__file__).resolve().parent
    image = default_image()
    assert len(image) == 324, len(image)
    (here / "default-image.bin").write_bytes(image)


if __name__ == "__main__":
    main()
