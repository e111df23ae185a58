#!/usr/bin/env python3
"""The engine folder of the GUI test, and the checks of what Rovanta.exe wrote into it.

  fixture.py make ENGINE_DIR EXPECTED_LIST   writes the scripts; prints the catalogue size
  fixture.py check ENGINE_DIR PRESS_LOG      checks the plural scripts the presses wrote
  fixture.py many ENGINE_DIR COUNT           writes COUNT usable scripts; prints COUNT
  fixture.py long ENGINE_DIR COUNT           writes the usable scripts and COUNT files whose
                                             long names code page 932 cannot hold; prints COUNT
  fixture.py encodings ENGINE_DIR            writes the usable scripts, one script saved as
                                             UTF-8, one as UTF-16, one with its version line
                                             after line 11 and one whose lines end in CR
                                             alone; prints the catalogue size
  fixture.py empty ENGINE_DIR                writes a script folder without a usable script;
                                             prints how many .txt and .c files it holds
  fixture.py settings ENGINE_DIR             writes the usable scripts and a Rovanta.ini with
                                             an unknown key and a bad value; prints the
                                             catalogue size
  fixture.py worst ENGINE_DIR WINDOWS_DIR     writes the usable scripts and every kind of problem
                                             the start tells at once: device and forbidden
                                             names, a line over 64 KiB, a FIFO, a folder
                                             loop, scripts in other encodings or the engine
                                             cannot play, 40 paths alike too long for the
                                             engine (the folder is WINDOWS_DIR to Wine),
                                             script\random a file, a read-only list.txt
                                             and a Rovanta.ini with 8 errors
  fixture.py fresh ENGINE_DIR COUNT          writes COUNT usable scripts in a few folders and a
                                             Rovanta.ini that draws the least played first
  fixture.py fresh-check RUNS_DIR RUNS_COUNT PAIR_DIR PAIR_COUNT PRESS_LOG
                                             checks what the draw driver's presses drew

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
    # Meant as scripts too, and told: the version line too late, lines ending in CR alone.
    with open(os.path.join(engine, "script", "extra", "late.txt"), "wb") as f:
        f.write(single("late", version_line=12))
    with open(os.path.join(engine, "script", "extra", "cr.txt"), "wb") as f:
        f.write(single("cr").replace(b"\r\n", b"\r"))
    print(len(USABLE))


def bad_settings(engine):
    make(engine, os.devnull)
    with open(os.path.join(engine, "Rovanta.ini"), "wb") as f:
        f.write(b"[Rovanta]\r\nColour=red\r\nFresh=maybe\r\n")
    print(len(USABLE))


# The longest path the engine opens, in bytes, and the shortest script name ("x\\.c" less x).
ENGINE_PATH_BYTES = 259


def worst(engine, windows_engine):
    make(engine, os.devnull)
    script = os.path.join(engine, "script")

    def put(path, data):
        full = os.path.join(script, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)

    for name in ("aux.txt", "con.c", "a:b.txt", "a*b.txt", "dot.txt."):
        put(name, single(name))
    put("huge.txt", HEADER + b"[Single]\r\n#Title[" + b"x" * 70000 + b"]\r\n")
    put("extra/utf8.txt", single("utf8").decode(CP).encode("utf-8"))
    put("extra/late.txt", single("late", version_line=12))
    put("extra/cr.txt", single("cr").replace(b"\r\n", b"\r"))
    os.mkfifo(os.path.join(script, "pipe.txt"))
    os.symlink(".", os.path.join(script, "loop"))
    # A folder in which a script of the shortest name still fits, so that the walk lists it,
    # but none of these, whose names differ only near their end.
    head = len((windows_engine + "\\script\\").encode(CP))
    room = ENGINE_PATH_BYTES - head - len("\\.c")
    first = "long-folder-" + "f" * (room // 2 - 12)
    second = "s" * (room - len(first) - 1)
    for n in range(40):
        put(f"{first}/{second}/stage-{n:02d}-of-the-long-story.txt", single(f"long {n}"))
    put("random", b"not a folder\r\n")
    list_txt = os.path.join(engine, "list.txt")
    with open(list_txt, "wb") as f:
        f.write(b"old\r\n")
    os.chmod(list_txt, 0o444)
    settings = ["[Rovanta]"] + [f"Key{n}=1" for n in range(5)] + [
        "Fresh=maybe", "EvenBy=everything", "Spread=sometimes"]
    with open(os.path.join(engine, "Rovanta.ini"), "wb") as f:
        f.write(("\r\n".join(settings) + "\r\n").encode(CP))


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


def check_plural(data, count, titles=None):
    """The problems of one plural script of `count` scripts; empty when there are none.

    `titles` maps each catalogue path, as list.txt writes it, to its title; by default the
    catalogue of `make`."""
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
    if titles is None:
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


# Folders for the least-played draws, one of them two deep; ソ and 表 end in a backslash
# byte, so every path the history names must be matched byte for byte, not cut there.
FRESH_FOLDERS = ["stage1", "月下", "ソード/表"]


def fresh_scripts(count):
    """The usable scripts of `fresh`: (path, title), dealt round the folders."""
    return [(f"script/{FRESH_FOLDERS[n % len(FRESH_FOLDERS)]}/弾{n:03d}.txt", f"弾幕{n}")
            for n in range(count)]


def fresh(engine, count):
    for path, title in fresh_scripts(count):
        full = os.path.join(engine, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(single(title))
    with open(os.path.join(engine, "Rovanta.ini"), "wb") as f:
        f.write("; 遊んでいないものから\r\n[Rovanta]\r\nFresh=on\r\n".encode(CP))


def drawn_paths(engine, count, name, expected):
    """The catalogue paths one press wrote, in order; None after a FAIL line."""
    with open(os.path.join(engine, "script", "random", name), "rb") as f:
        data = f.read()
    titles = {engine_path(p): t.encode(CP) for p, t in fresh_scripts(count)}
    problems = check_plural(data, expected, titles)
    if problems:
        print(f"FAIL: {name} is a plural script of {expected} catalogue entries — "
              + "; ".join(problems))
        return None
    return [m.group(1) for m in re.finditer(rb"^#ScriptPath\[(.*)\]\r$", data, re.M)]


def shown(paths):
    return ", ".join(sorted(p.decode(CP) for p in paths))


def fresh_check(runs_dir, runs_count, pair_dir, pair_count, press_log):
    """Runs of one press each, every run a new process: until the catalogue is used up no
    script comes twice, and the run that uses it up takes all that were left. Two presses in
    one run: the second goes on from the first."""
    with open(press_log, encoding="utf-8") as f:
        presses = [line.split() for line in f if line.strip()]
    runs = [(int(n), name) for run, n, name in presses if run != "pair"]
    pair = [(int(n), name) for run, n, name in presses if run == "pair"]
    failures = 0

    def report(ok, what, detail=""):
        nonlocal failures
        failures += not ok
        print(("PASS: " if ok else "FAIL: ") + what + ("" if ok or not detail else " — " + detail))

    per_press = runs[0][0] if runs else 0
    full_runs = runs_count // per_press if per_press else 0
    report(len(runs) == full_runs + 1,
           f"{full_runs + 1} runs of {per_press} each wrote their plural script",
           f"{len(runs)} did")
    seen = set()
    for number, (n, name) in enumerate(runs, 1):
        paths = drawn_paths(runs_dir, runs_count, name, n)
        if paths is None:
            failures += 1
            break
        repeats = seen.intersection(paths)
        left = set(engine_path(p) for p, _ in fresh_scripts(runs_count)) - seen
        if len(left) >= n:
            report(not repeats, f"run {number} ({name}) plays {n} scripts no run before played",
                   f"{len(repeats)} again: {shown(repeats)}")
        else:
            report(left <= set(paths) and len(repeats) == n - len(left),
                   f"run {number} ({name}) plays the {len(left)} never played and "
                   f"{n - len(left)} others", f"left out {shown(left - set(paths))}")
        seen.update(paths)
    report(len(pair) == 2, "the run of two presses wrote two plural scripts", f"{len(pair)} did")
    if len(pair) == 2:
        first, second = (drawn_paths(pair_dir, pair_count, name, n) for n, name in pair)
        if first is None or second is None:
            failures += 1
        else:
            both = set(first) & set(second)
            report(not both, f"the second press of one run ({pair[1][1]}) plays none of what "
                   f"the first ({pair[0][1]}) played", f"{len(both)} again: {shown(both)}")
    return failures


def main():
    if sys.argv[1:2] == ["fresh"] and len(sys.argv) == 4:
        fresh(sys.argv[2], int(sys.argv[3]))
        return 0
    if sys.argv[1:2] == ["fresh-check"] and len(sys.argv) == 7:
        a = sys.argv
        return 1 if fresh_check(a[2], int(a[3]), a[4], int(a[5]), a[6]) else 0
    if sys.argv[1:2] == ["worst"] and len(sys.argv) == 4:
        worst(sys.argv[2], sys.argv[3])
        return 0
    one_folder = {"encodings": encodings, "empty": empty, "settings": bad_settings}
    if len(sys.argv) == 3 and sys.argv[1] in one_folder:
        one_folder[sys.argv[1]](sys.argv[2])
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
