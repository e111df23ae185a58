#!/usr/bin/python3
"""Checks the resources inside a built Rovanta.exe, read back from the binary itself.

    /usr/bin/python3 tests/check_resources.py build/win32/shell/Rovanta.exe [ICO]
    /usr/bin/python3 tests/check_resources.py --zip build/win32/Rovanta-VERSION-win32.zip

Run it with Debian's /usr/bin/python3, which has the pefile module (package python3-pefile);
a python3 found first on PATH may be another interpreter without it. ICO is the icon file
that the images must match byte for byte (default: resources/rovanta.ico of this checkout).

The dialog templates (the Japanese face's and the English one's) are taken apart field by
field, because the dialog code and the players' eyes depend on every one of them and the
resource compiler is free to add styles of its own; the icon, the manifest and the version
block are checked for what Windows reads from them.
With --zip it checks the players' download instead: the files at the top of the archive,
the font mapping for Wine, the example settings file and the usage texts among them, and the
resources of the Rovanta.exe inside it.
Prints each thing it checked; exits 1 at the first mismatch, saying what was expected.
"""

import re
import struct
import sys
import tempfile
import zipfile
import xml.etree.ElementTree as ElementTree
from pathlib import Path

try:
    import pefile
except ImportError:
    sys.exit("check_resources: the pefile module is missing; run this with /usr/bin/python3 "
             "after 'apt-get install python3-pefile'")

RT_ICON, RT_DIALOG, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 5, 14, 16, 24
JAPANESE = 0x0411
ENGLISH = 0x0409

DIALOG_ID = 102
DIALOG = dict(dlgVer=1, signature=0xFFFF, helpID=0, exStyle=0x00040000, style=0x90CA08C0,
              cDlgItems=4, x=0, y=0, cx=148, cy=81, menu=0, windowClass=0, title="Rovanta",
              pointsize=12, weight=400, italic=0, charset=128, typeface="MS UI Gothic")
# Class ordinals: 0x80 button, 0x81 edit, 0x82 static.
CONTROLS = [
    dict(helpID=0, exStyle=0, style=0x50810080, x=102, y=19, cx=20, cy=14, id=1002,
         windowClass=0x81, title="", extraCount=0),
    dict(helpID=0, exStyle=0, style=0x50000032, x=122, y=19, cx=9, cy=14, id=1000,
         windowClass="msctls_updown32", title="", extraCount=0),
    dict(helpID=0, exStyle=0, style=0x50010001, x=92, y=45, cx=40, cy=16, id=1003,
         windowClass=0x80, title="\u4f5c\u6210", extraCount=0),
    dict(helpID=0, exStyle=0, style=0x50020201, x=20, y=18, cx=78, cy=13, id=0xFFFF,
         windowClass=0x82, title="\u9023\u7d9a\u518d\u751f\u3055\u305b\u308b\u30d5\u30a1"
                                 "\u30a4\u30eb\u6570\uff1a", extraCount=0),
]

# The English face's: the same controls, ids and styles in the shell dialog font
# (DS_SHELLFONT, "MS Shell Dlg", any character set), sized for its texts.
ENGLISH_DIALOG_ID = 103
ENGLISH_DIALOG = dict(DIALOG, style=0x90CA08C8, cx=154, pointsize=8, charset=1,
                      typeface="MS Shell Dlg")
ENGLISH_CONTROLS = [
    dict(CONTROLS[0], x=110),
    dict(CONTROLS[1], x=130),
    dict(CONTROLS[2], x=100, title="Create"),
    dict(CONTROLS[3], x=12, cx=94, title="Files to play in a row:"),
]
# Each dialog, its language, its header and its controls; no other dialog may be there.
DIALOGS = [(DIALOG_ID, JAPANESE, DIALOG, CONTROLS),
           (ENGLISH_DIALOG_ID, ENGLISH, ENGLISH_DIALOG, ENGLISH_CONTROLS)]

