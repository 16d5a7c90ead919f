#!/bin/sh
# Installs what the build needs on Debian, when it is missing.  As root it
# runs apt-get; otherwise it prints the one command to run.
set -eu

packages="g++-multilib cmake make libgtest-dev"
# The benchmark, part of every build, sets its timings beside libdeflate's
# on zlib's deflate streams: both as 32-bit libraries.
packages="$packages libdeflate-dev:i386 zlib1g-dev:i386"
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

if [ "$(id -u)" = 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    case "$missing" in
    *:i386*) dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386 ;;
    esac
    apt-get update -q
    apt-get install -y -q $missing
else
    echo "Missing packages:$missing" >&2
    echo "Run: sudo apt-get install -y$missing" >&2
    exit 1
fi
