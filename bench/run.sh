#!/bin/sh
# Reproduces the Performance figures of the README, each beside its target.
# Usage: bench/run.sh [quick]   (quick: no 1,000 MB source, no 1,000,000-line maps)
# Needs: freedoom, valgrind, strace, /usr/bin/time (tools/setup.sh installs
# them). Writes its scratch files under ${TMPDIR:-/tmp} (about 1.1 GB at
# most) and removes them.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
quick=${1:-}
build="$root/build-bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKOLVARD_BENCH=ON -DKOLVARD_TESTS=OFF >/dev/null
cmake --build "$build" -j6 >/dev/null
kolvard="$build/kolvard"
make_wads="$build/bench/make_bench_wads"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kolvard-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
cp "$root/data/HEXEN.CS" .
freedoom=/usr/share/games/doom/freedoom1.wad
cp "$freedoom" freedoom1.wad

seconds() { # command...: wall seconds of one run
  start=$(date +%s.%N); "$@" >/dev/null 2>&1; end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN {printf "%.6f\n", b - a}'
}
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
peak_kb() { # command...: peak resident memory in KB
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1
}
verdict() { # value target: "met" when value <= target
  awk -v v="$1" -v t="$2" 'BEGIN {print (v <= t) ? "met" : "NOT met"}'
}

