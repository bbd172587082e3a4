#!/bin/sh
# Builds the fuzz targets with clang (AddressSanitizer, UndefinedBehavior-
# Sanitizer, libFuzzer) and runs each for a bounded time on a copy of the
# corpus. Usage: tests/fuzz/run.sh [seconds per target, default 60]
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-60}
build="$root/build-fuzz"
CXX=clang++ cmake -S "$root" -B "$build" -DKOLVARD_FUZZ=ON -DKOLVARD_SANITIZE=ON -DKOLVARD_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
cmake --build "$build" -j"$(nproc)" --target source_wad_fuzz table_file_fuzz finish_fuzz report_fuzz locate_fuzz >/dev/null
status=0
for target in source_wad table_file finish report locate; do
  corpus=$(mktemp -d "${TMPDIR:-/tmp}/kolvard-corpus-XXXXXX")
  log="$corpus.log"
  case $target in source_wad | report) seeds=source;; table_file) seeds=table;; finish) seeds=finish;; locate) seeds=locate;; esac
  # The fuzzer writes into its corpus; it gets a copy of the seeds.
  cp "$root/tests/fuzz/corpus/$seeds"/* "$corpus"/
  echo "== $target: $seconds s"
  # A fixed seed: CI walks the same mutations as a local run of the same length.
  if "$build/tests/fuzz/${target}_fuzz" -seed=1 -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 \
      -max_len=65536 -print_final_stats=1 "$corpus" >"$log" 2>&1; then
    grep -E "DONE|stat::number_of_executed_units|stat::peak_rss" "$log"
  else
    echo "FAILED: the fuzz target found a fault:"
    tail -60 "$log"
    status=1
  fi
  rm -rf "$corpus" "$log"
done
exit $status
