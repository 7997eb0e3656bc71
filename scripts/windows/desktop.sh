# shellcheck shell=bash
# The Windows desktop of the window and installer steps: a virtual X server (Xvfb on a free
# display) and Wine's X11 driver in a prefix of its own (the tests' prefix draws nowhere),
# made fresh in a Chinese locale: that gives it the users' ANSI code page 936, without which
# Wine's shell cannot follow a shortcut to a Chinese file name. The DPI is the server's and
# the prefix's LogPixels; the window is found by its title.

desktop_prefix=$build/wine-desktop
desktop_locale=$build/locale
title='Vorlena商品类目查询'
xvfb_pid=
display=
stop_desktop() {
  if [ -n "$display" ]; then
    WINEPREFIX=$desktop_prefix wineserver -k 2>/dev/null || true
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  xvfb_pid=
  display=
}
start_desktop() {
  local dpi=$1 file=$build/xvfb.display i
  rm -f "$file"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -dpi "$dpi" -nolisten tcp 3>"$file" 2>"$build/xvfb.log" &
  xvfb_pid=$!
  for i in $(seq 100); do
    if [ -s "$file" ]; then break; fi
    sleep 0.1
  done
  if [ ! -s "$file" ]; then return 1; fi
  display=:$(head -n 1 "$file")
  if [ ! -f "$desktop_prefix/system.reg" ]; then
    desktop "$wine" wineboot -i >/dev/null 2>&1
    desktop "$wine" winecfg -v win10 >/dev/null 2>&1 || true
  fi
  desktop "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
    >/dev/null 2>&1
  # Wine reads the DPI when its server starts.
  desktop wineserver -k 2>/dev/null || true
}
desktop() {
  WINEPREFIX=$desktop_prefix DISPLAY=$display LOCPATH=$desktop_locale LANG=zh_CN.UTF-8 "$@"
}
# The users' locale for Wine, which takes the ANSI code page and the display language from it.
chinese_locale() {
  if [ ! -d "$desktop_locale/zh_CN.UTF-8" ]; then
    mkdir -p "$desktop_locale"
    localedef -i zh_CN -f UTF-8 "$desktop_locale/zh_CN.UTF-8" >/dev/null 2>&1 || true
  fi
}
# Made afresh once a run: the installer step goes on in the window step's prefix.
desktop_made=0
new_desktop_prefix() {
  rm -rf "$desktop_prefix"
  chinese_locale
  desktop_made=1
}

# Waits (at most 20 s) for a visible window with the title; prints its id.
window_shown() {
  local i id
  for i in $(seq 400); do
    id=$(desktop xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1) || true
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.05
  done
  return 1
}
window_size() { desktop xdotool getwindowgeometry "$1" | sed -n 's/^ *Geometry: //p'; }
window_position() { desktop xdotool getwindowgeometry "$1" | sed -n 's/^ *Position: \([0-9]*,[0-9]*\).*/\1/p'; }
