#!/usr/bin/env bash
# Writes small seed inputs for the fuzz targets into DIR/<target>/: usable scripts and each
# kind of rejected one, paths and names, lines with every kind of line end.
# Usage: make_seeds.sh DIR
set -euo pipefail
dir=$1
mkdir -p "$dir/script_check" "$dir/multibyte" "$dir/line_reader" "$dir/listing"
header=$'#\x93\x8C\x95\xFB\x92\x65\x96\x8B\x95\x97'
seed() { printf '%s' "$2" > "$dir/$1"; }

seed script_check/usable "$header"$'\r\n#Title[Star Bloom]\r\n#ScriptVersion[2]\r\n\r\ntask Main {\r\n}\r\n'
seed script_check/single "$header"$'[Single]\n#Text[x]\n#Title[\x90\xAF\x82\xCC\x89\x4A]\n#Image[]\n#ScriptVersion[2]\n'
seed script_check/plural "$header"$'[Plural]\r\n#Title[random - 2]\r\n#ScriptVersion[2]\r\n'
seed script_check/chained "$header"$' \x98\x41\x91\xB1\x8D\xC4\x90\xB6\r\n#ScriptVersion[2]\r\n'
seed script_check/later "$header"$'\r\n#Title[later]\r\n#ScriptVersion[3]\r\n'
seed script_check/late "$header"$'\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n#ScriptVersion[2]\n'
seed script_check/utf8 $'\xEF\xBB\xBF#\xE6\x9D\xB1\xE6\x96\xB9\xE5\xBC\xBE\xE5\xB9\x95\xE9\xA2\xA8\r\n#ScriptVersion[2]\r\n'
printf '\xFF\xFE#\0\x71\x67\xB9\x65\x3E\x5F\x55\x5E\xA8\x98\r\0\n\0' > "$dir/script_check/utf16"
seed script_check/trail $'\x83'"$header"$'\r\n#ScriptVersion[2]\r\n'
seed script_check/notes $'notes\r\nnot a script'

seed multibyte/path $'\x01.txtC:\\Games\\Engine\\script\\a.txt'
seed multibyte/sjis $'\x03\\xC:\\\x95\x5C\\\x95\x5C.txt'
seed multibyte/plural $'\x0DPluralabc\x83Plural'
seed multibyte/names $'\x08stage_1\xE6\x98\x9F\xE3\x81\xAE\xE9\x9B\xA8_2.c'
seed multibyte/cased $'\x06\xCE\xB1b.txt\xCE\x91b.txt'

seed line_reader/ends $'\x05a\r\nb\nc\rd\r\r\n\n\nlast'
# 125 * 521 bytes, and as many more as make a line of exactly 64 KiB, or one byte more.
at_bound() { # piece-size-pick extra-bytes
  printf "\\x$1\\xFF\\x7D\\x78"
  head -c "$2" /dev/zero | tr '\0' x
  printf '\r\nnext\n'
}
at_bound 01 411 > "$dir/line_reader/at-bound"
at_bound 02 412 > "$dir/line_reader/over-bound"

# Names, NUL apart: ASCII in both cases, Japanese, letters with case beyond ASCII, bytes that
# are not UTF-8.
printf 'b.txt\0A.txt\0a.txt\0_x.txt\0Z.txt\0010.txt\09.txt' > "$dir/listing/ascii"
printf '\xE6\x98\x9F.txt\0\xE9\x9B\xA8.c\0\xE3\x82\xA2\0stage\0\xE6\x98\x9F\xE3\x81\xAE' > "$dir/listing/japanese"
printf '\xCE\xB1\0\xCE\x91\0\xD1\x8F\0\xD0\xAF\0\xEF\xBD\x81\0\xEF\xBC\xA1\0\xC3\x80\0\xC3' > "$dir/listing/cased"
printf '\xF0\x9F\x8E\xB5\0\xEE\x80\x80\0\xFF\0\xE6\0\xE6\xE6\x98\x9F' > "$dir/listing/odd"
printf '+stage.txt\0+a\0a.txt\0b.c\0c.TXT\0d.png\0+\xE6\x98\x9F\0e.txt.bak\0.txt' > "$dir/listing/mixed"