ICON_GROUP_ID = 128
ICON_IMAGES = [(size, bits) for size in (48, 32, 16) for bits in (4, 8, 24)]

MANIFEST_NS = "{urn:schemas-microsoft-com:asm.v1}"
MANIFEST_IDENTITY = {"version": "1.0.0.0", "processorArchitecture": "X86",
                     "name": "Microsoft.Windows.Rovanta", "type": "win32"}
MANIFEST_DEPENDENCY = {"type": "win32", "name": "Microsoft.Windows.Common-Controls",
                       "version": "6.0.0.0", "processorArchitecture": "X86",
                       "publicKeyToken": "6595b64144ccf1df", "language": "*"}

VERSION = (1, 0, 0, 1)
VERSION_STRINGS = {"FileVersion": "1.0.0.1", "ProductVersion": "1.0.0.1",
                   "InternalName": "Rovanta.EXE", "OriginalFilename": "Rovanta.EXE"}
VERSION_OTHER_STRINGS = ("CompanyName", "FileDescription", "LegalCopyright", "ProductName")
VERSION_BLOCK = "041103a4"
VOS__WINDOWS32, VFT_APP = 0x00000004, 0x00000001


class Mismatch(Exception):
    pass


def expect(what, actual, expected):
    if actual != expected:
        raise Mismatch(f"{what}: expected {describe(expected)}, found {describe(actual)}")


def describe(value):
    # Styles and ids read best in hexadecimal.
    if isinstance(value, int) and value >= 0x100:
        return f"0x{value:X}"
    return repr(value)


HEX_FIELDS = {"signature": 4, "exStyle": 8, "style": 8, "windowClass": 4, "id": 4}


def show(field, value):
    if isinstance(value, int) and field in HEX_FIELDS:
        return f"0x{value:0{HEX_FIELDS[field]}X}"
    return repr(value)


class Reader:
    """Little-endian reads from a resource's bytes, with the alignment rules of templates."""

    def __init__(self, data, what):
        self.data, self.offset, self.what = data, 0, what

    def take(self, fmt):
        size = struct.calcsize(fmt)
        if self.offset + size > len(self.data):
            raise Mismatch(f"{self.what}: ends at byte {len(self.data)}, inside a field at "
                           f"{self.offset}")
        values = struct.unpack_from(fmt, self.data, self.offset)
        self.offset += size
        return values if len(values) > 1 else values[0]

    def align(self, boundary):
        self.offset = (self.offset + boundary - 1) // boundary * boundary

    def string(self):
        end = self.offset
        while True:
            if end + 2 > len(self.data):
                raise Mismatch(f"{self.what}: a string at byte {self.offset} is not terminated")
            if self.data[end:end + 2] == b"\0\0":
                break
            end += 2
        text = self.data[self.offset:end].decode("utf-16-le", errors="replace")
        self.offset = end + 2
        return text

    def string_or_ordinal(self, empty=0):
        # 0x0000: none, or for a title the empty string; 0xFFFF: a 16-bit ordinal follows;
        # anything else starts a string.
        start = self.offset
        first = self.take("<H")
        if first == 0:
            return empty
        if first == 0xFFFF:
            return self.take("<H")
        self.offset = start
        return self.string()


def resource_entries(pe, type_id, name_id):
    """[(language, bytes)] of one resource, by numeric type and numeric name."""
    found = []
    for type_entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if type_entry.id != type_id:
            continue
        for name_entry in type_entry.directory.entries:
            if name_entry.id != name_id:
                continue
            for lang_entry in name_entry.directory.entries:
                struct_ = lang_entry.data.struct
                found.append((lang_entry.id, pe.get_data(struct_.OffsetToData, struct_.Size)))
    return found


