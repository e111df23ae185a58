#!/usr/bin/env python3
"""The engine folder of the GUI test, and the checks of what Rovanta.exe wrote into it.

  fixture.py make ENGINE_DIR EXPECTED_LIST   writes the scripts; prints the catalogue size
  fixture.py check ENGINE_DIR PRESS_LOG      checks the plural scripts the presses wrote
  fixture.py many ENGINE_DIR COUNT           writes COUNT usable scripts; prints COUNT
  fixture.py long ENGINE_DIR COUNT           writes the usable scripts and COUNT files whose
                                             long names code page 932 cannot hold; prints COUNT
  fixture.py encodings ENGINE_DIR            writes the usable scripts and one script saved as
                                             UTF-8, one as UTF-16; prints the catalogue size
  fixture.py empty ENGINE_DIR                writes a script folder without a usable script;
                                             prints how many .txt and .c files it holds

Names are UTF-8 on the Linux side, as Wine maps them; the contents are code page 932 bytes.
"""

import os
import re
import sys

CP = "cp932"
HEADER = b"#\x93\x8C\x95\xFB\x92\x65\x96\x8B\x95\x97"  # The engine's header keyword.
ARROW = b" \x81\xA8 "


def single(title, version_line=3):
    lines = [HEADER + b"[Single]", b"#Title[" + title.encode(CP) + b"]"]
    lines += [b"#Text[" + title.encode(CP) + b"]"] * (version_line - 3)
    lines += [b"#ScriptVersion[2]", b"", b"script_enemy_main {", b"}"]
    return b"\r\n".join(lines) + b"\r\n"


# The usable scripts in the order Windows lists them, depth first: in each folder names of
# ASCII come before Japanese ones under any collation, so the order is not in doubt. ソ is
# 0x83 0x5C: a backslash byte inside a character, in a name and in a title.
USABLE = [
    ("script/bloom.txt", "桜吹雪"),
    ("script/stage1/dawn.c", "Dawn Spiral"),
    ("script/stage1/星の雨.txt", "星の雨"),
    ("script/月下/spiral.c", "月下の螺旋"),
    ("script/月下/ソード.txt", "ソード乱舞"),
]

# Entries the catalogue must leave out, none of which the dialog reports at start-up.
NOT_USABLE = {
    "script/notes.txt": "メモ：次のステージの案\r\n".encode(CP),
    "script/stage1/chain.txt": HEADER + b"[Plural]\r\n#Title[chain]\r\n#ScriptVersion[2]\r\n",
    "script/stage1/readme.md": single("readme"),
}

# Scripts an editor saved in another encoding: left out, and told at start-up, for the player
# can save them again in Shift-JIS.
SAVED_AS = {
    "script/extra/utf8.txt": "utf-8",
    "script/extra/utf16.txt": "utf-16",  # With its byte order mark, as editors write it.
}


def engine_path(path):
    return path.replace("/", "\\").encode(CP)


def make(engine, expected_list):
    for index, (path, title) in enumerate(USABLE):
        full = os.path.join(engine, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        # One script has its version line further down, among the first 11 lines.
        with open(full, "wb") as f:
            f.write(single(title, version_line=3 + 5 * (index == 3)))
    for path, data in NOT_USABLE.items():
        full = os.path.join(engine, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)
    with open(expected_list, "wb") as f:
        f.write(b"".join(engine_path(p) + b"\r\n" for p, _ in USABLE))


def many(engine, count):
    """COUNT usable scripts, a thousand to a folder, written as fast as Python writes files."""
    data = single("many")
    for n in range(count):
        folder = os.path.join(engine, "script", f"set{n // 1000:02d}")
        if n % 1000 == 0:
            os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, f"s{n:05d}.txt"), "wb") as f:
            f.write(data)
    print(count)


# Long Japanese folder names, and file names with a Korean syllable, which code page 932 has
# no bytes for: each such file is a problem the start-up tells.
LONG_FOLDER = "とても長い名前のフォルダー" * 3
LONG_NAME = "一覧に入らないスクリプトのとても長い名前" * 2 + "한"


def long_list(engine, count):
    make(engine, os.devnull)
    folder = os.path.join(engine, "script", LONG_FOLDER, LONG_FOLDER + "2")
    os.makedirs(folder, exist_ok=True)
    for n in range(count):
        with open(os.path.join(folder, f"{LONG_NAME}{n:03d}.txt"), "wb") as f:
            f.write(single("long"))
    print(count)


