#!/bin/sh
# Runs every fuzz target (fuzz/targets.def) for SECONDS seconds, all at
# once, so that a run takes SECONDS whatever the machine, each in
# libFuzzer's fork mode so that a finding does not end the run, with the
# cores shared out among them as workers (one each at least).  A run starts
# from the kept corpus (fuzz/corpus/TARGET.tar.gz, unpacked into
# BUILD/kept/TARGET/, with the inputs of a folder fuzz/corpus/TARGET/ if
# there is one), the seeds of make_seeds (the project's own archives and
# packed members, and those of the archives in ../shared/corpus when it is
# there) and the regression inputs, and grows a work corpus of its own in
# BUILD/corpus/TARGET/.  What it finds is kept in
# BUILD/findings/TARGET/.  With KEEP=1 the findings are copied into
# tests/fuzz_regressions/TARGET/, and the kept corpus is replaced by a
# minimized merge (-merge=1) of itself, the work corpus and the project's
# own seeds, packed again into fuzz/corpus/TARGET.tar.gz (a folder
# fuzz/corpus/TARGET/ then goes); the corpus's seeds take part only through
# what the run grew from them.
# Prints executions and coverage per target; exits 1 on any finding.
#   run.sh BUILD SECONDS [KEEP]
set -eu

mkdir -p "$1"
build=$(cd "$1" && pwd)
seconds=$2
keep=${3:-0}
root=$(cd "$(dirname "$0")/.." && pwd)
corpus_dir="$root/../shared/corpus"
targets=$(sed -n 's/^FUZZ_[A-Z]*_TARGET(\([a-z0-9_]*\).*/\1/p' "$root/fuzz/targets.def")
archive_targets=$(sed -n 's/^FUZZ_ARCHIVE_TARGET(\([a-z0-9_]*\).*/\1/p' "$root/fuzz/targets.def")
count=$(echo $targets | wc -w)
cores=$(nproc 2>/dev/null || echo 2)
workers=$((cores / count))
[ "$workers" -ge 1 ] || workers=1

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:symbolize=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
command -v llvm-symbolizer-14 >/dev/null && export ASAN_SYMBOLIZER_PATH="$(command -v llvm-symbolizer-14)"

# The work corpus starts empty, so that nothing of an earlier run's seeds
# reaches the kept corpus.
rm -rf "$build/seeds" "$build/corpus-seeds" "$build/findings" "$build/logs" "$build/corpus" "$build/kept"
mkdir -p "$build/seeds" "$build/corpus-seeds" "$build/findings" "$build/logs" "$build/kept"
"$build/bin/make_seeds" "$build/seeds" "$build/corpus-seeds" >/dev/null

# The kept corpus of target $1, unpacked into $build/kept/$1/, with the
# inputs of a folder of loose ones.
unpack_kept() {
    mkdir -p "$build/kept/$1"
    [ -f "$root/fuzz/corpus/$1.tar.gz" ] && tar -xzf "$root/fuzz/corpus/$1.tar.gz" -C "$build/kept"
    [ -d "$root/fuzz/corpus/$1" ] && cp "$root/fuzz/corpus/$1"/* "$build/kept/$1/" 2>/dev/null
    return 0
}

# The folder $2/$1 packed into $3, the same bytes for the same files.
pack_folder() {
    tar --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner --mode=u+rwX,go+rX,go-w \
        -C "$2" -cf - "$1" | gzip -9n >"$3.new" && mv "$3.new" "$3"
}

# An archive input holds many members; a member input one.
max_len_of() {
    for a in $archive_targets; do
        [ "$1" = "$a" ] && echo 16384 && return
    done
    echo 8192
}

run_one() {
    t=$1
    mkdir -p "$build/corpus/$t" "$build/seeds/$t" "$build/corpus-seeds/$t" "$build/findings/$t"
    unpack_kept "$t"
    max_len=$(max_len_of "$t")
    regressions="$root/tests/fuzz_regressions/$t"
    [ -d "$regressions" ] || regressions=
    # The work folder of fork mode goes to the build folder, not to the
    # current one.
    cd "$build/findings/$t"
    "$build/bin/fuzz_$t" -fork="$workers" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
        -dict="$root/fuzz/lzh.dict" -artifact_prefix="$build/findings/$t/" -print_final_stats=1 \
        "$build/corpus/$t" "$build/kept/$t" "$build/seeds/$t" "$build/corpus-seeds/$t" $regressions \
        >"$build/logs/$t.log" 2>&1 || true
    [ "$keep" = 1 ] || return 0
    # The smallest set of inputs that keeps the coverage of all three.
    rm -rf "$build/merged/$t"
    mkdir -p "$build/merged/$t"
    "$build/bin/fuzz_$t" -merge=1 -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
        "$build/merged/$t" "$build/kept/$t" "$build/corpus/$t" "$build/seeds/$t" \
        >"$build/logs/$t.merge.log" 2>&1 || return 0
    # Inputs grown from the other archivers' archives may hold pieces of
    # them, which are not the project's to keep.
    [ -d "$corpus_dir" ] && "$build/bin/drop_copies" "$corpus_dir" "$build/merged/$t" \
        >>"$build/logs/$t.merge.log" 2>&1
    pack_folder "$t" "$build/merged" "$root/fuzz/corpus/$t.tar.gz" && rm -rf "$root/fuzz/corpus/$t"
    return 0
}

pids=""
for t in $targets; do
    run_one "$t" &
    pids="$pids $!"
done
wait $pids

found=0
printf '%-8s %12s %8s %8s %s\n' target execs cov ft findings
for t in $targets; do
    log="$build/logs/$t.log"
    stats=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
    execs=$(echo "$stats" | sed -n 's/^#\([0-9]*\).*/\1/p')
    cov=$(echo "$stats" | sed -n 's/.* cov: \([0-9]*\).*/\1/p')
    ft=$(echo "$stats" | sed -n 's/.* ft: \([0-9]*\).*/\1/p')
    n=0
    for f in "$build/findings/$t"/crash-* "$build/findings/$t"/timeout-* "$build/findings/$t"/oom-* \
             "$build/findings/$t"/leak-*; do
        [ -f "$f" ] || continue
        n=$((n + 1))
        [ "$keep" = 1 ] && mkdir -p "$root/tests/fuzz_regressions/$t" && cp "$f" "$root/tests/fuzz_regressions/$t/"
    done
    [ "$n" -gt 0 ] && found=1
    printf '%-8s %12s %8s %8s %s\n' "$t" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$n"
done
if [ "$found" = 1 ]; then
    echo "findings in $build/findings (logs in $build/logs)" >&2
    exit 1
fi
