#!/usr/bin/env bash
# Compares two builds of Lexivox in one run, so that the machine's load falls
# on both alike: the program's benchmarks (lexivox-bench) and the library
# tool's (lexivox-bench-tools) run in turns, the older build first in one round
# and second in the next; the real Jet files are read by both tools file by
# file in turn; then each build's whole test suite and a fuzzing run of each.
# Prints every figure old against new with the ratio new/old.
#
#   bench/compare-builds.sh OLD_TREE NEW_TREE
#
# Each tree is a checkout with its build in TREE/build (RelWithDebInfo, with
# the benchmarks) and, for the fuzzing, TREE/build-fuzz (see scripts/fuzz.sh).
# Both builds read the same benchmark libraries, made once by the newer
# build's lexivox-bench-library. An older build without lexivox-bench-tools is
# measured by a copy of the newer one's placed in its bin/: it times that
# build's lexivox-library, and the floors it runs are the same for both.
#
# Settings (environment): PARTS (default "app tools real ctest fuzz"),
# ROUNDS (2), TOOLS_SIZES (10000,100000), MEDIA_UP_TO (10000), TOOLS_RUNS (3),
# FUZZ_SECONDS (120), FUZZ_JOBS (2), TEST_JOBS (3), WORK (NEW_TREE/build/compare).
# The figures go to WORK/results.tsv, the table to WORK/table.txt.
set -euo pipefail
if [[ $# -ne 2 ]]; then
    sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
    exit 2
fi
old=$(cd "$1" && pwd)
new=$(cd "$2" && pwd)
parts=${PARTS:-app tools real ctest fuzz}
rounds=${ROUNDS:-2}
work=${WORK:-$new/build/compare}
mkdir -p "$work"
results=$work/results.tsv
: >"$results"

has() { [[ " $parts " == *" $1 "* ]]; }
# One figure: part, figure, unit, old value, new value.
record() { printf '%s\t%s\t%s\t%s\t%s\n' "$@" >>"$results"; }
# The builds in turn: old first in odd rounds, new first in even ones.
order() { if (($1 % 2)); then echo "old new"; else echo "new old"; fi; }
tree() { if [[ $1 == old ]]; then echo "$old"; else echo "$new"; fi; }
now() { date +%s.%N; }

# The figures of one part's JSON files (PART-WHICH-ROUND.json), the median of
# the rounds for each build, as lines of the results.
summarise() { # $1: app|tools
    python3 - "$work" "$rounds" "$1" >>"$results" <<'EOF'
import json, statistics, sys
work, rounds, part = sys.argv[1], int(sys.argv[2]), sys.argv[3]

def app(doc, add):
    # The program's own figure of each comparison ("measured"); for those with
    # a target ratio also that ratio, to the floor measured beside it.
    for c in doc.get("comparisons", []):
        if "measured" in c:
            add(c["figure"], c.get("unit", ""), c["measured"])
        if "ratio" in c and "target_ratio" in c:
            add(c["figure"] + ", to its floor", "x", c["ratio"])

def tools(doc, add):
    for s in doc.get("toolScaling", {}).get("series", []):
        if s["command"].endswith("floor"):
            continue
        media = " with media" if s["media"] else ""
        for p in s["points"]:
            name = f"{s['command']}, {p['words']:,} words{media}"
            add(name + ", time", "s", p["seconds"])
            add(name + ", peak RSS", "MB", p["peak_MB"])
    # dump of the big library's largest table, and check with misnamed media.
    for c in doc.get("comparisons", []):
        if "measured" in c and (c["figure"].startswith("dump") or "misnamed" in c["figure"]):
            add(c["figure"].split(" vs ")[0].rstrip(", "), c["unit"], c["measured"])

def figures(which):
    out = {}
    add = lambda name, unit, value: out.setdefault(name, (unit, []))[1].append(value)
    for r in range(1, rounds + 1):
        try:
            doc = json.load(open(f"{work}/{part}-{which}-{r}.json"))
        except (OSError, ValueError):
            continue
        (app if part == "app" else tools)(doc, add)
    return out

o, n = figures("old"), figures("new")
for name, (unit, values) in o.items():
    if name in n:
        print(f"{part}\t{name}\t{unit}\t{statistics.median(values):.4g}\t{statistics.median(n[name][1]):.4g}")
EOF
}

export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy

# ---------------------------------------------------------------------------
# The program: start-up, word step, unit load, memory (lexivox-bench).
if has app; then
    big=$work/big-library
    full=$work/big-library-full
    [[ -f $big/dbEnglishword.mdb ]] || "$new/build/bin/lexivox-bench-library" "$big"
    [[ -f $full/dbEnglishword.mdb ]] || "$new/build/bin/lexivox-bench-library" --media-for-every-word "$full"

    exec {displayfd}<> <(:)
    Xvfb -displayfd "$displayfd" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill "$xvfb" 2>/dev/null || true' EXIT
    read -r -t 30 -u "$displayfd" display || { echo "compare-builds.sh: Xvfb did not start" >&2; exit 1; }
    exec {displayfd}>&-

    for ((round = 1; round <= rounds; ++round)); do
        for which in $(order "$round"); do
            bin=$(tree "$which")/build/bin
            extra=()
            # Instruction counts (callgrind) only where both builds have them: the
            # older one may not.
            if grep -q -a -- --no-instructions "$bin/lexivox-bench"; then extra+=(--no-instructions); fi
            echo "lexivox-bench, $which build, round $round"
            "$bin/lexivox-bench" --library "$big" --full "$full" --demo "$bin" --display ":$display" \
                --json "$work/app-$which-$round.json" --benchmark_color=false "${extra[@]}" \
                >"$work/app-$which-$round.log" 2>&1 || echo "  (exit status $?; see $work/app-$which-$round.log)"
        done
    done
    kill "$xvfb" 2>/dev/null || true
    trap - EXIT
    summarise app
fi

# ---------------------------------------------------------------------------
# The library tool at scale (lexivox-bench-tools).
if has tools; then
    if ! grep -q lexivox-bench-tools "$old/bench/CMakeLists.txt"; then
        cp "$new/build/bin/lexivox-bench-tools" "$old/build/bin/lexivox-bench-tools"
    fi
    # The libraries are made (and written back to the disk) before any round,
    # so that no round's first figures pay for that.
    sizes=${TOOLS_SIZES:-10000,100000} mediaUpTo=${MEDIA_UP_TO:-10000}
    if [[ $(cat "$work/tools.made" 2>/dev/null) != "$sizes $mediaUpTo" ]]; then
        echo "lexivox-bench-tools: making the libraries"
        "$new/build/bin/lexivox-bench-tools" --work "$work/tools" --sizes "$sizes" --media-up-to "$mediaUpTo" --runs 1 \
            >"$work/tools-making.log" 2>&1 && sync && echo "$sizes $mediaUpTo" >"$work/tools.made"
    fi
    for ((round = 1; round <= rounds; ++round)); do
        for which in $(order "$round"); do
            echo "lexivox-bench-tools, $which build, round $round"
            rm -f "$work/tools-$which-$round.json"
            "$(tree "$which")/build/bin/lexivox-bench-tools" --work "$work/tools" --json "$work/tools-$which-$round.json" \
                --sizes "$sizes" --media-up-to "$mediaUpTo" \
                --runs "${TOOLS_RUNS:-3}" >"$work/tools-$which-$round.log" 2>&1 ||
                echo "  (exit status $?; see $work/tools-$which-$round.log)"
        done
    done
    summarise tools
fi

# ---------------------------------------------------------------------------
# The real Jet files: every table of every file listed and dumped by both
# tools in turn, file by file.
if has real; then
    corpus=/work/shared/jet-corpus
    [[ -d $corpus ]] || corpus=${LEXIVOX_JET_CORPUS:?the real files: set LEXIVOX_JET_CORPUS}
    files=$work/real-files
    if [[ ! -d $files ]]; then
        mkdir -p "$files" && tar -xJf "$corpus/files.tar.xz" -C "$files"
    fi
    declare -A seconds=([old]=0 [new]=0) tablesRead=([old]=0 [new]=0) tablesFailed=([old]=0 [new]=0)
    declare -A filesListed=([old]=0 [new]=0)
    differ=0 total=0
    : >"$work/real-differences.txt"
    while IFS=$'\t' read -r name _ _ _ _ _ password codePage; do
        [[ $name == file ]] && continue
        path=$(find "$files" -name "$name" -print -quit)
        [[ -n $path ]] || continue
        options=()
        [[ -n $password ]] && options+=(--password "$password")
        [[ -n $codePage ]] && options+=(--code-page "$codePage")
        ((++total))
        declare -A out=()
        for which in $(order "$total"); do
            tool=$(tree "$which")/build/bin/lexivox-library
            start=$(now)
            listing=$("$tool" tables "$path" "${options[@]}" 2>/dev/null) && ((++filesListed[$which])) || true
            text=$listing
            while IFS= read -r table; do
                [[ -n $table ]] || continue
                if dumped=$("$tool" dump "$path" "$table" "${options[@]}" 2>/dev/null); then
                    ((++tablesRead[$which]))
                else
                    ((++tablesFailed[$which]))
                fi
                text+=$'\n'"== $table"$'\n'"$(printf '%s' "$dumped" | sha256sum | cut -c1-16)"
            done <<<"$listing"
            seconds[$which]=$(echo "${seconds[$which]} + $(now) - $start" | bc)
            out[$which]=$text
        done
        if [[ ${out[old]} != "${out[new]}" ]]; then
            ((++differ))
            echo "$name" >>"$work/real-differences.txt"
        fi
    done <"$corpus/manifest.tsv"
    record real "files listed (of $total)" files "${filesListed[old]}" "${filesListed[new]}"
    record real "tables dumped whole" tables "${tablesRead[old]}" "${tablesRead[new]}"
    record real "tables refused" tables "${tablesFailed[old]}" "${tablesFailed[new]}"
    record real "time, all files listed and dumped" s "$(printf %.3f "${seconds[old]}")" "$(printf %.3f "${seconds[new]}")"
    # One figure for both: how many files the two read differently (names in real-differences.txt).
    record real "files read differently by the two (of $total)" files "$differ" "-"
fi

# ---------------------------------------------------------------------------
# The test suites, one after the other, and the fuzz regression table and
# real-file test in each (where the build has them).
if has ctest; then
    for which in old new; do
        build=$(tree "$which")/build
        echo "ctest, $which build"
        start=$(now)
        (cd "$build" && ctest --parallel "${TEST_JOBS:-3}" --timeout 600 --output-on-failure >"$work/ctest-$which.log" 2>&1) ||
            true
        declare "wall_$which=$(printf %.1f "$(echo "$(now) - $start" | bc)")"
        declare "summary_$which=$(grep -E 'tests passed, [0-9]+ tests failed out of' "$work/ctest-$which.log" || echo '? tests passed, ? tests failed out of ?')"
        for test in tst_fuzz_regressions tst_jet_real_files; do
            grep -E "Test +#[0-9]+: $test " "$work/ctest-$which.log" | sed -E 's/.*(Passed|Failed|\*\*\*[A-Za-z]+) +([0-9.]+) sec.*/\1 \2/' \
                >"$work/ctest-$which-$test.txt" || true
        done
    done
    passed() { sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2 \1/' <<<"$1" | awk '{print $1 - $2}'; }
    failed() { sed -E 's/.* ([0-9]+) tests failed out of.*/\1/' <<<"$1"; }
    record ctest "tests passed" tests "$(passed "$summary_old")" "$(passed "$summary_new")"
    record ctest "tests failed" tests "$(failed "$summary_old")" "$(failed "$summary_new")"
    record ctest "wall time, whole suite" s "$wall_old" "$wall_new"
    for test in tst_fuzz_regressions tst_jet_real_files; do
        o=$(cat "$work/ctest-old-$test.txt") n=$(cat "$work/ctest-new-$test.txt")
        record ctest "$test (${o%% *} / ${n%% *})" s "${o##* }" "${n##* }"
    done
fi

# ---------------------------------------------------------------------------
# Fuzzing each reader for the same time (scripts/fuzz.sh), one after the other.
if has fuzz; then
    for which in old new; do
        t=$(tree "$which")
        echo "fuzzing, $which build"
        LEXIVOX_FUZZ_BUILD_DIR=$t/build-fuzz LEXIVOX_FUZZ_JOBS=${FUZZ_JOBS:-2} \
            bash "$t/scripts/fuzz.sh" "${FUZZ_SECONDS:-120}" >"$work/fuzz-$which.log" 2>&1 || true
    done
    field() { sed -n "s/^$2 *//p" "$work/fuzz-$1.log" | head -1; }
    rate() { field "$1" 'executions:' | sed -E 's/.*\(([0-9]+)\/s\).*/\1/'; }
    crashes() { field "$1" 'findings:' | sed -E 's/^([0-9]+) crashes, ([0-9]+) hangs, ([0-9]+) out.*/\1+\2+\3/' | bc; }
    edges() { field "$1" 'coverage:' | sed -E 's/^([0-9]+) edges.*/\1/'; }
    record fuzz "executions per second" 1/s "$(rate old)" "$(rate new)"
    record fuzz "edges covered" edges "$(edges old)" "$(edges new)"
    record fuzz "crashes + hangs + out of memory" findings "$(crashes old)" "$(crashes new)"
fi

# ---------------------------------------------------------------------------
awk -F'\t' 'BEGIN { printf "%-6s %-58s %12s %12s %7s\n", "part", "figure", "old", "new", "new/old" }
    {
        number = "^-?[0-9]+([.][0-9]+)?$"
        ratio = ($4 ~ number && $5 ~ number && $4 + 0 != 0) ? sprintf("%.2f", $5 / $4) : "-"
        printf "%-6s %-58s %12s %12s %7s  %s\n", $1, $2, $4, $5, ratio, $3
    }' "$results" | tee "$work/table.txt"