# Instructions of the whole process (callgrind) and of each phase: the
# inclusive cost of the phase's function, the landing search taken out of
# THINGS. Prints "total phase=count ...".
phases() { # source
  valgrind --tool=callgrind --callgrind-out-file=cg.out "$kolvard" "$1" out.wad >/dev/null 2>cg.log
  callgrind_annotate --inclusive=yes --threshold=100 cg.out 2>/dev/null | awk '
    function count(s) { gsub(",", "", s); return s + 0 }
    /PROGRAM TOTALS/ { total = count($1) }
    /kolvard::makeWorkingCopy\(/ { v["copy"] += count($1) }
    /kolvard::openInputWad\(/ { v["open"] += count($1) }
    /kolvard::loadConversionTables\(/ { v["tables"] += count($1) }
    /kolvard::convertThings\(/ { v["things"] += count($1) }
    /kolvard::resolveTeleportLandings\(/ { v["landings"] += count($1) }
    /kolvard::convertLinedefs\(/ { v["linedefs"] += count($1) }
    /kolvard::convertSidedefs\(/ { v["sidedefs"] += count($1) }
    /kolvard::convertSectors\(/ { v["sectors"] += count($1) }
    /kolvard::copyLump\(/ { v["lumps"] += count($1) }
    /kolvard::finishOutputWad\(/ { v["finish"] += count($1) }
    END {
      v["things"] -= v["landings"]
      printf "%d", total
      n = split("copy open tables things landings linedefs sidedefs sectors lumps finish", k, " ")
      for (i = 1; i <= n; i++) printf " %s=%d", k[i], v[k[i]]
      printf "\n"
    }'
}
show_phases() { # "total phase=count ..." as a list in millions
  echo "$1" | awk '{printf "  whole process %.1f M instructions\n", $1 / 1e6
                   for (i = 2; i <= NF; i++) { split($i, p, "="); printf "    %-9s %8.2f M\n", p[1], p[2] / 1e6 } }'
}

echo "== freedoom1.wad (27 MB, 36 maps) with the default table"
: > runs.k; : > runs.c
for i in $(seq 15); do
  seconds "$kolvard" freedoom1.wad out.wad >> runs.k
  seconds sh -c "cp freedoom1.wad a.wad && cp a.wad b.wad" >> runs.c
done
k=$(median < runs.k); c=$(median < runs.c); ratio=$(awk -v k="$k" -v c="$c" 'BEGIN {printf "%.3f", k / c}')
printf '  wall time: kolvard %.4f s, cp src a && cp a b %.4f s, ratio %s (medians of 15, alternating); target at most 1.10: %s\n' \
  "$k" "$c" "$ratio" "$(verdict "$ratio" 1.10)"
counts=$(phases freedoom1.wad)
total=$(echo "$counts" | cut -d' ' -f1)
printf '  instructions (callgrind, whole process): %.1f M; target at most 40 M: %s\n' "$(awk -v t="$total" 'BEGIN {print t / 1e6}')" \
  "$(verdict "$total" 40000000)"
show_phases "$counts"
echo "  system calls by kind (strace -f -c):"
strace -f -c -o strace.txt "$kolvard" freedoom1.wad out.wad >/dev/null
awk 'NR > 2 && $1 !~ /^-/ && $NF != "total" {printf "    %-16s %s\n", $NF, $4}' strace.txt | sort -k2 -rn | head -8
strace -f -e trace=write -o writes.txt "$kolvard" freedoom1.wad out.wad >/dev/null
printf '    of the writes, to standard output (the console): %s\n' "$(grep -c 'write(1,' writes.txt)"
kb=$(peak_kb "$kolvard" freedoom1.wad out.wad)
printf '  peak resident memory: %s KB; target under 8 MB: %s\n' "$kb" "$(verdict "$kb" 8191)"

echo "== teleport landing search (make_bench_wads landings): whole runs, wall time"
for size in 100000 1000000; do
  [ -n "$quick" ] && [ "$size" = 1000000 ] && continue
  target=$([ "$size" = 100000 ] && echo 1 || echo 15)
  for shape in grid random tall star even fan; do
    "$make_wads" landings "$size" "$size" "$shape" map.wad
    /usr/bin/time -f "%e %M" -o run.txt "$kolvard" map.wad out.wad >/dev/null
    read -r t kb < run.txt
    # even and fan are the shapes built against the search: reported.
    case $shape in even | fan) goal="reported" ;; *) goal="target under $target s: $(verdict "$t" "$target")" ;; esac
    printf '  %7s lines x %7s landings, %-6s %7.2f s, peak %6s KB; %s\n' "$size" "$size" "$shape" "$t" "$kb" "$goal"
  done
done
echo "  growth of the worst shape known (fan), lines x landings:"
for size in 10000 30000 100000 300000; do
  "$make_wads" landings "$size" "$size" fan map.wad
  printf '    %7s: %.2f s\n' "$size" "$(seconds "$kolvard" map.wad out.wad)"
done
rm -f map.wad out.wad

echo "== teleport translation (make_bench_wads teleports): N teleport lines over N tagged sectors, N landings"
for size in 8100 16200 32400; do
  "$make_wads" teleports "$size" map.wad
  /usr/bin/time -f "%e %M" -o run.txt "$kolvard" map.wad out.wad >/dev/null
  read -r t kb < run.txt
  printf '  %6s: %5.2f s, peak %6s KB; target under 0.5 s: %s\n' "$size" "$t" "$kb" "$(verdict "$t" 0.5)"
done
rm -f map.wad out.wad

echo "== crafted against the companions (make_bench_wads crafted): output, peak memory and wall time of"
echo "   kolvard-report (text, --json, --html) and kolvard-finish, beside the linear target: at most 8 bytes of"
echo "   output and of memory per byte of the conversion (kolvard's target: every map entry's lumps, shared or"
echo "   not) plus 1 MB and 32 MB, within 2 s"
report="$build/kolvard-report"
finish="$build/kolvard-finish"
for shape_size in "markers 2000" "stairs 1000" "secret 160000" "shared 65535" "lines 300000"; do
  shape=${shape_size% *}; n=${shape_size#* }
  "$make_wads" crafted "$shape" "$n" crafted.wad
  "$kolvard" crafted.wad conv.wad >/dev/null
  conv=$(stat -c %s conv.wad)
  printf '  %s %s (source %s bytes, conversion %s bytes):\n' "$shape" "$n" "$(stat -c %s crafted.wad)" "$conv"
  for form in text json html finish; do
    rm -f page.html fin.wad
    case $form in
      text) set -- "$report" crafted.wad ;;
      json) set -- "$report" --json crafted.wad ;;
      html) set -- "$report" --html page.html crafted.wad ;;
      finish) set -- "$finish" crafted.wad conv.wad fin.wad ;;
    esac
    /usr/bin/time -f "%e %M" -o run.txt "$@" > out.txt || true
    read -r t kb < run.txt
    size=$(stat -c %s out.txt)
    [ "$form" = html ] && size=$(stat -c %s page.html)
    out_target=$((8 * conv + 1048576)); kb_target=$((8 * conv / 1024 + 32768))
    met=$(awk -v s="$size" -v st="$out_target" -v k="$kb" -v kt="$kb_target" -v t="$t" \
      'BEGIN {print (s <= st && k <= kt && t <= 2) ? "met" : "NOT met"}')
    printf '    %-6s %11s bytes (target %11s), peak %7s KB (target %7s), %5.2f s; %s\n' \
      "$form" "$size" "$out_target" "$kb" "$kb_target" "$t" "$met"
  done
done
rm -f crafted.wad conv.wad fin.wad page.html out.txt

echo "== memory: a 100 MB HEXEN.CS (make_bench_wads table)"
mkdir -p table && cp freedoom1.wad table/ && cd table
"$make_wads" table 100 HEXEN.CS
size=$(stat -c %s HEXEN.CS)
kb=$(peak_kb "$kolvard" freedoom1.wad out.wad)
times=$(awk -v k="$kb" -v s="$size" 'BEGIN {printf "%.2f", k * 1024 / s}')
printf '  %s bytes of distinct texture lines: peak %s KB, %s times its size; target at most 1.5: %s\n' \
  "$size" "$kb" "$times" "$(verdict "$times" 1.5)"
cd .. && rm -rf table

echo "== cost of each phase as the input grows (callgrind instructions per record or KB; wall time; peak memory)"
echo "  sources: freedoom1.wad's lumps over and over, in its order (make_bench_wads repeat):"
df -h "$scratch" | tail -1 | awk '{print "  (scratch space free: " $4 ")"}'
for mb in 1 10 100 1000; do
  [ -n "$quick" ] && [ "$mb" = 1000 ] && continue
  "$make_wads" repeat freedoom1.wad "$mb" source.wad
  stats=$("$make_wads" stats source.wad)
  counts=$(phases source.wad)
  t=$(seconds "$kolvard" source.wad out.wad)
  kb=$(peak_kb "$kolvard" source.wad out.wad)
  echo "$counts $(echo "$stats" | sed 's/\([a-z]*\)=/n\1=/g')" | awk -v mb="$mb" -v t="$t" -v kb="$kb" '{
    for (i = 2; i <= NF; i++) { split($i, p, "="); v[p[1]] = p[2] }
    printf "    %5s MB: %8.1f M instructions, %.2f M per MB, %.3f s, peak %s KB%s\n", mb, $1 / 1e6, $1 / 1e6 / mb, t, kb,
      (mb == 1000 ? (kb <= 8191 ? "; target under 8 MB: met" : "; target under 8 MB: NOT met") : "")
    printf "           per thing %.0f, per line %.0f (landing search %.0f), per sidedef %.0f, per sector %.0f, per KB copied %.0f\n",
      v["things"] / v["nthings"], v["linedefs"] / v["nlines"], v["landings"] / v["nlines"], v["sidedefs"] / v["nsidedefs"],
      v["sectors"] / v["nsectors"], v["lumps"] / (v["ncopied"] / 1024) }'
  rm -f source.wad out.wad
done
echo "  maps: one map of a lattice's lines, a landing per 10 lines (make_bench_wads landings N N/10 grid):"
for lines in 1000 10000 100000 1000000; do
  [ -n "$quick" ] && [ "$lines" = 1000000 ] && continue
  "$make_wads" landings "$lines" $((lines / 10)) grid map.wad
  counts=$(phases map.wad)
  echo "$counts" | awk -v n="$lines" '{
    printf "    %7s lines: per line", n
    for (i = 2; i <= NF; i++) { split($i, p, "="); if (p[1] ~ /things|landings|linedefs/) printf " %s %.0f", p[1], p[2] / n }
    printf " (sidedefs and sectors stay 1,024 and 256)\n" }'
  rm -f map.wad out.wad
done

echo "== inner loops (Google Benchmark)"
"$build/bench/file_layer_bench" --benchmark_min_time=0.5 2>/dev/null | sed -n '/^BM_/p' | sed 's/^/  /'
