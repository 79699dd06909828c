#!/usr/bin/env bash
# scripts/install for a user of its own, under the default data folder and under XDG_DATA_HOME:
# the programs, a desktop entry that starts the installed program, the icons and the description;
# then --uninstall takes those away and leaves Vesk's own files and the user's other entries.
# Usage: install_for_a_user.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build=$2
id=app.vesk.Vesk
failures=0
fail() {
    echo "FAIL ($case): $*" >&2
    failures=$((failures + 1))
}
[ -x "$build/src/app/vesk" ] || { echo "FAIL: $build/src/app/vesk is not built" >&2; exit 1; }
[ -x "$build/src/app/vesk-browser-mcp" ] || { echo "FAIL: $build/src/app/vesk-browser-mcp is not built" >&2; exit 1; }

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

# One case a line: its name and the XDG_DATA_HOME it runs with ("-" for none).
for each in "default -" "xdg $home/xdg-data"; do
    read -r case xdg <<<"$each"
    export HOME=$home/$case
    mkdir -p "$HOME"
    if [ "$xdg" = - ]; then
        unset XDG_DATA_HOME
        data=$HOME/.local/share
    else
        export XDG_DATA_HOME=$xdg
        data=$xdg
    fi
    bin=$HOME/.local/bin
    # What is not the installer's: Vesk's own files and another program's entry.
    mkdir -p "$data/Vesk" "$data/applications"
    echo '{"kept": true}' >"$data/Vesk/history.json"
    printf '[Desktop Entry]\nType=Application\nName=Other\nExec=other\n' >"$data/applications/other.desktop"

    if ! out=$(VESK_BUILD_DIR="$build" "$source_dir/scripts/install" 2>&1); then
        fail "install failed: $out"
        continue
    fi
    for program in vesk vesk-browser-mcp; do
        [ -x "$bin/$program" ] && cmp -s "$build/src/app/$program" "$bin/$program" || fail "$bin/$program is not the built one"
    done

    entry=$data/applications/$id.desktop
    if [ -f "$entry" ]; then
        desktop-file-validate "$entry" || fail "the installed entry does not validate"
        execs=$(grep '^Exec=' "$entry")
        expected=$(printf 'Exec=%s\n' "$bin/vesk %U" "$bin/vesk --new-window" "$bin/vesk --new-private-window")
        [ "$execs" = "$expected" ] || fail "every Exec starts the installed program; found: $execs"
        icon=$(sed -n 's/^Icon=//p' "$entry")
        [ "$icon" = "$id" ] || fail "the entry's icon is $icon"
    else
        fail "no desktop entry at $entry"
    fi

    for icon in "scalable/apps/$id.svg" "symbolic/apps/$id-symbolic.svg"; do
        cmp -s "$source_dir/data/icons/hicolor/$icon" "$data/icons/hicolor/$icon" || fail "no icon at $data/icons/hicolor/$icon"
    done

    metainfo=$data/metainfo/$id.metainfo.xml
    if cmp -s "$source_dir/data/$id.metainfo.xml" "$metainfo"; then
        grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
            fail "the description does not name the installed entry"
    else
        fail "no description at $metainfo"
    fi

    if ! out=$("$source_dir/scripts/install" --uninstall 2>&1); then
        fail "uninstall failed: $out"
        continue
    fi
    for gone in "$bin/vesk" "$bin/vesk-browser-mcp" "$entry" "$data/icons/hicolor/scalable/apps/$id.svg" \
        "$data/icons/hicolor/symbolic/apps/$id-symbolic.svg" "$metainfo"; do
        [ ! -e "$gone" ] || fail "--uninstall left $gone"
    done
    [ "$(cat "$data/Vesk/history.json" 2>/dev/null)" = '{"kept": true}' ] || fail "--uninstall touched Vesk's own files"
    [ -f "$data/applications/other.desktop" ] || fail "--uninstall removed another program's entry"
done

if ((failures)); then
    echo "$failures failed" >&2
    exit 1
fi
echo "scripts/install: both cases passed"
