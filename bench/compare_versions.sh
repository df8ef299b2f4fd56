#!/usr/bin/env bash
# Whole calls of two versions of the library side by side: the literal form (a commit of this
# repository's history, checked out into a git worktree under the bench directory, never copied
# into the tree) and the working tree. For every generated series it prints seconds per call of
# both, their ratio, the peak memory of both and whether the outputs (hex floats, states,
# standard output) and the trace logs are identical (cmp). The literal form is given a time
# limit; a series that runs past it is reported as skipped. Its results are kept in the bench
# directory and reused while they are newer than the series and the literal build (FRESH=1 runs
# it again). Then it runs the sub-iteration benchmark of the working tree.
#
#   bash bench/compare_versions.sh [--quick]
#
# --quick: only the series up to T = 5,000. Environment: BASE_REV (default: the literal form
# below), BENCH_DIR (default build-bench), LITERAL_TIME_LIMIT in seconds (default 900), JOBS
# (default 2).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
# The literal form is 1398365 ("Whole-call benchmark: literal form against the working tree side
# by side"), the last commit before the speed work: every objective is still evaluated from
# scratch as written. That commit added this benchmark and only moved the schedule's
# sub-iteration and the four inference passes into functions of their own, so that they can be
# timed; its child e922c69 is the first to compute terms once per search. Found with
# git log --oneline --graph: the speed work's commits are the line from e922c69 to 89db4e9.
literal_form=139836579891d0ee1b6f2f53d460ebb299bb829e
base_rev=${BASE_REV:-$literal_form}
if ! git rev-parse -q --verify "$base_rev^{commit}" > /dev/null; then
  echo "compare_versions.sh: $base_rev is not a commit of this clone" \
       "(a shallow clone needs git fetch --unshallow)" >&2
  exit 1
fi
dir=${BENCH_DIR:-$root/build-bench}
limit=${LITERAL_TIME_LIMIT:-900}
jobs=${JOBS:-2}
quick=0
[ "${1:-}" = "--quick" ] && quick=1
if ! [ -x /usr/bin/time ]; then
  echo "compare_versions.sh needs GNU time for peak memory: apt-get install time" >&2
  exit 1
fi
# The bit-exact comparisons use libm's baseline variants, as the fixtures do.
export GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA

echo "== building $base_rev (worktree $dir/literal-src) and the working tree"
mkdir -p "$dir/series" "$dir/out"
git worktree prune
if [ -d "$dir/literal-src" ]; then
  git -C "$dir/literal-src" checkout -q --detach "$base_rev"
else
  git worktree add -q --detach "$dir/literal-src" "$base_rev"
fi
cmake -S "$dir/literal-src" -B "$dir/literal-build" -DCMAKE_BUILD_TYPE=Release \
  -DCOPYHMM_BUILD_TESTS=OFF -DCOPYHMM_BUILD_BENCH=OFF > /dev/null
cmake --build "$dir/literal-build" -j "$jobs" --target copyhmm_run_case > /dev/null
cmake -S . -B "$dir/new-build" -DCMAKE_BUILD_TYPE=Release -DCOPYHMM_BUILD_TESTS=OFF > /dev/null
cmake --build "$dir/new-build" -j "$jobs" --target copyhmm_run_case copyhmm_make_series \
  copyhmm_working_set copyhmm_sub_iteration_bench > /dev/null
# The probe of the exported functions, built once against each library.
for v in literal new; do
  if [ $v = literal ]; then inc="$dir/literal-src/include" lib="$dir/literal-build"
  else inc="$root/include" lib="$dir/new-build"; fi
  g++ -std=c++17 -O2 -ffp-contract=off -fno-fast-math -I"$inc" -I"$root/tools" \
    bench/exported_probe.cpp -o "$dir/$v-exported-probe" -L"$lib" -lcopyhmm -Wl,-rpath,"$lib"
done
literal_run="$dir/literal-build/copyhmm_run_case"
new_run="$dir/new-build/copyhmm_run_case"
bench_bin="$dir/new-build/bench"

# name T S depth seed who features...   (who: both, or new for the new version alone)
series=(
  "t1k_s4_d100    1000   4 100  1 both"
  "t1k_s4_d20     1000   4  20  2 both"
  "t5k_s4_d100    5000   4 100  3 both"
  "t5k_s4_d20     5000   4  20  4 both"
  "t20k_s4_d100  20000   4 100  5 both"
  "t20k_s4_d20   20000   4  20  6 both"
  "t100k_s5_d100 100000  5 100  7 new"
  "t100k_s5_d20  100000  5  20  8 new"
  "id_s2          1500   2  60 11 both zeros repeats"
  "id_s3          1200   3 100 12 both weights zero-state"
  "id_s5           800   5  40 13 both diagonal zeros weights"
  "id_s6           600   6  80 14 both repeats weights zeros"
  "id_s4_irreg    1000   4 100 15 both irregular zeros"
  "id_s3_irreg     700   3  30 16 both irregular repeats weights"
)

# run BIN CASE OUT LIMIT: one whole call; leaves OUT.res, OUT.log, OUT.stdout and OUT.time
# ("seconds max-rss-KiB"); returns 124 when the time limit was reached.
run() {
  rm -f "$3.log" "$3.res"
  local status=0
  /usr/bin/time -f '%e %M' -o "$3.time" timeout "$4" "$1" "$2" "$3.log" "$3.res" > "$3.stdout" ||
    status=$?
  return $status
}

