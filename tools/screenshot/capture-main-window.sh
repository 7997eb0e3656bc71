#!/usr/bin/env bash
# Starts the real program under a virtual X server, as a new user would, and saves a picture
# of its main window. Usage: capture-main-window.sh [build-dir] [output.png]
# Needs: xvfb, imagemagick (import), x11-utils (xwininfo), a Noto CJK or WenQuanYi font.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
out=${2:-$root/docs/main-window.png}
title='Vorlena商品类目查询'

if [[ ! -x $build/src/app/vorlena ]]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
    cmake --build "$build" --target vorlena_gui
fi

work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
    if [[ -n $app_pid ]]; then kill "$app_pid" 2>/dev/null || true; fi
    if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number to fd 3.
Xvfb -displayfd 3 -screen 0 1280x800x24 -dpi 96 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    sleep 0.1
done
[[ -s $work/display ]] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
DISPLAY=:$(head -n1 "$work/display")
export DISPLAY

# A fresh home, so nothing of the caller's desktop settings leaks into the picture.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_CACHE_HOME=$work/home/.cache XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb

"$build/src/app/vorlena" >"$work/app.log" 2>&1 &
app_pid=$!

window=
for _ in $(seq 300); do
    # The window with the title and the program's class; a 1x1 leader window shares the title.
    window=$(xwininfo -root -tree | awk -v t="\"$title\":" '$2 == t && $3 == "(\"vorlena\"" { print $1; exit }')
    [[ -n $window ]] && xwininfo -id "$window" | grep -q 'IsViewable' && break
    window=
    kill -0 "$app_pid" 2>/dev/null || { echo "the program ended" >&2; cat "$work/app.log" >&2; exit 1; }
    sleep 0.1
done
[[ -n $window ]] || { echo "no main window appeared" >&2; cat "$work/app.log" >&2; exit 1; }
sleep 1 # let the first paint finish

mkdir -p "$(dirname "$out")"
import -window "$window" "$out"
echo "saved $out ($(identify -format '%wx%h' "$out"))"