def only_resource(pe, type_id, name_id, what, language=JAPANESE):
    """The one copy of a resource, which must be in `language`: a second copy in another
    language would leave it to the system's language fallback which one is used (the program
    picks the English face's dialog by its id, never by a language)."""
    found = resource_entries(pe, type_id, name_id)
    if not found:
        raise Mismatch(f"{what} (type {type_id}, id {name_id}) is missing")
    languages = [f"0x{language:04X}" for language, _ in found]
    expect(f"{what}: languages", languages, [f"0x{language:04X}"])
    return found[0][1]


def check_dialogs(pe):
    ids = sorted(name_entry.id for type_entry in pe.DIRECTORY_ENTRY_RESOURCE.entries
                 if type_entry.id == RT_DIALOG for name_entry in type_entry.directory.entries)
    expect("dialogs: ids", ids, sorted(dialog_id for dialog_id, _, _, _ in DIALOGS))
    for dialog_id, language, dialog, controls in DIALOGS:
        check_dialog(pe, dialog_id, language, dialog, controls)


def check_dialog(pe, dialog_id, language, DIALOG, CONTROLS):
    reader = Reader(only_resource(pe, RT_DIALOG, dialog_id, f"dialog {dialog_id}", language),
                    f"dialog {dialog_id}")
    header = {}
    header["dlgVer"], header["signature"] = reader.take("<HH")
    # The rest only means what it seems to if this is the extended template.
    expect("dialog: dlgVer", header["dlgVer"], DIALOG["dlgVer"])
    expect("dialog: signature", header["signature"], DIALOG["signature"])
    header["helpID"], header["exStyle"], header["style"] = reader.take("<III")
    header["cDlgItems"] = reader.take("<H")
    header["x"], header["y"], header["cx"], header["cy"] = reader.take("<hhhh")
    header["menu"] = reader.string_or_ordinal()
    header["windowClass"] = reader.string_or_ordinal()
    header["title"] = reader.string()
    # The font fields are present only with DS_SETFONT (0x40) or DS_SHELLFONT.
    if header["style"] & 0x40:
        header["pointsize"], header["weight"] = reader.take("<HH")
        header["italic"], header["charset"] = reader.take("<BB")
        header["typeface"] = reader.string()
    for field, expected in DIALOG.items():
        expect(f"dialog: {field}", header.get(field), expected)
    print(f"dialog {dialog_id}, language 0x{language:04X}: "
          + ", ".join(f"{field} {show(field, header[field])}" for field in DIALOG))

    for index, expected_control in enumerate(CONTROLS, 1):
        reader.align(4)
        control = {}
        control["helpID"], control["exStyle"], control["style"] = reader.take("<III")
        control["x"], control["y"], control["cx"], control["cy"] = reader.take("<hhhh")
        control["id"] = reader.take("<I")
        control["windowClass"] = reader.string_or_ordinal()
        control["title"] = reader.string_or_ordinal(empty="")
        control["extraCount"] = reader.take("<H")
        reader.offset += control["extraCount"]
        # The id first: with the controls in the wrong order, that is what to report.
        for field in sorted(expected_control, key=lambda name: name != "id"):
            actual, expected = control[field], expected_control[field]
            if field == "windowClass" and isinstance(actual, str) and isinstance(expected, str):
                # Windows matches class names without regard to case, and windres stores
                # them in capitals.
                actual, expected = actual.lower(), expected.lower()
            expect(f"dialog: control {index}: {field}", actual, expected)
        print(f"  control {index}: " + ", ".join(f"{field} {show(field, control[field])}"
                                                 for field in expected_control))
    reader.align(4)
    if reader.offset < len(reader.data) and any(reader.data[reader.offset:]):
        raise Mismatch(f"dialog: {len(reader.data) - reader.offset} bytes after the last "
                       "control")


