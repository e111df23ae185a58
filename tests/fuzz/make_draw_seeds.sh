#!/usr/bin/env bash
# Writes small seed inputs for the history, settings and pattern fuzz targets into
# DIR/<target>/: plural scripts whole, cut short and in other encodings, settings files with
# every key, patterns with paths (NUL apart).
# Usage: make_draw_seeds.sh DIR
set -euo pipefail
dir=$1
mkdir -p "$dir/history_reader" "$dir/settings_file" "$dir/path_pattern"
header=$'#\x93\x8C\x95\xFB\x92\x65\x96\x8B\x95\x97'
seed() { printf '%s' "$2" > "$dir/$1"; }

seed history_reader/written "$header"$'[Plural]\r\n#Title[random - 2]\r\n#Text[A \x81\xA8 B]\r\n#Image[]\r\n#BGM[]\r\n#BackGround[Default]\r\n#ScriptVersion[2]\r\n#ScriptPathData\r\n#ScriptPath[script\\a.txt]\r\n#ScriptNextStep\r\n#ScriptPath[script\\\x95\x5C\\b.c]\r\n#EndScriptPathData\r\n'
seed history_reader/lf "$header"$'[Plural]\n#ScriptPathData\n#ScriptPath[script\\a.txt]\n#ScriptPath[script\\a.txt]\n#EndScriptPathData\n'
seed history_reader/cut "$header"$' \x98\x41\x91\xB1\x8D\xC4\x90\xB6\r\n#ScriptPathData\r\n #ScriptPath[script\\a.txt]\t\r\n#ScriptPath[scr'
seed history_reader/bad $'\xEF\xBB\xBF'"$header"$'[Plural]\r\n#ScriptPathData\r\n#ScriptPath[\x81\x20]\r\n'
seed history_reader/cr-only "$header"$'[Plural]\r#ScriptPathData\r#ScriptPath[script\\a.txt]\r#EndScriptPathData\r'
seed history_reader/single "$header"$'\r\n#Title[T]\r\n#ScriptVersion[2]\r\n'

seed settings_file/all $'; example\r\n[Rovanta]\r\nFresh=on\r\nEvenBy=folder\r\nSpread=on\r\nOnly=script\\stage1\\*;script\\\x95\x5C\\*\r\nExclude= *.c ; script\\extra\\*\r\n'
seed settings_file/problems $'[rovanta]\nFRESH=yes\nEvenBy=drive\nSpred=on\nSpread\n[Other]\nFresh=on\n[\x83\x5D\n'
seed settings_file/utf8 $'\xEF\xBB\xBF[Rovanta]\nEvenBy=Parent\n'
seed settings_file/utf8-no-mark $'; \xE8\xA8\xAD\xE5\xAE\x9A\r\n[Rovanta]\r\nOnly=script\\B\xE9\x9D\xA2\\*; \xE6\xB3\xA2\xE3\x80\x9C\r\n'
seed settings_file/cr-only $'[Rovanta]\rFresh=on\rExclude=script\\\x96\xCA\\*\r'

seed path_pattern/star $'script\\stage1\\*\0script\\stage1\\boss\\a.txt'
seed path_pattern/cased $'SCRIPT/?\\*.TXT\0script\\\x95\x5C\\a.txt'
seed path_pattern/stars $'*a*b*\x83\x41*\0script\\aab\x83\x61\x83\x41'
