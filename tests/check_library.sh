#!/bin/sh
# Checks the built filter library: an ELF32 i386 shared object whose
# SONAME is libzuzad_ero.so, that needs only libc and exports exactly the
# names of the host interface.
set -eu
lib=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

header=$(readelf -h "$lib")
echo "$header" | grep -q 'Class:[[:space:]]*ELF32' || fail "not ELF32"
echo "$header" | grep -q 'Machine:[[:space:]]*Intel 80386' || fail "not i386"
echo "$header" | grep -q 'Type:[[:space:]]*DYN' || fail "not a shared object"

dynamic=$(readelf -d "$lib")
echo "$dynamic" | grep -q 'Library soname: \[libzuzad_ero.so\]' || fail "SONAME is not libzuzad_ero.so"
needed=$(echo "$dynamic" | grep NEEDED | sed 's/.*\[\(.*\)\]/\1/' | sort | tr '\n' ' ')
[ "$needed" = "libc.so.6 " ] || fail "NEEDED is '$needed', expected only libc.so.6"

expected="LzhInit SODummy VwAllocProc VwDoSpecial VwFreeProc VwGetData VwGetInfo VwGetRtns \
VwGetSectionDataFunc VwLocalDown VwLocalUp VwOverlayId VwSetData VwSetSectionDataFunc VwSetSoRtn \
VwSetUser VwStreamClose VwStreamOpen VwStreamRead VwStreamReadRecord VwStreamSection VwStreamSeek \
VwStreamTell"
exported=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort | tr '\n' ' ' | sed 's/ $//')
[ "$exported" = "$expected" ] || fail "exported symbols differ:
  got:      $exported
  expected: $expected"

# The undefined symbols must all come from libc (no C++ runtime).
undefined=$(nm -D --undefined-only "$lib" | awk '{print $2}')
for sym in $undefined; do
    case "$sym" in
        __cxa_finalize*) ;;   # libc's, referenced by the startup code of every shared object
        _Z*|__cxa_*|__gxx_*|_Unwind_*) fail "C++ runtime symbol needed: $sym" ;;
    esac
done
echo "library check passed"