def check_icon(pe, ico_path):
    group = Reader(only_resource(pe, RT_GROUP_ICON, ICON_GROUP_ID,
                                 f"icon group {ICON_GROUP_ID}"), "icon group")
    reserved, kind, count = group.take("<HHH")
    expect("icon group: reserved, type", (reserved, kind), (0, 1))
    expect("icon group: number of images", count, len(ICON_IMAGES))
    expected_files = ico_images(ico_path) if ico_path else None
    print(f"icon group {ICON_GROUP_ID}: {count} images"
          + (f", each the same bytes as in {ico_path}" if ico_path else ""))
    seen = []
    for _ in range(count):
        width, height, colours, _reserved, planes, bits, size, icon_id = group.take("<BBBBHHIH")
        seen.append((width, bits))
        what = f"icon {icon_id} ({width}x{height}, {bits} bpp)"
        expect(f"{what}: height", height, width)
        expect(f"{what}: colour count", colours, 1 << bits if bits < 8 else 0)
        expect(f"{what}: planes", planes, 1)
        image = only_resource(pe, RT_ICON, icon_id, what)
        expect(f"{what}: size in the group", size, len(image))
        check_icon_image(what, image, width, bits)
        if expected_files is not None:
            if image != expected_files.get((width, bits)):
                raise Mismatch(f"{what}: not the same bytes as the {width}x{width}, {bits} bpp "
                               f"image of {ico_path}")
        print(f"  {what}: {len(image)} bytes, BITMAPINFOHEADER {width}x{2 * width}, "
              f"{bits} bpp, AND mask, transparent corners")
    expect("icon group: images (size, bpp)", sorted(seen), sorted(ICON_IMAGES))


