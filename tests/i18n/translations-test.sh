#!/usr/bin/env bash
# The messages' translations against the sources, as lupdate reads them:
# every text lupdate finds must have its translation in the committed .ts
# files, and every context lupdate files a text under must be one the program
# asks for at run time (a class with Q_OBJECT, or a context named in the
# sources), or the text is never translated however the .ts file reads.
# Arguments: LUPDATE SOURCE_DIR TS_DIR
set -euo pipefail
lupdate=$1 src=$2 ts=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

cp "$ts/lexivox_zh_CN.ts" "$ts/lexivox_en.ts" "$work/"
"$lupdate" -silent -locations none -no-obsolete "$src" -ts "$work/lexivox_zh_CN.ts" >/dev/null 2>>"$work/lupdate.log"
"$lupdate" -silent -locations none -no-obsolete -pluralonly "$src" -ts "$work/lexivox_en.ts" >/dev/null 2>>"$work/lupdate.log"

for file in lexivox_zh_CN.ts lexivox_en.ts; do
    # An unfinished translation: a new text, or one whose source changed.
    untranslated=$(grep -B2 'type="unfinished"' "$work/$file" | sed -n 's:.*<source>\(.*\)</source>.*:\1:p' || true)
    if [[ -n "$untranslated" ]]; then
        echo "$file lacks translations for:"
        printf '    %s\n' "$untranslated"
        failed=1
    fi
    if ! cmp -s "$work/$file" "$ts/$file"; then
        echo "$file is not what lupdate makes of the sources:"
        diff -u "$ts/$file" "$work/$file" | head -40 || true
        failed=1
    fi
done

while IFS= read -r context; do
    literal=$(grep -rlF --include='*.cpp' --include='*.h' "\"$context\"" "$src" || true)
    class=${context##*::}
    declared=$(grep -rlE --include='*.cpp' --include='*.h' "(class|struct) $class\b" "$src" | xargs -r grep -l 'Q_OBJECT' || true)
    if [[ -z "$literal" && -z "$declared" ]]; then
        echo "texts filed under the context $context, which the program never asks for:"
        awk -v c="$context" '/<name>/{inside = index($0, "<name>" c "</name>") > 0} inside && /<source>/' \
            "$work/lexivox_zh_CN.ts" | sed 's:.*<source>\(.*\)</source>.*:    \1:'
        failed=1
    fi
done < <(sed -n 's:.*<name>\(.*\)</name>.*:\1:p' "$work/lexivox_zh_CN.ts")

if [[ $failed != 0 ]]; then
    echo "bring the .ts files up to date with: cmake --build BUILD --target lexivox_update_translations,"
    echo "translate what is new, and call QCoreApplication::translate with the file's context inside a"
    echo "member function of a class without Q_OBJECT (lupdate files a tr() there under the class)"
    exit 1
fi
echo PASS
