#!/bin/sh
# Installs what the build needs on Debian, when it is missing.  As root it
# runs apt-get; otherwise it prints the whole sequence of commands to run
# (with the i386 architecture added first when a 32-bit package is
# missing and the architecture is not known to dpkg yet) and fails.
#
# What is asked for follows what the command needs (the Makefile sets the
# variables): WITH_BENCH=1 the benchmark's 32-bit libdeflate and zlib,
# WITH_VALGRIND=1 what `make test` needs, WITH_FUZZ=1 the fuzz targets'
# compiler.
set -eu

packages="g++-multilib cmake make libgtest-dev"
# The benchmark sets its timings beside libdeflate's on zlib's deflate
# streams: both as 32-bit libraries.  Without them the build leaves the
# benchmark out.
[ "${WITH_BENCH:-0}" = 1 ] && packages="$packages libdeflate-dev:i386 zlib1g-dev:i386"
# valgrind on i386 programs needs the 32-bit C library's debug symbols.
[ "${WITH_VALGRIND:-0}" = 1 ] && packages="$packages valgrind libc6-dbg:i386"
# The tests (make test sets WITH_VALGRIND) render the man pages with man and
# load the bash completion in bash.
[ "${WITH_VALGRIND:-0}" = 1 ] && packages="$packages man-db bash"
[ "${WITH_FUZZ:-0}" = 1 ] && packages="$packages clang-14 libclang-rt-14-dev"

missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

# Whether a missing package is a 32-bit one whose architecture dpkg does
# not know yet: then apt-get cannot find it before the architecture is
# added and the package lists are read again.
needs_i386=0
case "$missing" in
*:i386*) dpkg --print-foreign-architectures | grep -qx i386 || needs_i386=1 ;;
esac

if [ "$(id -u)" = 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    [ "$needs_i386" = 1 ] && dpkg --add-architecture i386
    apt-get update -q
    apt-get install -y -q $missing
else
    steps="sudo apt-get update && sudo apt-get install -y$missing"
    [ "$needs_i386" = 1 ] && steps="sudo dpkg --add-architecture i386 && $steps"
    echo "Missing packages:$missing" >&2
    echo "Run: $steps" >&2
    echo "then run make again." >&2
    exit 1
fi