field() { awk -v n="$2" '{print $n}' "$1"; }

printf '\n%-14s %7s %2s %5s %4s | %10s %10s %9s | %9s %9s %6s | %-9s %-9s | %5s %12s\n' \
  series T S depth ws literal_s new_s ratio lit_MiB new_MiB mem/ws outputs trace_log subit \
  us/win/subit
notes=()
for row in "${series[@]}"; do
  read -r name T S depth seed who features <<< "$row"
  if [ "$quick" = 1 ] && [ "$T" -gt 5000 ]; then continue; fi
  case_file="$dir/series/$name.case"
  # shellcheck disable=SC2086
  [ -f "$case_file" ] || "$bench_bin/copyhmm_make_series" "$T" "$S" "$depth" "$seed" $features > "$case_file"
  ws_kib=$("$bench_bin/copyhmm_working_set" "$case_file")

  new="$dir/out/$name.new"
  run "$new_run" "$case_file" "$new" 100000
  new_s=$(field "$new.time" 1)
  new_kib=$(field "$new.time" 2)
  subits=$(grep -c '^Sub-iteration is' "$new.log" || true)
  per_window=$(awk -v s="$new_s" -v t="$T" -v n="$subits" 'BEGIN{printf "%.3f", s / t / n * 1e6}')
  mem_ratio=$(awk -v a="$new_kib" -v b="$ws_kib" 'BEGIN{printf "%.2f", a / b}')

  lit_s=- lit_mib=- ratio=- same_out=- same_log=-
  if [ "$who" = both ]; then
    lit="$dir/out/$name.literal"
    status=0
    if [ "${FRESH:-0}" = 1 ] || ! [ -s "$lit.time" ] || ! [ "$lit.res" -nt "$case_file" ] ||
      ! [ "$lit.res" -nt "$literal_run" ]; then
      run "$literal_run" "$case_file" "$lit" "$limit" || status=$?
    fi
    if [ "$status" = 124 ]; then
      lit_s="skipped"
      notes+=("$name: the literal form ran past the time limit of ${limit} s and was skipped")
    elif [ "$status" != 0 ]; then
      lit_s="failed"
      notes+=("$name: the literal form exited with status $status")
    else
      lit_s=$(field "$lit.time" 1)
      lit_mib=$(awk -v k="$(field "$lit.time" 2)" 'BEGIN{printf "%.1f", k / 1024}')
      ratio=$(awk -v a="$lit_s" -v b="$new_s" 'BEGIN{if (b > 0) printf "%.1fx", a / b; else print "inf"}')
      same_out=differ
      cmp -s "$lit.res" "$new.res" && cmp -s "$lit.stdout" "$new.stdout" && same_out=identical
      same_log=differ
      cmp -s "$lit.log" "$new.log" && same_log=identical
    fi
  fi
  printf '%-14s %7s %2s %5s %4.0f | %10s %10s %9s | %9s %9.1f %6s | %-9s %-9s | %5s %12s\n' \
    "$name" "$T" "$S" "$depth" "$(awk -v k="$ws_kib" 'BEGIN{print k / 1024}')" "$lit_s" "$new_s" \
    "$ratio" "$lit_mib" "$(awk -v k="$new_kib" 'BEGIN{print k / 1024}')" "$mem_ratio" \
    "$same_out" "$same_log" "$subits" "$per_window"
done
echo
echo "ws: peak RSS (MiB) of a process holding the inputs and the entry's working set, touched;"
echo "mem/ws: the new version's peak RSS over it. us/win/subit: new seconds per call over"
echo "T x sub-iterations, in microseconds."
for n in "${notes[@]+"${notes[@]}"}"; do echo "note: $n"; done

echo
echo "== exported functions of both versions on the identity series (hex floats, cmp)"
for row in "${series[@]}"; do
  read -r name T _ <<< "$row"
  case "$name" in id_*) ;; *) continue ;; esac
  for v in literal new; do
    "$dir/$v-exported-probe" "$dir/series/$name.case" > "$dir/out/$name.$v.exported" 2> /dev/null
  done
  same=differ
  cmp -s "$dir/out/$name.literal.exported" "$dir/out/$name.new.exported" && same=identical
  printf '%-14s %7s  %s (%s values)\n' "$name" "$T" "$same" \
    "$(wc -w < "$dir/out/$name.new.exported")"
done

echo
echo "== one sub-iteration against its forward, backward and posterior passes (S = 5, depth 100)"
"$bench_bin/copyhmm_sub_iteration_bench" --benchmark_format=csv 2> /dev/null |
  awk -F, '/^"BM_/ {
      gsub(/"/, "", $1); split($1, part, "/"); kind = part[1]; T = part[2]
      ms[kind, T] = $3; sizes[T] = 1 }
    END {
      printf "%8s %12s %16s %8s %14s\n", "T", "passes_ms", "sub_iteration_ms", "ratio", "us/window"
      for (T in sizes) {
        p = ms["BM_Passes", T]; s = ms["BM_SubIteration", T]
        printf "%8d %12.1f %16.1f %7.2fx %14.3f\n", T, p, s, s / p, s / T * 1000
        per[T] = s / T }
      if ((20000 in per) && (100000 in per))
        printf "sub-iteration time per window, T = 100,000 against T = 20,000: %.2fx\n", per[100000] / per[20000] }'