def check_icon_image(what, image, size, bits):
    reader = Reader(image, what)
    (header_size, width, height, planes, bit_count, compression, _size_image, _xppm, _yppm,
     used, _important) = reader.take("<IiiHHIIiiII")
    expect(f"{what}: biSize", header_size, 40)
    expect(f"{what}: biWidth", width, size)
    # The colour bitmap and the mask stacked: twice the height.
    expect(f"{what}: biHeight", height, 2 * size)
    expect(f"{what}: biPlanes", planes, 1)
    expect(f"{what}: biBitCount", bit_count, bits)
    expect(f"{what}: biCompression", compression, 0)
    palette = 0
    if bits <= 8:
        palette = used if used else 1 << bits
        if palette > 1 << bits:
            raise Mismatch(f"{what}: {palette} palette entries for {bits} bpp")
    xor_stride = (size * bits + 31) // 32 * 4
    and_stride = (size + 31) // 32 * 4
    expected_length = header_size + 4 * palette + size * (xor_stride + and_stride)
    expect(f"{what}: length (header, palette, colour bits, AND mask)", len(image),
           expected_length)
    mask = image[expected_length - size * and_stride:]

    def transparent(x, y):
        row = size - 1 - y  # bottom-up
        return bool(mask[row * and_stride + x // 8] & (0x80 >> (x % 8)))

    corners = [(0, 0), (size - 1, 0), (0, size - 1), (size - 1, size - 1)]
    if not all(transparent(x, y) for x, y in corners):
        raise Mismatch(f"{what}: the AND mask does not make the corners transparent")
    if transparent(size // 2, size // 2):
        raise Mismatch(f"{what}: the AND mask makes the middle transparent")


def ico_images(path):
    data = Path(path).read_bytes()
    _, kind, count = struct.unpack_from("<HHH", data)
    expect(f"{path}: type", kind, 1)
    images = {}
    for n in range(count):
        width, _, _, _, _, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * n)
        images[(width, bits)] = data[offset:offset + size]
    return images


def check_manifest(pe):
    data = only_resource(pe, RT_MANIFEST, 1, "manifest 1")
    try:
        root = ElementTree.fromstring(data)
    except ElementTree.ParseError as error:
        raise Mismatch(f"manifest: not well-formed XML: {error}")
    expect("manifest: root element", root.tag, MANIFEST_NS + "assembly")
    expect("manifest: manifestVersion", root.get("manifestVersion"), "1.0")
    identities = root.findall(MANIFEST_NS + "assemblyIdentity")
    expect("manifest: assemblyIdentity elements", len(identities), 1)
    expect("manifest: assemblyIdentity", dict(identities[0].attrib), MANIFEST_IDENTITY)
    dependencies = root.findall(f"{MANIFEST_NS}dependency/{MANIFEST_NS}dependentAssembly/"
                                f"{MANIFEST_NS}assemblyIdentity")
    expect("manifest: dependencies", len(dependencies), 1)
    expect("manifest: dependency", dict(dependencies[0].attrib), MANIFEST_DEPENDENCY)
    print(f"manifest 1: {MANIFEST_IDENTITY['name']} {MANIFEST_IDENTITY['version']} "
          f"{MANIFEST_IDENTITY['processorArchitecture']}, depends on "
          f"{MANIFEST_DEPENDENCY['name']} {MANIFEST_DEPENDENCY['version']}")


def version_node(reader, end):
    """One node of the version tree: (key, value, children); value is the raw bytes."""
    start = reader.offset
    length, value_length, value_type = reader.take("<HHH")
    if length < 6 or start + length > end:
        raise Mismatch(f"version: a node at byte {start} claims {length} bytes")
    key = reader.string()
    reader.align(4)
    # Text values count their length in characters, binary ones in bytes.
    value_bytes = value_length * 2 if value_type == 1 else value_length
    value = reader.data[reader.offset:reader.offset + value_bytes]
    reader.offset += value_bytes
    reader.align(4)
    children = []
    while reader.offset < start + length:
        children.append(version_node(reader, start + length))
        reader.align(4)
    reader.offset = start + length
    return key, value_type, value, children


def check_version(pe):
    data = only_resource(pe, RT_VERSION, 1, "version information 1")
    reader = Reader(data, "version")
    key, _, fixed, children = version_node(reader, len(data))
    expect("version: root key", key, "VS_VERSION_INFO")
    expect("version: VS_FIXEDFILEINFO length", len(fixed), 52)
    (signature, _struct_version, file_ms, file_ls, product_ms, product_ls, _mask, _flags,
     file_os, file_type, _subtype, _date_ms, _date_ls) = struct.unpack("<13I", fixed)
    expect("version: VS_FIXEDFILEINFO signature", signature, 0xFEEF04BD)

    def four(ms, ls):
        return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

    expect("version: FILEVERSION", four(file_ms, file_ls), VERSION)
    expect("version: PRODUCTVERSION", four(product_ms, product_ls), VERSION)
    expect("version: FILEOS", file_os, VOS__WINDOWS32)
    expect("version: FILETYPE", file_type, VFT_APP)

    by_key = {child[0]: child for child in children}
    if "StringFileInfo" not in by_key or "VarFileInfo" not in by_key:
        raise Mismatch(f"version: expected StringFileInfo and VarFileInfo, found "
                       f"{sorted(by_key)}")
    tables = by_key["StringFileInfo"][3]
    expect("version: string tables", [table[0] for table in tables], [VERSION_BLOCK])
    strings = {}
    for name, value_type, value, _ in tables[0][3]:
        expect(f"version: {name} is text", value_type, 1)
        strings[name] = value.decode("utf-16-le").rstrip("\0")
    for name, expected in VERSION_STRINGS.items():
        expect(f"version: {name}", strings.get(name), expected)
    for name in VERSION_OTHER_STRINGS:
        if name not in strings:
            raise Mismatch(f"version: {name} is missing")

    variables = {child[0]: child[2] for child in by_key["VarFileInfo"][3]}
    if "Translation" not in variables:
        raise Mismatch("version: VarFileInfo has no Translation")
    translation = variables["Translation"]
    if len(translation) % 4:
        raise Mismatch(f"version: Translation is {len(translation)} bytes long")
    pairs = [struct.unpack_from("<HH", translation, n) for n in range(0, len(translation), 4)]
    expect("version: Translation", pairs, [(JAPANESE, 932)])
    print(f"version information 1: {'.'.join(map(str, VERSION))} (file and product), "
          f"VOS__WINDOWS32, VFT_APP, block {VERSION_BLOCK}: "
          + ", ".join(f"{name} {strings[name]!r}" for name in VERSION_STRINGS)
          + f", translation 0x{JAPANESE:04X}/932")


ZIP_FILES = ["README-en.txt", "README-ja.txt", "Rovanta.exe", "Rovanta.ini.example",
             "Rovanta.ini.example.en", "rovanta-cli.exe", "rovanta-wine-fonts.reg"]
# What the example settings file sets: every key, each to what the program does without it,
# so that even copied to Rovanta.ini unchanged it changes nothing.
SETTINGS_EXAMPLE_LINES = ["[Rovanta]", "Fresh=off", "EvenBy=off", "Spread=off", "Only=",
                          "Exclude=", "Cache=on"]
# The usage texts: how each is encoded, and the words each must hold for the settings file.
UTF8_MARK = b"\xEF\xBB\xBF"
README_SETTINGS_WORDS = ("Rovanta.ini", "Rovanta.ini.example", "Fresh=on", "EvenBy=folder",
                         "Spread=on", "Only=", "Exclude=", "Cache=off", "Language=en",
                         "Language=ja", "--no-settings")
# What README-en.txt says before anything else: the English face, and the key that chooses.
README_EN_FIRST = ("Rovanta shows English on a Windows whose display language is not Japanese",
                   "Language=en")
# Words both usage texts hold beyond the settings: how Linux players start it and read the
# companion, the record of the last start and how to start afresh, the settings file's size.
README_MORE_WORDS = ("LANG=ja_JP.UTF-8 wine Rovanta.exe", "iconv -f cp932",
                     "%LOCALAPPDATA%\\Rovanta\\", "--no-cache", "64 KiB", "UTF-16")
# Every kind of problem the start tells, beyond the reasons a script is left out for, in the
# dialog's own words for the Japanese text and in the English one's.
START_KINDS_JA = ("script フォルダーが見つかりません", "エンジンのフォルダーのパスが長すぎます",
                  "使えるスクリプトがありません", "出力フォルダーを作成できませんでした",
                  "list.txt を書き込めませんでした", "残ったのは 0 件です",
                  "Rovanta.ini の次の設定は使えないため無視しました",
                  "Rovanta.ini の次のパターンは、書かれたとおり使いました",
                  "次のスクリプトは一覧に入っていません")
START_KINDS_EN = (
    'no "script" folder beside Rovanta.exe', "the path of the engine's folder is too long",
    "no usable script at all", "script\\random could not be made", "list.txt could not be written",
    "Only= and Exclude= of Rovanta.ini leave no script", "lines of Rovanta.ini that were ignored",
    "patterns that were kept but match no script", "saved as UTF-8 or UTF-16",
    "no version line among lines 2 to 11", "lines that end in CR alone",
    "a line longer than 64 KiB", "cannot be read", "in use by another program", "not a file",
    "Shift-JIS cannot hold", "a character no name may hold", "a device name",
    "ends in a dot or a space", "loops back through a link", "one that cannot be read",
    "path is too long for the engine")
# The reasons the dialog words that no start tells: a file without the header, a plural
# script, and the words for a reason added later.
REASONS_NEVER_TOLD = ("ヘッダーがありません", "連続再生用のスクリプトです", "一覧に入れられません")


def dialog_reasons():
    """The Japanese words the dialog gives each reason a script is left out for, from the table
    of its words: the first of each reason's row."""
    source = (Path(__file__).resolve().parent.parent / "shell" / "words.cc").read_text("utf-8")
    return [w for w in re.findall(r'\{Words::kReason\w+,\s*L"([^"]*)"', source)
            if w not in REASONS_NEVER_TOLD]


def check_kinds_told(name, text, kinds):
    """Each of `kinds` in the usage text, a line break in it read as a space or as nothing."""
    joined = {re.sub(r"\r\n\s*", " ", text), re.sub(r"\r\n\s*", "", text)}
    missing = [k for k in kinds if not any(k in t for t in joined)]
    if missing:
        raise Mismatch(f"zip: {name} does not tell of what the start tells: {', '.join(missing)}")


WINE_FONT_KEY = "[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]"
WINE_FONT_VALUE = '"MS UI Gothic"="IPAPGothic"'


def check_usage_text(name, data, encoding):
    """A usage text as Notepad and a terminal read it: CR LF lines, the version on its first
    line, and the settings file told of."""
    if b"\n" in data.replace(b"\r\n", b""):
        raise Mismatch(f"zip: {name} has a line end other than CR LF")
    text = data.decode(encoding)
    version = ".".join(map(str, VERSION))
    expect(f"zip: {name}: first line", text.split("\r\n")[0], f"Rovanta {version}")
    for words in README_SETTINGS_WORDS + README_MORE_WORDS:
        if words not in text:
            raise Mismatch(f"zip: {name} does not tell of {words}")
    return text


def check_zip(path):
    with zipfile.ZipFile(path) as archive:
        expect("zip: files", sorted(archive.namelist(), key=str.lower),
               sorted(ZIP_FILES, key=str.lower))
        reg = archive.read("rovanta-wine-fonts.reg")
        exe = archive.read("Rovanta.exe")
        example = archive.read("Rovanta.ini.example")
        example_en = archive.read("Rovanta.ini.example.en")
        readme_en = archive.read("README-en.txt")
        readme_ja = archive.read("README-ja.txt")
    text_en = check_usage_text("README-en.txt", readme_en, "ascii")
    check_kinds_told("README-en.txt", text_en, START_KINDS_EN)
    # Before anything else: ahead of what the program does, after the title.
    first_paragraph = re.sub(r"\s+", " ", text_en.split("Rovanta writes")[0].split("=\r\n", 1)[-1])
    for words in README_EN_FIRST:
        if words not in first_paragraph:
            raise Mismatch(f"zip: README-en.txt does not start by telling {words!r}: "
                           f"{first_paragraph!r}")
    # UTF-8 with its mark, which Notepad on every Windows and a Linux terminal read alike.
    if not readme_ja.startswith(UTF8_MARK):
        raise Mismatch("zip: README-ja.txt does not start with the UTF-8 byte-order mark")
    reasons = dialog_reasons()
    if len(reasons) < 10:
        raise Mismatch(f"zip: only {len(reasons)} reasons found in the dialog's source")
    check_kinds_told("README-ja.txt",
                     check_usage_text("README-ja.txt", readme_ja[len(UTF8_MARK):], "utf-8"),
                     START_KINDS_JA + tuple(reasons))
    if "\u8a2d\u5b9a\u30d5\u30a1\u30a4\u30eb" not in readme_ja.decode("utf-8"):  # 設定ファイル
        raise Mismatch("zip: README-ja.txt is not the Japanese text")
    if b"\n" in example.replace(b"\r\n", b""):
        raise Mismatch("zip: Rovanta.ini.example has a line end other than CR LF")
    settings = [line.strip() for line in example.decode("cp932").split("\r\n")
                if line.strip() and not line.lstrip().startswith((";", "#"))]
    expect("zip: Rovanta.ini.example: its settings", settings, SETTINGS_EXAMPLE_LINES)
    # The English one in UTF-8 with its mark, which the program reads as UTF-8; the same
    # settings, in CR LF lines, in ASCII past the mark.
    if not example_en.startswith(UTF8_MARK):
        raise Mismatch("zip: Rovanta.ini.example.en does not start with the UTF-8 byte-order mark")
    if b"\n" in example_en.replace(b"\r\n", b""):
        raise Mismatch("zip: Rovanta.ini.example.en has a line end other than CR LF")
    text = example_en[len(UTF8_MARK):].decode("ascii")
    settings_en = [line.strip() for line in text.split("\r\n")
                   if line.strip() and not line.lstrip().startswith((";", "#"))]
    expect("zip: Rovanta.ini.example.en: its settings", settings_en, SETTINGS_EXAMPLE_LINES)
    for example_name, example_text in (("Rovanta.ini.example", example.decode("cp932")),
                                       ("Rovanta.ini.example.en", text)):
        if "Language=" not in example_text:
            raise Mismatch(f"zip: {example_name} does not tell of Language=")
    # regedit reads either line end, Notepad only CR LF; the players open it in both.
    if b"\n" in reg.replace(b"\r\n", b""):
        raise Mismatch("zip: rovanta-wine-fonts.reg has a line end other than CR LF")
    lines = reg.decode("ascii").split("\r\n")
    expect("zip: rovanta-wine-fonts.reg: first line", lines[0], "REGEDIT4")
    if WINE_FONT_KEY not in lines or lines.index(WINE_FONT_KEY) + 1 >= len(lines):
        raise Mismatch(f"zip: rovanta-wine-fonts.reg has no key {WINE_FONT_KEY}")
    expect("zip: rovanta-wine-fonts.reg: the mapping", lines[lines.index(WINE_FONT_KEY) + 1],
           WINE_FONT_VALUE)
    print(f"{path}: {', '.join(ZIP_FILES)}; the mapping {WINE_FONT_VALUE} in CR LF lines; "
          f"the example settings {', '.join(SETTINGS_EXAMPLE_LINES)} in code page 932 and in "
          f"UTF-8 with its mark; "
          f"README-en.txt in ASCII and README-ja.txt in UTF-8 with its mark, in CR LF lines, "
          f"both telling of {', '.join(README_SETTINGS_WORDS + README_MORE_WORDS)} and of "
          f"every kind of problem the start tells ({len(START_KINDS_EN)} in English, "
          f"{len(START_KINDS_JA) + len(reasons)} in the dialog's words)")
    with tempfile.NamedTemporaryFile(suffix=".exe") as copy:
        copy.write(exe)
        copy.flush()
        return main([sys.argv[0], copy.name])


def main(argv):
    if len(argv) == 3 and argv[1] == "--zip":
        try:
            return check_zip(argv[2])
        except (OSError, KeyError, zipfile.BadZipFile, UnicodeDecodeError) as error:
            print(f"check_resources: {argv[2]}: {error}", file=sys.stderr)
            return 1
        except Mismatch as mismatch:
            print(f"check_resources: {argv[2]}: {mismatch}", file=sys.stderr)
            return 1
    if len(argv) not in (2, 3):
        print("usage: /usr/bin/python3 tests/check_resources.py EXE [ICO]", file=sys.stderr)
        return 2
    exe = argv[1]
    if len(argv) == 3:
        ico = argv[2]
    else:
        default = Path(__file__).resolve().parent.parent / "resources" / "rovanta.ico"
        ico = str(default) if default.exists() else None
    try:
        pe = pefile.PE(exe, fast_load=True)
        pe.parse_data_directories(
            directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    except (OSError, pefile.PEFormatError) as error:
        print(f"check_resources: {exe}: {error}", file=sys.stderr)
        return 1
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        print(f"check_resources: {exe} has no resources at all", file=sys.stderr)
        return 1
    print(f"Resources of {exe}:")
    try:
        check_dialogs(pe)
        check_icon(pe, ico)
        check_manifest(pe)
        check_version(pe)
    except Mismatch as mismatch:
        print(f"check_resources: {exe}: {mismatch}", file=sys.stderr)
        return 1
    print("Resources as expected.")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