def encodings(engine):
    make(engine, os.devnull)
    for path, encoding in SAVED_AS.items():
        full = os.path.join(engine, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(single("encoded").decode(CP).encode(encoding))
    print(len(USABLE))


def empty(engine):
    """A script folder of notes and sources, none of them a script of the engine."""
    files = {
        "script/notes.txt": "メモ\r\n".encode(CP),
        "script/stage1/enemy.c": b"int main(void) { return 0; }\r\n",
        "script/stage1/readme.md": single("readme"),  # No candidate: never looked at.
    }
    for path, data in files.items():
        full = os.path.join(engine, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)
    print(sum(path.endswith((".txt", ".c")) for path in files))


def check_plural(data, count):
    """The problems of one plural script of `count` scripts; empty when there are none."""
    if not data.endswith(b"\r\n"):
        return ["does not end in CR LF"]
    lines = data[:-2].split(b"\r\n")
    if any(b"\r" in line or b"\n" in line for line in lines):
        return ["has a line break other than CR LF"]
    if len(lines) != 2 * count + 8:
        return [f"has {len(lines)} lines, not {2 * count + 8}"]
    problems = []
    fixed = {
        0: HEADER + b"[Plural]",
        1: b"#Title[random - %d]" % count,
        3: b"#Image[]",
        4: b"#BGM[]",
        5: b"#BackGround[Default]",
        6: b"#ScriptVersion[2]",
        7: b"#ScriptPathData",
        len(lines) - 1: b"#EndScriptPathData",
    }
    for i, want in fixed.items():
        if lines[i] != want:
            problems.append(f"line {i + 1} is {lines[i]!r}, not {want!r}")
    titles = {engine_path(p): t.encode(CP) for p, t in USABLE}
    paths = []
    for k in range(count):
        line = lines[8 + 2 * k]
        if k > 0 and lines[7 + 2 * k] != b"#ScriptNextStep":
            problems.append(f"line {8 + 2 * k} is {lines[7 + 2 * k]!r}, not #ScriptNextStep")
        match = re.fullmatch(rb"#ScriptPath\[(.*)\]", line, re.S)
        if not match or match.group(1) not in titles:
            problems.append(f"line {9 + 2 * k} is {line!r}, no catalogue entry")
            continue
        paths.append(match.group(1))
    if len(set(paths)) != len(paths):
        problems.append("the same script is chosen twice")
    if len(paths) == count:
        text = b"#Text[" + ARROW.join(titles[p] for p in paths) + b"]"
        if lines[2] != text:
            problems.append(f"line 3 is {lines[2]!r}, not {text!r}")
    return problems


def check(engine, press_log):
    random = os.path.join(engine, "script", "random")
    with open(press_log, encoding="utf-8") as f:
        presses = [line.split() for line in f if line.strip()]
    failures = 0

    def report(ok, what, detail=""):
        nonlocal failures
        failures += not ok
        print(("PASS: " if ok else "FAIL: ") + what + ("" if ok or not detail else " — " + detail))

    names = sorted(os.listdir(random))
    report(presses and sorted(name for _, name in presses) == names,
           "script/random/ holds exactly the files the presses wrote, nothing else",
           f"folder: {names}, presses: {presses}")
    for count, name in presses:
        path = os.path.join(random, name)
        if not os.path.isfile(path):
            report(False, f"{name} exists")
            continue
        with open(path, "rb") as f:
            problems = check_plural(f.read(), int(count))
        report(not problems, f"{name}: {2 * int(count) + 8} lines of distinct catalogue entries"
               f" and their titles joined by \" → \"", "; ".join(problems))
    return failures


def main():
    if sys.argv[1:2] in (["encodings"], ["empty"]) and len(sys.argv) == 3:
        (encodings if sys.argv[1] == "encodings" else empty)(sys.argv[2])
        return 0
    if len(sys.argv) != 4 or sys.argv[1] not in ("make", "check", "many", "long"):
        print(__doc__, file=sys.stderr)
        return 2
    if sys.argv[1] == "make":
        make(sys.argv[2], sys.argv[3])
        print(len(USABLE))
        return 0
    if sys.argv[1] == "many":
        many(sys.argv[2], int(sys.argv[3]))
        return 0
    if sys.argv[1] == "long":
        long_list(sys.argv[2], int(sys.argv[3]))
        return 0
    return 1 if check(sys.argv[2], sys.argv[3]) else 0


if __name__ == "__main__":
    sys.exit(main())
