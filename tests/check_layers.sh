#!/bin/sh
# Checks the library's layers from its #include lines: what each folder may
# include (the table below, which each folder's README states too), that
# nothing outside vu_dov/ includes extract/, and that no files include
# each other in a loop, nor folders.
#   check_layers.sh SOURCE_DIR
set -u
root=${1:?usage: check_layers.sh SOURCE_DIR}
cd "$root" || exit 2

# The folders of the library and the folders each one may include besides
# itself (and include/, the host's header), lowest first.
allowed() {
    case $1 in
    vu_dov/host_link) echo "" ;;
    vir_uru) echo "vu_dov/host_link" ;;
    vu_dov/decoders) echo "vu_dov/host_link" ;;
    vu_dov/catalogue) echo "vu_dov/host_link vir_uru" ;;
    vu_dov/extract) echo "vu_dov/host_link vu_dov/decoders vu_dov/catalogue" ;;
    vu_dov/interface) echo "vu_dov/host_link vir_uru vu_dov/decoders vu_dov/catalogue vu_dov/extract" ;;
    *) echo outside ;;
    esac
}

faults=0
edges=$(mktemp)
folder_edges=$(mktemp)
trap 'rm -f "$edges" "$folder_edges" "$edges.loops"' EXIT

fault() {
    echo "$1" >&2
    faults=$((faults + 1))
}

for file in $(find vu_dov vir_uru host tools tests bench fuzz -name '*.h' -o -name '*.cpp' -o -name '*.c' | sort); do
    dir=$(dirname "$file")
    may=$(allowed "$dir")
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
        to=$(dirname "$target")
        echo "$file $target" >>"$edges"
        if [ "$may" = outside ]; then
            case $target in vu_dov/extract/*) fault "$file includes $target: nothing outside vu_dov/ includes extract/" ;; esac
            continue
        fi
        [ "$to" = "$dir" ] && continue
        echo "$dir $to" >>"$folder_edges"
        case " $may " in
        *" $to "*) ;;
        *) fault "$file includes $target: $dir/ may include only ${may:-itself}" ;;
        esac
    done
done

# tsort reports a loop among the edges on standard error.
sort -u -o "$folder_edges" "$folder_edges"
for graph in "$edges" "$folder_edges"; do
    if ! tsort "$graph" >/dev/null 2>"$edges.loops" || [ -s "$edges.loops" ]; then
        fault "files or folders include each other in a loop:"
        sort -u "$edges.loops" | head -20 >&2
    fi
done

if [ "$faults" -ne 0 ]; then
    echo "check_layers: $faults fault(s)" >&2
    exit 1
fi
echo "check_layers: $(wc -l <"$edges") includes of the library checked"
