#!/bin/sh
# Rebuilds examples/sample.lzh with lzhmake, the project's own archive
# maker: members in every method the filter reads and all three header
# levels, directory paths, a two-byte Shift_JIS name and an empty file.
# The contents and times are fixed here, so the archive comes out the same
# every time.
#
# Usage: examples/make-sample.sh [BUILD_DIR]    (default: build)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
lzhmake="$build/bin/lzhmake"
if [ ! -x "$lzhmake" ]; then
    echo "make-sample.sh: no $lzhmake; run: make build BUILD=$build" >&2
    exit 1
fi
lzhmake=$(cd "$(dirname "$lzhmake")" && pwd)/lzhmake

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

cat > README.txt <<'TEXT'
This is the sample archive of zuzad_ero, an LZH archive filter.

Every member here was written by the project's own archive writer and
encoders, and every byte that lzhview shows of it comes through the
filter library: the listing from its rows, the files from its
extraction.  The members use every method the filter reads and all
three header levels:

  README.txt         -lh5-, header level 2, UNIX
  docs/guide.txt     -lh4-, header level 1, a directory in an extended header
  docs/table.txt     -lh3-, header level 1
  (a Shift_JIS name) -lh0-, header level 0, the name in code page 932
  empty.txt          -lh0-, header level 1, no bytes at all
  src/hello.c        -lh1-, header level 2, UNIX
  src/hello.h        -lh2-, header level 1
  notes/old.txt      -lz4-, header level 0, the path in the name field
  notes/lzs.txt      -lzs-, header level 0
  notes/lz5.txt      -lz5-, header level 0
TEXT

mkdir docs notes src
cat > docs/guide.txt <<'TEXT'
A short guide to lzhview

  lzhview list ARCHIVE              the members, one row each
  lzhview list --tsv ARCHIVE        the same for scripts
  lzhview list --json ARCHIVE       the same as a JSON array
  lzhview cat ARCHIVE ROW|NAME      one member to standard output
  lzhview extract ARCHIVE -C DIR    every member under DIR

Names are decoded from Shift_JIS into UTF-8 where they are valid
Shift_JIS; --raw-names shows the bytes as they are.  Paths that are
absolute, carry a drive letter or climb out with '..' are refused, and
nothing is written through a symbolic link that is already there.
TEXT

# A table of numbers: compresses well, as tables do.
i=1
while [ $i -le 64 ]; do
    printf '%4d %6d %8d %10d\n' $i $((i * i)) $((i * i * i)) $((i * i * i * i))
    i=$((i + 1))
done > docs/table.txt

# Shift_JIS text under a Shift_JIS name: "ソフト.txt" (0x83 0x5C, 0x83 0x74,
# 0x83 0x67); the first character's trail byte is 0x5C, a backslash when
# read alone, which must not split the name.
sjis_name=$(printf '\203\134\203\164\203\147.txt')
printf '\203\134\203\164\203\147\203\105\203\106\203\101\n' > "$sjis_name"
: > empty.txt
printf 'A member stored the LArc way, under a DOS path.\n' > notes/old.txt

cat > src/hello.h <<'TEXT'
/* hello.h: the one declaration of the sample program. */
#ifndef HELLO_H
#define HELLO_H
void hello(const char* who);
#endif
TEXT
cat > src/hello.c <<'TEXT'
/* hello.c: a sample program, packed with the adaptive coder of -lh1-. */
#include <stdio.h>
#include "hello.h"

void hello(const char* who)
{
    printf("hello, %s\n", who);
}

int main(void)
{
    hello("world");
    hello("LZH");
    return 0;
}
TEXT
# The LArc methods keep a small window: text that repeats within it.
for word in one two three four five six seven eight nine ten; do
    printf 'LArc -lzs- keeps a 2 KiB window: %s\n' "$word"
done > notes/lzs.txt
for word in one two three four five six seven eight nine ten; do
    printf 'LArc -lz5- keeps a 4 KiB window: %s\n' "$word"
done > notes/lz5.txt

# Each member in its method however little it packs, and no mode or
# owner (they would be the maker's).
"$lzhmake" "$here/sample.lzh" -f --keep-method --no-mode-owner \
    -t "2025-03-14 15:09:26" -l 2 -s U -m lh5 README.txt \
    -t "2025-03-14 15:10:00" -l 1 -s M -m lh4 docs/guide.txt \
    -m lh3 docs/table.txt \
    -t "2024-12-31 23:59:58" -l 0 -m lh0 "$sjis_name" \
    -t "2025-01-01 00:00:00" -l 1 -m lh0 empty.txt \
    -t "2025-02-03 04:05:06" -l 2 -s U -m lh1 src/hello.c \
    -l 1 -s M -m lh2 src/hello.h \
    -t "1999-12-31 12:00:00" -l 0 -m lz4 notes/old.txt \
    -m lzs notes/lzs.txt \
    -m lz5 notes/lz5.txt
echo "wrote $here/sample.lzh"
