#!/usr/bin/env bash
# The Debian package as a user gets it: built by CPack from the build folder,
# checked by lintian (no error), desktop-file-validate and appstreamcli, then
# unpacked into a temporary folder, where the unpacked program is started the
# way the menu starts it (the desktop entry's Exec line, its %f naming the
# unpacked demo library's database) and must show its window on the demo
# without writing to it; then, without an argument, on the user's own library.
#   package-test.sh BUILD_DIR
set -euo pipefail
build=$1
id=org.lexivox.Lexivox
work=$(mktemp -d)
pid=
cleanup() {
    if [[ -n "$pid" ]]; then kill "$pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
debs=("$work"/out/lexivox_*.deb)
deb=${debs[0]}
[[ -f "$deb" ]] || fail "no package in $work/out"
echo "package: $(basename "$deb")"

# Dependencies: those of the linked libraries, and what is loaded at run time.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for need in libqt6widgets6 libqt6core6 libc6 libsdl2-2.0-0 qt6-qpa-plugins qt6-translations-l10n \
    fonts-arphic-gkai00mp fonts-liberation fonts-wqy-zenhei fonts-baekmuk fonts-dejavu-core; do
    grep -Eq "(^|, )$need( |,|$)" <<<"$depends" || fail "Depends lacks $need"
done

lintian --fail-on error --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges' || true
lintian --fail-on error "$deb" >/dev/null 2>&1 || fail "lintian reports an error"

root="$work/root"
dpkg-deb -x "$deb" "$root"
desktop="$root/usr/share/applications/$id.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
# The teachers' editor: its own menu entry, AppStream entry and icon.
editor=org.lexivox.Editor
desktop-file-validate "$root/usr/share/applications/$editor.desktop" || fail "desktop-file-validate (editor)"
appstreamcli validate --no-net "$root/usr/share/metainfo/$editor.metainfo.xml" || fail "appstreamcli validate (editor)"
grep -qx 'Exec=lexivox-editor %f' "$root/usr/share/applications/$editor.desktop" || fail "the editor's entry starts something else"
[[ -x "$root/usr/bin/lexivox-editor" ]] || fail "no lexivox-editor"
for size in 16x16 48x48 256x256 scalable; do
    ls "$root/usr/share/icons/hicolor/$size/apps/$editor".* >/dev/null || fail "no $size icon of the editor"
done
# The library's file type: its database by name in any letter case, and no
# other Access database; the menu entry takes that type (and only that).
mime="$work/mime/mime"
mkdir -p "$mime/packages"
cp /usr/share/mime/packages/freedesktop.org.xml "$root/usr/share/mime/packages/$id.xml" "$mime/packages/"
XDG_DATA_HOME="$work/mime" XDG_DATA_DIRS="$work/mime" update-mime-database "$mime" || fail "update-mime-database"
grep -qx 'MimeType=application/x-lexivox-library;' "$desktop" || fail "the desktop entry does not take the library's type"
mkdir -p "$work/files/a" "$work/files/b"
cp "$root/usr/share/lexivox/demo/dbEnglishword.mdb" "$work/files/a/dbEnglishword.mdb"
cp "$root/usr/share/lexivox/demo/dbEnglishword.mdb" "$work/files/b/DBENGLISHWORD.MDB"
cp "$root/usr/share/lexivox/demo/dbEnglishword.mdb" "$work/files/other.mdb"
for file in a/dbEnglishword.mdb:application/x-lexivox-library b/DBENGLISHWORD.MDB:application/x-lexivox-library \
    other.mdb:application/vnd.ms-access; do
    type=$(XDG_DATA_HOME="$work/mime" XDG_DATA_DIRS="$work/mime" xdg-mime query filetype "$work/files/${file%%:*}")
    [[ "$type" == "${file#*:}" ]] || fail "xdg-mime says $type for ${file%%:*}, not ${file#*:}"
done

for page in lexivox lexivox-library lexivox-editor; do
    zcat "$root/usr/share/man/man1/$page.1.gz" | grep -q '^\.TH' || fail "no manual page for $page"
    zcat "$root/usr/share/man/zh_CN/man1/$page.1.gz" | grep -q '^\.SH 名称' || fail "no Chinese manual page for $page"
done
for size in 16x16 32x32 48x48 256x256 scalable; do
    ls "$root/usr/share/icons/hicolor/$size/apps/$id".* >/dev/null || fail "no $size icon"
done
copyright="$root/usr/share/doc/lexivox/copyright"
grep -qx 'License: GPL-3.0-or-later' "$copyright" || fail "the copyright file gives no GPL-3.0-or-later stanza"
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$root/usr/share/metainfo/$id.metainfo.xml" ||
    fail "the AppStream file gives another licence"
demo="$root/usr/share/lexivox/demo"
grep -qx 'readOnly=true' "$demo/lexivox.ini" || fail "the demo's lexivox.ini does not say readOnly=true"
grep -q '^password=' "$root/usr/share/lexivox/lexivox.ini" || fail "no default lexivox.ini"
before=$(cd "$demo" && find . -type f -print0 | sort -z | xargs -0 sha256sum)

# The menu's command, with %f as a launcher fills it in for the database file.
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
read -r -a command <<<"${exec_line//%f/$demo/dbEnglishword.mdb}"
mkdir -m 700 "$work/runtime" "$work/data"
export PATH="$root/usr/bin:$PATH" XDG_RUNTIME_DIR="$work/runtime" XDG_DATA_HOME="$work/data" \
    SDL_AUDIODRIVER=dummy LANG=C.UTF-8
unset LC_ALL QT_QPA_PLATFORM
[[ "$(command -v "${command[0]}")" == "$root/usr/bin/lexivox" ]] || fail "the command is not the unpacked program"
echo "starting: ${command[*]}"

caption=$(sed -n 's/^caption=//p' "$(dirname "$0")/../../demo/library.ini")
export work caption
# Under a display of its own: the window must come up with the demo's title.
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    "$@" 2>"$work/stderr" & pid=$!
    for _ in $(seq 150); do
        if xwininfo -root -tree | grep -qF "\"Lexivox --- $caption\""; then shown=1; break; fi
        kill -0 $pid 2>/dev/null || break
        sleep 0.1
    done
    xwininfo -root -tree | grep -F "Lexivox" >"$work/windows" || true
    kill -TERM $pid 2>/dev/null; wait $pid; echo $? >"$work/exit"
    [[ -n "${shown:-}" ]]' bash "${command[@]}" || { cat "$work/windows" "$work/stderr"; fail "no study window on the demo"; }
echo "window: $(cat "$work/windows")"
[[ "$(cat "$work/exit")" == 0 ]] || { cat "$work/stderr"; fail "the program ended with $(cat "$work/exit")"; }
[[ ! -s "$work/stderr" ]] || { cat "$work/stderr"; fail "the program said something on stderr"; }
after=$(cd "$demo" && find . -type f -print0 | sort -z | xargs -0 sha256sum)
[[ "$before" == "$after" ]] || fail "the installed demo was written to"

# Without an argument, and nothing beside the executable, the user's own
# library in $XDG_DATA_HOME/lexivox/library is used: a writable copy of the
# demo, used in place, so its folder is locked while it runs (the system's
# list of locks shows a flock on the folder's inode).
export mine="$work/data/lexivox/library"
mkdir -p "$mine"
cp -r "$demo"/. "$mine"
sed -i '/^readOnly=/d' "$mine/lexivox.ini"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    lexivox 2>"$work/stderr" & pid=$!
    for _ in $(seq 150); do
        if xwininfo -root -tree | grep -qF "\"Lexivox --- $caption\"" && grep -q "FLOCK.*:$(stat -c %i "$mine") " /proc/locks; then
            shown=1; break
        fi
        kill -0 $pid 2>/dev/null || break
        sleep 0.1
    done
    kill -TERM $pid 2>/dev/null; wait $pid; echo $? >"$work/exit"
    [[ -n "${shown:-}" ]]' || { cat "$work/stderr"; fail "no window on the library in $mine"; }
[[ "$(cat "$work/exit")" == 0 ]] || { cat "$work/stderr"; fail "the program ended with $(cat "$work/exit")"; }
! ls "$work"/runtime/lexivox-*.lock >/dev/null 2>&1 || fail "a lock file is left after the end"

# The unpacked tool's tables and dump run as lexivox-dump beside it, which
# finds the password in the installed lexivox.ini as the tool does.
[[ -x "$root/usr/bin/lexivox-dump" ]] || fail "no lexivox-dump beside lexivox-library"
zcat "$root/usr/share/man/man1/lexivox-dump.1.gz" | grep -q '^\.TH' || fail "no manual page for lexivox-dump"
tables=$(lexivox-library tables "$demo/dbEnglishword.mdb") || fail "lexivox-library tables on the demo"
grep -qx BookTable <<<"$tables" || fail "lexivox-library tables lists no BookTable: $tables"

# A library the unpacked tool builds with --install, and no library in
# $XDG_DATA_HOME/lexivox/library: the picker (a window titled "Lexivox") lists
# it with the demo, the first selected, and Enter opens the study window.
rm -rf "$mine"
lexivox-library build "$(dirname "$0")/../../demo" --install 春季 >"$work/build.log" 2>&1 ||
    { cat "$work/build.log"; fail "lexivox-library build --install"; }
[[ -f "$work/data/lexivox/libraries/春季/dbEnglishword.mdb" ]] || fail "--install built nothing in libraries/春季"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    lexivox 2>"$work/stderr" & pid=$!
    for _ in $(seq 150); do
        picker=$(xdotool search --onlyvisible --name "^Lexivox\$" 2>/dev/null | head -1)
        [[ -n "$picker" ]] && break
        kill -0 $pid 2>/dev/null || break
        sleep 0.1
    done
    [[ -n "$picker" ]] || { echo "no picker" >&2; kill -TERM $pid; wait $pid; exit 1; }
    # A window just mapped may not take the focus yet (without a window
    # manager X refuses it until the window is viewable): press Enter again
    # while the study window has not come.
    for _ in $(seq 20); do
        xdotool windowfocus "$picker" 2>/dev/null && sleep 0.2 && xdotool key Return 2>/dev/null || true
        for _ in $(seq 15); do
            if xwininfo -root -tree | grep -qF "\"Lexivox --- $caption\""; then shown=1; break; fi
            kill -0 $pid 2>/dev/null || break
            sleep 0.1
        done
        [[ -n "${shown:-}" ]] && break
        kill -0 $pid 2>/dev/null || break
    done
    kill -TERM $pid 2>/dev/null; wait $pid; echo $? >"$work/exit"
    [[ -n "${shown:-}" ]]' || { cat "$work/stderr"; fail "the picker did not open the library built with --install"; }
[[ "$(cat "$work/exit")" == 0 ]] || { cat "$work/stderr"; fail "the program ended with $(cat "$work/exit")"; }
echo "PASS"
