#!/bin/sh
# Reproduces the Performance figures of the README. Usage: bench/run.sh
# Needs: freedoom, valgrind, strace, /usr/bin/time (tools/setup.sh installs
# them). Writes its scratch files under ${TMPDIR:-/tmp}.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKOLVARD_BENCH=ON -DKOLVARD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
kolvard="$build/kolvard"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kolvard-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
cp "$root/data/HEXEN.CS" .
freedoom=/usr/share/games/doom/freedoom1.wad

seconds() { # command...: wall seconds of one run
  start=$(date +%s.%N); "$@" >/dev/null 2>&1; end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN {printf "%.6f\n", b - a}' 
}
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

compare_with_copy() { # source: alternate kolvard and cp && cp, 7 times each
  : > runs.k; : > runs.c
  for i in 1 2 3 4 5 6 7; do
    seconds "$kolvard" "$1" out.wad >> runs.k
    seconds sh -c "cp '$1' a.wad && cp a.wad b.wad" >> runs.c
  done
  k=$(median < runs.k); c=$(median < runs.c)
  awk -v k="$k" -v c="$c" 'BEGIN {printf "  kolvard %.4f s, cp && cp %.4f s, ratio %.2f (medians of 7)\n", k, c, k / c}' 
}

echo "freedoom1.wad with the default table:"
cp "$freedoom" freedoom1.wad
compare_with_copy freedoom1.wad

echo "system calls of the freedoom1.wad run (strace -f -c):"
strace -f -c -o strace.txt "$kolvard" freedoom1.wad out.wad >/dev/null
awk '$NF ~ /^(read|write|lseek|copy_file_range|openat|close)$/ {printf "  %-16s %s\n", $NF, $4}' strace.txt
strace -f -e trace=write -o writes.txt "$kolvard" freedoom1.wad out.wad >/dev/null
printf '  writes to standard output (console): %s\n' "$(grep -c 'write(1,' writes.txt)"

echo "synthetic map, 32,767 linedefs, 1,000 landings, 1,000 teleport lines, 1,000 manual doors:"
"$build/bench/make_bench_wads" landing landing.wad
compare_with_copy landing.wad
valgrind --tool=callgrind --callgrind-out-file=cg.out --toggle-collect='kolvard::findSectorAt*' \
  "$kolvard" landing.wad out.wad >/dev/null 2>cg.log
ir=$(callgrind_annotate cg.out 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}')
awk -v ir="$ir" 'BEGIN {printf "  landing search: %s instructions for 1,000 x 32,767 linedef tests, %.1f per test\n", ir, ir / (1000 * 32767)}' 

echo "peak resident memory (/usr/bin/time -v):"
for mb in 1 500; do
  "$build/bench/make_bench_wads" big "$mb" big.wad
  /usr/bin/time -v "$kolvard" big.wad out.wad 2>time.txt >/dev/null
  printf '  %4s MB input (%s bytes): %s KB\n' "$mb" "$(stat -c %s big.wad)" \
    "$(awk -F': ' '/Maximum resident/ {print $2}' time.txt)"
  rm -f big.wad out.wad
done

echo "inner loops (Google Benchmark):"
"$build/bench/file_layer_bench" --benchmark_min_time=0.5 2>/dev/null | sed -n '/^BM_/p' | sed 's/^/  /'
