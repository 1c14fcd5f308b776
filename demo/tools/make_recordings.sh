#!/usr/bin/env bash
# Rebuilds demo/recordings/ from demo/words.tsv: espeak-ng speaks each English
# text, sox makes it 16 kHz mono 16-bit PCM, or IMA ADPCM for a couple of words
# so that the decoder of that format is exercised too.
# Needs espeak-ng and sox; -R keeps sox's dither the same from run to run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
demo="$here/.."
no_recording=(clock cake octopus)
adpcm=(dog milk)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -f "$demo/recordings/"*.wav

in_list() {
    local word=$1; shift
    local w
    for w in "$@"; do [[ "$w" == "$word" ]] && return 0; done
    return 1
}

count=0
while IFS=$'\t' read -r _book _unit english _chinese; do
    in_list "$english" "${no_recording[@]}" && continue
    # espeak-ng must write the file itself (-w): its --stdout leaves the sizes in the header unset.
    espeak-ng -v en -w "$work/raw.wav" "$english"
    if in_list "$english" "${adpcm[@]}"; then
        sox -R "$work/raw.wav" -r 16000 -c 1 -e ima-adpcm "$demo/recordings/$english.wav"
    else
        sox -R "$work/raw.wav" -r 16000 -c 1 -b 16 -e signed-integer "$demo/recordings/$english.wav"
    fi
    count=$((count + 1))
done < <(tail -n +2 "$demo/words.tsv")
echo "$count recordings written to $demo/recordings"
