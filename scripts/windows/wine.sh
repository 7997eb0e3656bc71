# shellcheck shell=bash
# Wine for the checks: a home and a prefix of the check's own, how a path and a build folder's
# program are handed to it, and the prefix made ready for programs without a display.

# Wine in a prefix of this build's own, without its desktop integration. Wine links a prefix's
# Desktop and Documents to the home folder's, and makes menu entries there: the check runs in a
# home of its own, so that its shortcuts and workbooks never touch the user's folders.
export HOME=$build/home XDG_CONFIG_HOME=$build/home/.config XDG_DATA_HOME=$build/home/.local/share
mkdir -p "$HOME/Documents" "$HOME/Desktop"
export WINEPREFIX=$build/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# A prefix left by an earlier check whose folders lead out of that home is made again.
for link in "$WINEPREFIX"/drive_c/users/*/Documents; do
  if [ -L "$link" ] && [[ "$(readlink "$link")" != "$HOME"* ]]; then
    rm -rf "$WINEPREFIX"
    break
  fi
done
if command -v wine >/dev/null; then wine=wine; else wine=/usr/lib/wine/wine64; fi
winpath() { "$wine" winepath -w "$1" 2>/dev/null | tr -d '\r'; }
# Runs a program of the build folder under Wine, with Qt's and the compiler's DLLs found (made
# by cmake/WineEmulator.cmake, which ctest uses too). The install folder must do without it.
wine_run() { "$build/wine-run" "$@"; }

prepare_wine_prefix() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$wine" wineboot -i >/dev/null 2>&1
  fi
  # Windows without a display: the hidden session-end window needs a window driver. The
  # prefix's desktop process picks its driver when it starts, so this prefix's server is ended
  # once after the change.
  if ! grep -qs '"Graphics"="null"' "$WINEPREFIX/user.reg"; then
    "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
    if command -v wineserver >/dev/null; then wineserver -k || true; fi
  fi
  # A new prefix says Windows 7; the users run Windows 10 or later (the installer refuses less).
  "$wine" winecfg -v win10 >/dev/null 2>&1 || true
}
