#!/usr/bin/env bash
# Runs the real program over N mutated copies of the demo library and reports,
# for each, a message box or a normal open, and whether every file of the
# library is byte for byte as it was before the run. Not part of the tests.
#
#   bash scripts/mutate-libraries.sh [N] [JOBS]     (default 100 libraries, 4 at once)
#
# Each copy gets one mutation of its database file (a few random bytes, bytes of
# the catalog and table pages, one telling value, a cut), or of the first
# word's picture or recording. The program runs offscreen; from one second on
# it is asked to end (SIGTERM) every half second, which closes a message box or
# the study window as a learner would. A run that has not ended after
# LEXIVOX_MUTATE_TIMEOUT seconds (default 30) is killed and counted as a hang; a
# run that ends by a signal, or with a sanitizer's report, is a crash. The
# program prints the message of its box on stderr ("lexivox: ..."): a run that
# ends with exit status 1 and one such line counts as one message box; any other
# ending (no line, several, another status) is counted apart and listed.
#
# LEXIVOX_BUILD_DIR: the build to run (default build/, made by scripts/build.sh;
# a build with -DLEXIVOX_SANITIZE=ON runs with the repository's suppressions and
# any sanitizer report counts as a crash); LEXIVOX_MUTATE_SEED: the first seed
# (default 1), so that any run can be repeated.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
count=${1:-100}
jobs=${2:-4}
build=${LEXIVOX_BUILD_DIR:-$root/build}
timeout=${LEXIVOX_MUTATE_TIMEOUT:-30}
firstSeed=${LEXIVOX_MUTATE_SEED:-1}
program=$build/bin/lexivox
tool=$build/bin/lexivox-library
for binary in "$program" "$tool"; do
    [[ -x $binary ]] || { echo "no $binary: build first (bash scripts/build.sh)" >&2; exit 1; }
done

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:fast_unwind_on_malloc=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/cmake/sanitizers/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:suppressions=$root/cmake/sanitizers/ubsan.supp}

work=$(mktemp -d "${TMPDIR:-/tmp}/lexivox-mutate.XXXXXX")
trap 'rm -rf "$work"' EXIT
if ! "$tool" build "$root/demo" "$work/pristine" >"$work/build.log" 2>&1; then
    cat "$work/build.log" >&2
    exit 1
fi
# The program reads its password from the library's settings file.
[[ -f $work/pristine/lexivox.ini ]] || cp "$build/bin/lexivox.ini" "$work/pristine/"
mkdir -p "$work/results"

# The byte offsets of a file's `count` random bytes and the values put there,
# drawn from bash's RANDOM (seeded per library, so a run can be repeated).
random32() { echo $(( (RANDOM << 17) ^ (RANDOM << 2) ^ (RANDOM & 3) )); }

poke() { # file offset value(0-255)
    printf "\\x$(printf %02x "$3")" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

# One mutation of the library in folder $1, chosen by seed $2; prints what it did.
mutate() {
    local folder=$1 seed=$2 database=$1/dbEnglishword.mdb
    RANDOM=$seed
    local size page kind n offset value i
    size=$(stat -c %s "$database")
    page=4096
    kind=$(( RANDOM % 10 ))
    case $kind in
    0 | 1 | 2) # a few random bytes anywhere
        n=$(( 1 + RANDOM % 8 ))
        local what="bytes"
        for (( i = 0; i < n; i++ )); do
            offset=$(( $(random32) % size )); value=$(( RANDOM % 256 ))
            poke "$database" "$offset" "$value"; what+=" $offset=$value"
        done
        echo "$what" ;;
    3 | 4 | 5) # bytes of the catalog's and the tables' definitions (pages 2 and on)
        n=$(( 1 + RANDOM % 4 ))
        local what="definition bytes"
        local pages=$(( size / page ))
        for (( i = 0; i < n; i++ )); do
            offset=$(( (2 + RANDOM % (pages > 8 ? 7 : pages - 2)) * page + RANDOM % page ))
            value=$(( RANDOM % 256 ))
            poke "$database" "$offset" "$value"; what+=" $offset=$value"
        done
        echo "$what" ;;
    6 | 7) # one telling value (0, a flag bit, a sign bit, all ones) at one place
        local values=(0 1 64 127 128 255)
        offset=$(( $(random32) % size )); value=${values[RANDOM % 6]}
        poke "$database" "$offset" "$value"
        echo "value $offset=$value" ;;
    8) # cut short, at a page boundary or anywhere
        if (( RANDOM % 2 )); then
            offset=$(( (1 + RANDOM % (size / page - 1)) * page ))
        else
            offset=$(( $(random32) % size ))
        fi
        truncate -s "$offset" "$database"
        echo "cut at $offset" ;;
    9) # the first word's picture or recording: its bytes after the scrambled head
        local media
        if (( RANDOM % 2 )); then media=$folder/Pics/apple.jpg; else media=$folder/voice/apple.wav; fi
        size=$(stat -c %s "$media")
        n=$(( 1 + RANDOM % 16 ))
        local what="media ${media#"$folder"/}"
        for (( i = 0; i < n; i++ )); do
            offset=$(( $(random32) % size )); value=$(( RANDOM % 256 ))
            poke "$media" "$offset" "$value"; what+=" $offset=$value"
        done
        echo "$what" ;;
    esac
}

