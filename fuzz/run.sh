#!/usr/bin/env bash
# Runs one libFuzzer target of build-fuzz: fuzz/run.sh TARGET [SECONDS] [WORKERS]
# New inputs go to build-fuzz/fuzz/corpus/TARGET, crashes to
# build-fuzz/fuzz/artifacts/TARGET/; copy a crash into
# tests/data/fuzz-regressions/TARGET/ to keep it as a test.
set -euo pipefail
cd "$(dirname "$0")/.."
target=$1
seconds=${2:-60}
workers=${3:-1}
build=${FUZZ_BUILD:-build-fuzz}
corpus=$build/fuzz/corpus/$target
artifacts=$build/fuzz/artifacts/$target/
mkdir -p "$corpus" "$artifacts"

options=(-max_total_time="$seconds" -artifact_prefix="$artifacts" -print_final_stats=1)
case $target in
    ti92reader | packedbits | inspect) options+=(-max_len=8400 -dict=fuzz/ti92.dict) ;;
    bitmap) options+=(-max_len=4096) ;;
    ti8xfile) options+=(-max_len=48000 -dict=fuzz/ti8x.dict) ;;
    evofile) options+=(-max_len=40000 -dict=fuzz/evo.dict) ;;
    ti85file) options+=(-max_len=12000) ;;
    im8cimage) options+=(-max_len=4096) ;;
esac
if [ "$workers" -gt 1 ]; then
    options+=(-fork="$workers")
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/fuzz/lsan-qt.supp}
exec "$build/fuzz_$target" "${options[@]}" "$corpus" "$build/fuzz/seeds/$target"
