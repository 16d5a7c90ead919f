#!/bin/sh
# Checks the library's layers from its #include lines: what each folder may
# include, that nothing outside vu_dov/ includes extract/, and that no
# files include each other in a loop.
#   check_layers.sh SOURCE_DIR
set -u
root=${1:?usage: check_layers.sh SOURCE_DIR}
cd "$root" || exit 2

tier0='vu_dov/interface/(host_stream|host_link|output_routines|exports)\.(h|cpp)'
faults=0
edges=$(mktemp)
trap 'rm -f "$edges"' EXIT

# The layer a library file lies in, lowest first: host link 0, decoders and
# catalogue 1, extract 2, the record's tier 3.
layer() {
    case $1 in
    vu_dov/decoders/* | vu_dov/catalogue/*) echo 1 ;;
    vu_dov/extract/*) echo 2 ;;
    vu_dov/interface/*)
        if echo "$1" | grep -Eq "^$tier0\$"; then echo 0; else echo 3; fi ;;
    vir_uru/*) echo 0 ;;
    *) echo outside ;;
    esac
}

fault() {
    echo "$1" >&2
    faults=$((faults + 1))
}

for file in $(find vu_dov vir_uru host tools tests bench fuzz -name '*.h' -o -name '*.cpp' -o -name '*.c' | sort); do
    from=$(layer "$file")
    dir=$(dirname "$file")
    for inc in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file"); do
        # The included file, from the including file's folder or from the
        # source root (the include path of the tests and tools).
        if [ -f "$dir/$inc" ]; then
            target=$(realpath --relative-to=. "$dir/$inc")
        elif [ -f "$inc" ]; then
            target=$inc
        else
            continue
        fi
        case $target in vu_dov/* | vir_uru/*) ;; *) continue ;; esac
        to=$(layer "$target")
        echo "$file $target" >>"$edges"
        if [ "$from" = outside ]; then
            case $target in vu_dov/extract/*) fault "$file includes $target: nothing outside vu_dov/ includes extract/" ;; esac
            continue
        fi
        if [ "$to" -gt "$from" ]; then
            fault "$file (layer $from) includes $target (layer $to)"
            continue
        fi
        # Within layer 1, decoders/ and catalogue/ do not include each other.
        case "$file $target" in
        "vu_dov/decoders/"*" vu_dov/catalogue/"* | "vu_dov/catalogue/"*" vu_dov/decoders/"*)
            fault "$file includes $target: decoders/ and catalogue/ are apart" ;;
        esac
    done
done

# tsort reports a loop among the edges on standard error.
if ! tsort "$edges" >/dev/null 2>"$edges.loops" || [ -s "$edges.loops" ]; then
    fault "files include each other in a loop:"
    cat "$edges.loops" >&2
fi
rm -f "$edges.loops"

if [ "$faults" -ne 0 ]; then
    echo "check_layers: $faults fault(s)" >&2
    exit 1
fi
echo "check_layers: $(wc -l <"$edges") includes of the library checked"