fingerprint() { # every file under a folder with its checksum
    (cd "$1" && find . -type f -print0 | sort -z | xargs -0 sha256sum)
}

# Runs the program on one mutated library; writes one line of results:
# seed, outcome, files (same|changed), exit status, mutation, message.
runOne() {
    local seed=$1 folder=$work/lib-$1
    cp -a "$work/pristine" "$folder"
    local mutation
    mutation=$(mutate "$folder" "$seed")
    fingerprint "$folder" >"$folder.before"

    local err=$folder.stderr start=$SECONDS status
    mkdir -m 700 "$folder.run"
    QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR=$folder.run \
        "$program" "$folder" >/dev/null 2>"$err" &
    local pid=$! hung=0
    sleep 1
    while kill -0 "$pid" 2>/dev/null; do
        if (( SECONDS - start >= timeout )); then
            kill -KILL "$pid" 2>/dev/null || true
            hung=1
            break
        fi
        kill -TERM "$pid" 2>/dev/null || true
        sleep 0.5
    done
    if wait "$pid"; then status=0; else status=$?; fi

    local outcome message files lines
    message=$(grep -m1 '^lexivox: ' "$err" | cut -c10- | tr '\t\n' '  ' || true)
    lines=$(grep -c '^lexivox: ' "$err" || true)
    if (( hung )); then
        outcome=hang
    elif (( status > 128 )) || grep -q 'Sanitizer' "$err"; then
        outcome=crash
        message=$(grep -m1 -E 'ERROR|runtime error' "$err" | tr '\t' ' ' || true)
    elif (( status == 0 )) && [[ -z $message ]]; then
        outcome=open
    elif (( status == 1 && lines == 1 )); then
        outcome=box
    else
        outcome=other
    fi
    if fingerprint "$folder" | cmp -s - "$folder.before"; then files=same; else files=changed; fi
    if [[ $files == changed ]]; then
        mkdir -p "$work/results/changed-$seed"
        fingerprint "$folder" | diff "$folder.before" - >"$work/results/changed-$seed/diff" || true
    fi
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$seed" "$outcome" "$files" "$status" "$mutation" "$message" \
        >"$work/results/$seed"
    rm -rf "$folder" "$folder.before" "$folder.run" "$err"
}

export -f mutate runOne fingerprint poke random32
export work program timeout
seq "$firstSeed" $(( firstSeed + count - 1 )) | xargs -P "$jobs" -I{} bash -c 'runOne {}'

report=$build/mutate-libraries.tsv
{
    printf 'seed\toutcome\tfiles\texit\tmutation\tmessage\n'
    find "$work/results" -maxdepth 1 -type f -printf '%f\n' | sort -n | while read -r seed; do
        cat "$work/results/$seed"
    done
} >"$report"

tally() { awk -F'\t' -v col="$1" -v want="$2" 'NR > 1 && $col == want' "$report" | wc -l; }
total=$(( $(wc -l <"$report") - 1 ))
echo "libraries:     $total (seeds $firstSeed..$(( firstSeed + count - 1 )), ${timeout}s timeout each)"
echo "normal open:   $(tally 2 open)"
echo "message box:   $(tally 2 box)"
echo "crashes:       $(tally 2 crash)"
echo "hangs:         $(tally 2 hang)"
echo "other endings: $(tally 2 other)"
echo "files changed: $(tally 3 changed)"
echo "messages (most frequent first):"
awk -F'\t' 'NR > 1 && $2 == "box" { sub(/\/[^ ]*lib-[0-9]+/, "LIB", $6); print $6 }' "$report" |
    sed -E 's/[0-9]+/N/g' | sort | uniq -c | sort -rn | head -15
if awk -F'\t' 'NR > 1 && ($2 == "crash" || $2 == "hang" || $2 == "other" || $3 == "changed")' "$report" | grep -q .; then
    echo "runs to look at:"
    awk -F'\t' 'NR > 1 && ($2 == "crash" || $2 == "hang" || $2 == "other" || $3 == "changed")' "$report"
    for diff in "$work"/results/changed-*/diff; do
        [[ -f $diff ]] && { echo "== ${diff%/diff}"; cat "$diff"; }
    done
fi
echo "every run: $report"
