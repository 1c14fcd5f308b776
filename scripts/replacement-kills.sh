#!/usr/bin/env bash
# Kills builds over a library and database imports into it with SIGKILL at
# random moments, runs repair after each, and requires the library to be
# wholly the old one or wholly the new one (every table and every other file
# compared) with no work folder left, inside or beside it.
#
#   scripts/replacement-kills.sh [TOOL] [COUNT]
#
# TOOL: the lexivox-library executable (default: build/bin/lexivox-library);
# COUNT: how many kills (default 200), half of them builds, half imports.
# Prints how far each killed command had come and what repair made of it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
tool=${1:-$here/build/bin/lexivox-library}
count=${2:-200}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

# The old library: a small source of its own; the new one: the demo's.
old_source=$work/old-source
mkdir -p "$old_source/pictures" "$old_source/recordings"
printf 'book\tunit\tenglish\tchinese\nBook\tFruit\tapple\t苹果\nBook\tFruit\tpear\t梨\n' >"$old_source/words.tsv"
cp "$here/demo/pictures/apple.jpg" "$here/demo/pictures/banana.jpg" "$old_source/pictures/"
mv "$old_source/pictures/banana.jpg" "$old_source/pictures/pear.jpg"
cp "$here/demo/recordings/apple.wav" "$old_source/recordings/"
new_source=$here/demo

# Everything a library folder holds: every name, the rows of every table of
# its databases, the bytes of every other file.
describe() {
    local folder=$1 name table
    (cd "$folder" && find . -mindepth 1 | LC_ALL=C sort)
    while IFS= read -r name; do
        case $name in
        dbEnglishword.mdb | dbEnglishword.mdb.bak)
            "$tool" tables "$folder/$name" --password kermivant | while IFS= read -r table; do
                echo "[$name $table]"
                "$tool" dump "$folder/$name" "$table" --password kermivant
            done
            ;;
        *) [[ -f $folder/$name ]] && echo "$name $(sha256sum <"$folder/$name")" ;;
        esac
    done < <(cd "$folder" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort)
}

"$tool" build "$old_source" "$work/old" >/dev/null 2>&1
"$tool" build "$new_source" "$work/new" >/dev/null 2>&1
"$tool" export-database "$work/new" "$work/edited.mdb" >/dev/null
old=$(describe "$work/old")
new=$(describe "$work/new")
# The import's outcomes: the old library with its database replaced, and the
# old database kept as the backup (or the backup not yet made).
cp -a "$work/old" "$work/imported"
"$tool" import-database "$work/imported" "$work/edited.mdb" >/dev/null 2>&1
imported=$(describe "$work/imported")
cp -a "$work/old" "$work/backed-up"
cp "$work/old/dbEnglishword.mdb" "$work/backed-up/dbEnglishword.mdb.bak"
backed_up=$(describe "$work/backed-up")

# How long each command takes, to spread the kills over its whole run.
millis() { date +%s%3N; }
rm -rf "$work/lib" && cp -a "$work/old" "$work/lib"
start=$(millis)
"$tool" build "$new_source" "$work/lib" >/dev/null 2>&1
build_ms=$(($(millis) - start + 20))
rm -rf "$work/lib" && cp -a "$work/old" "$work/lib"
start=$(millis)
"$tool" import-database "$work/lib" "$work/edited.mdb" >/dev/null 2>&1
import_ms=$(($(millis) - start + 20))

declare -A stages results
failed=0
for ((i = 1; i <= count; i++)); do
    rm -rf "$work/lib" && cp -a "$work/old" "$work/lib"
    if ((i % 2)); then
        command=build span=$build_ms
        "$tool" build "$new_source" "$work/lib" >/dev/null 2>&1 &
    else
        command=import span=$import_ms
        "$tool" import-database "$work/lib" "$work/edited.mdb" >/dev/null 2>&1 &
    fi
    pid=$!
    delay=$((RANDOM % span))
    sleep "$(printf '0.%03d' "$delay")"
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    # The killed command holds nothing now; a lock file it was writing at
    # that moment is the lock's own matter, not the replacement's.
    rm -f "$XDG_RUNTIME_DIR"/lexivox-*.lock

    if [[ -e $work/lib/.lexivox-replacing ]]; then
        stage="stopped among the moves"
    elif [[ -e $work/lib/.lexivox-work ]]; then
        stage="stopped while staging or clearing up"
    else
        stage="not begun or ended"
    fi
    stages["$command: $stage"]=$((${stages["$command: $stage"]:-0} + 1))

    if ! "$tool" repair "$work/lib" >"$work/repair.out" 2>&1; then
        echo "kill $i ($command after ${delay} ms): repair failed:" && cat "$work/repair.out"
        failed=1
        continue
    fi
    got=$(describe "$work/lib")
    case $got in
    "$old") result="wholly old" ;;
    "$new") result="wholly new" ;;
    "$imported") result="wholly new (imported)" ;;
    "$backed_up") result="wholly old (backup made)" ;;
    *)
        result="HALF"
        echo "kill $i ($command after ${delay} ms): the library is neither old nor new:"
        diff <(echo "$old") <(echo "$got") | head -20 || true
        failed=1
        ;;
    esac
    if [[ -n $(find "$work" -maxdepth 1 -name '.lib-building-*') || -e $work/lib/.lexivox-work ]]; then
        echo "kill $i ($command after ${delay} ms): a work folder is left"
        failed=1
    fi
    results["$command: $result"]=$((${results["$command: $result"]:-0} + 1))
done

echo "build ${build_ms} ms, import ${import_ms} ms; killed after 0 to that many ms"
for key in "${!stages[@]}"; do echo "  $key: ${stages[$key]}"; done | LC_ALL=C sort
echo "after repair:"
for key in "${!results[@]}"; do echo "  $key: ${results[$key]}"; done | LC_ALL=C sort
if ((failed)); then
    echo "$count kills: SOME LIBRARIES HALF OLD, HALF NEW, OR WORK LEFT"
    exit 1
fi
echo "$count kills: every library wholly old or wholly new"
