#!/usr/bin/env bash
# The Windows check: cross-compiles Qt (qtbase with Gui and Widgets), zlib and libxlsxwriter
# from Debian's source packages with mingw-w64 (scripts/windows-third-party.sh); builds the
# project with the preset
# windows-mingw, runs its tests under Wine (ctest --preset windows-mingw), the command line end
# to end against the Linux stand-ins (preset windows-check-linux), compares its output with the
# Linux command line's, and makes, installs and uninstalls the installer. Both builds are on the
# README's settings, the default addresses: the installer left answers the demo's stand-ins, and
# the checks run in a network namespace of their own, so that a demo running beside them is
# neither reached nor in the way. Leaves an install folder in build-windows/dist/ and the
# installer in build-windows/. The third-party builds are cached by version in
# $VORLENA_WINDOWS_CACHE.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-windows
linux_build=$root/build-win-linux
jobs=$(($(nproc) > 8 ? 8 : $(nproc)))
mingw=x86_64-w64-mingw32

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi

log() { printf '== %s\n' "$*" >&2; }

# --- Packages, and source packages through a deb-src twin of the machine's own apt source.
install_packages() {
  local own=/etc/apt/sources.list.d/debian.sources
  local twin=/etc/apt/sources.list.d/vorlena-deb-src.sources
  if [ -f "$own" ] && ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ &&
    ! grep -qs '^deb-src' /etc/apt/sources.list; then
    sed 's/^Types: *deb$/Types: deb-src/' "$own" | "${sudo[@]}" tee "$twin" >/dev/null
  fi
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends \
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools iproute2 \
    wine wine64 nsis xvfb xdotool xclip imagemagick fonts-noto-cjk locales qt6-translations-l10n \
    qt6-l10n-tools \
    qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools \
    libqt6opengl6-dev libgl-dev libqt6sql6-sqlite libxlsxwriter-dev \
    cmake ninja-build g++ pkg-config dpkg-dev python3-openpyxl sqlite3 file curl
}

# --- The checks. Each one passes or fails; the last line counts them.
passed=${VORLENA_CHECK_PASSED:-0}
failed=${VORLENA_CHECK_FAILED:-0}
pass() {
  passed=$((passed + 1))
  printf 'PASS  %s\n' "$*"
}
fail() {
  failed=$((failed + 1))
  printf 'FAIL  %s\n' "$*"
}
summary() {
  printf '%d passed, %d failed\n' "$passed" "$failed"
  [ "$failed" -eq 0 ]
}

# The builds themselves are CMake presets (CMakePresets.json); only the third-party folders
# come from scripts/windows-third-party.sh. The settings a build folder's cache holds from
# before (another check's addresses, say) are dropped: both builds are on the README's, the
# defaults.
readme_settings=()
for setting in SERVICE_HOST_A SERVICE_HOST_B MARKET_DOMAIN_A MARKET_DOMAIN_B SECURITY_CHECK_HOST \
  DETAIL_SKIP_HOST LOGIN_PAGE_URL OFFER_PAGE_BASE COMPANION_TOOL_PAGE_URL DOWNLOAD_PAGE_URL \
  USER_AGENT; do
  readme_settings+=(-U "VORLENA_$setting")
done
build_windows() {
  log "the project for Windows (preset windows-mingw)"
  PKG_CONFIG_LIBDIR=$VORLENA_WINDOWS_PKG_CONFIG_LIBDIR PKG_CONFIG_PATH='' \
    cmake --preset windows-mingw -DCMAKE_FIND_ROOT_PATH="$VORLENA_WINDOWS_FIND_ROOT_PATH" \
    "${readme_settings[@]}" >"$build/configure.log" &&
    cmake --build --preset windows-mingw --parallel "$jobs" >"$build/build.log"
}

build_linux() {
  log "the Linux command line and stand-ins to compare with (preset windows-check-linux)"
  cmake --preset windows-check-linux "${readme_settings[@]}" >"$linux_build.configure.log" &&
    cmake --build --preset windows-check-linux --parallel "$jobs" >"$linux_build.build.log"
}

# Every setting of the README's table, its default as the table gives it, is what the Windows
# build (and so the installer it leaves) was made with.
check_readme_settings() {
  local said
  if said=$(python3 - "$root/README.md" "$root/cmake/BuildSettings.h.in" \
    "$build/generated/BuildSettings.h" 2>&1 <<'EOF'
import re, sys
readme, template, header = (open(path, encoding="utf-8").read() for path in sys.argv[1:])
table = dict(re.findall(r"^\| `(VORLENA_\w+)` \| [^|]* \| `([^`]*)` \|$", readme, re.M))
def default(name):
    return re.sub(r"\$\{(VORLENA_\w+)\}", lambda m: default(m.group(1)), table[name])
names = dict(re.findall(r"(\w+)\[\] = u\"@(VORLENA_\w+)@\";", template))
built = dict(re.findall(r"(\w+)\[\] = u\"(.*)\";", header))
wrong = [f"{setting} is {built.get(name)!r}, the README says {default(setting)!r}"
         for name, setting in names.items() if built.get(name) != default(setting)]
if len(names) < 11 or len(table) < 11 or wrong:
    sys.exit("; ".join(wrong) or "the README's table or the settings header could not be read")
print(f"{len(names)} settings")
EOF
  ); then
    pass "the Windows build and its installer carry the README's settings ($said: the demo's addresses)"
  else
    fail "the Windows build is not on the README's settings: $said"
  fi
}

# The checks from here on run in a network namespace of their own, with its own loopback: the
# stand-ins listen on the built-in addresses, as the demo's do, and the two never meet. Wine's
# server makes the Windows programs' sockets, so it too must start inside: no prefix of this
# check keeps one from outside. Without root a user namespace does the same; where neither can
# be made, the checks share the machine's loopback with whatever listens there.
run_checks_in_own_network() {
  local prefix stage
  for prefix in "$WINEPREFIX" "$desktop_prefix"; do
    WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
    WINEPREFIX=$prefix wineserver -w 2>/dev/null || true
  done
  stage=(env VORLENA_WINDOWS_CHECK_STAGE=checks VORLENA_CHECK_PASSED="$passed"
    VORLENA_CHECK_FAILED="$failed" bash "$root/scripts/test-windows.sh")
  if [ "$(id -u)" -eq 0 ] && unshare --net true 2>/dev/null; then
    exec unshare --net -- bash -c 'ip link set lo up && exec "$@"' own-network "${stage[@]}"
  elif unshare --user --map-root-user --net true 2>/dev/null; then
    exec unshare --user --map-root-user --net -- bash -c 'ip link set lo up && exec "$@"' \
      own-network "${stage[@]}"
  fi
  log "no network namespace could be made: the checks share the machine's loopback (stop a running demo first)"
  exec "${stage[@]}"
}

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

# The tests that cannot run under Wine are left out by the test preset, which says why.
run_unit_tests() {
  local output workbooks=$build/workbooks
  rm -rf "$workbooks"
  mkdir -p "$workbooks"
  output=$(VORLENA_WORKBOOK_COPY=$(winpath "$workbooks") ctest --preset windows-mingw 2>&1) || true
  printf '%s\n' "$output" >"$build/ctest.log"
  local line count total
  while IFS= read -r line; do
    if [[ $line =~ Test\ +#[0-9]+:\ +([^ ]+)\ [.\ ]*(.*) ]]; then
      if [[ ${BASH_REMATCH[2]} == Passed* ]]; then
        pass "${BASH_REMATCH[1]} under Wine"
      else
        fail "${BASH_REMATCH[1]} under Wine: ${BASH_REMATCH[2]} (see $build/ctest.log)"
      fi
    fi
  done <<<"$output"
  count=$(grep -c 'Test *#' <<<"$output" || true)
  total=$(sed -n 's/.* out of \([0-9]*\)$/\1/p' <<<"$output")
  if [ -z "$total" ] || [ "$count" -ne "$total" ]; then
    fail "the unit tests under Wine did not all report (see $build/ctest.log)"
  fi
  local cells
  if cells=$(workbook_cells "$workbooks/chinese-names.xlsx" 2>&1) &&
    [ "$(sort <<<"$cells")" = "$(sort "$workbooks/chinese-names.cells" 2>/dev/null)" ]; then
    pass "the workbook written under Chinese names under Wine reads back with openpyxl"
  else
    fail "the workbook written under Chinese names under Wine: $cells"
  fi
}
# Every byte from 0x80 on, alone and with each byte after it, through both builds. Differences
# are listed; in the assigned two-byte range (where Linux gives one real character) there
# must be none.
compare_code_page() {
  local listing=$build/code-page-936-differences.txt
  "$linux_build/tests/platform/code_page_936_pairs" >"$build/pairs-linux.txt" &&
    wine_run "$build/tests/platform/code_page_936_pairs.exe" |
    tr -d '\r' >"$build/pairs-windows.txt" || return 1
  python3 - "$build/pairs-linux.txt" "$build/pairs-windows.txt" "$listing" <<'EOF'
import sys

def load(path):
    table = {}
    for line in open(path, encoding="ascii"):
        key, _, units = line.rstrip("\n").partition(":")
        table[key] = units.split()
    return table

def in_pair_range(key):
    lead, trail = int(key[:2], 16), int(key[2:], 16)
    return 0x81 <= lead <= 0xFE and 0x40 <= trail <= 0xFE and trail != 0x7F

def assigned(key, units):
    return (len(key) == 4 and in_pair_range(key) and len(units) == 1
            and units[0] != "fffd" and not 0xE000 <= int(units[0], 16) <= 0xF8FF)

linux, windows = load(sys.argv[1]), load(sys.argv[2])
if len(linux) != 128 * 257 or set(linux) != set(windows):
    sys.exit("the two listings do not cover the same bytes")
kinds, bad = {}, []
with open(sys.argv[3], "w", encoding="ascii") as out:
    for key in sorted(linux):
        a, b = linux[key], windows[key]
        if a == b:
            continue
        if assigned(key, a):
            kind = "ASSIGNED"
            bad.append(key)
        elif len(key) == 2:
            kind = "a lone byte at the end"
        elif in_pair_range(key):
            kind = "a pair without a character"
        else:
            kind = "a lead byte before a byte that cannot follow it"
        kinds[kind] = kinds.get(kind, 0) + 1
        out.write(f"{key}: linux {' '.join(a) or '-'}; windows {' '.join(b) or '-'}  [{kind}]\n")
for kind, count in sorted(kinds.items()):
    print(f"  code page 936: {count} differences where {kind}")
if bad:
    print("  differences in the assigned range: " + ", ".join(bad[:20]))
    sys.exit(1)
EOF
}

# --- The Linux stand-ins, for the command line end to end.
standin_pids=()
urls=()
stop_standins() {
  local pid
  for pid in "${standin_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${standin_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  standin_pids=()
}
trap 'stop_standins; stop_desktop' EXIT

wait_ready() {
  local pid=$1 logfile=$2 i
  for i in $(seq 100); do
    if grep -q ': ready$' "$logfile" 2>/dev/null; then return 0; fi
    if ! kill -0 "$pid" 2>/dev/null; then return 1; fi
    sleep 0.1
  done
  return 1
}

start_standins() {
  rm -rf "$e2e/state"
  mkdir -p "$e2e/state"
  "$linux_build/tools/service/vorlena-service" --database "$e2e/state/reports.sqlite" \
    >"$e2e/state/service.log" 2>&1 &
  standin_pids+=("$!")
  wait_ready "$!" "$e2e/state/service.log" || return 1
  "$linux_build/tools/market/vorlena-market" >"$e2e/state/market.log" 2>&1 &
  standin_pids+=("$!")
  wait_ready "$!" "$e2e/state/market.log"
}

# Runs a command line and keeps its standard output, standard error and exit status under
# $e2e/linux or $e2e/windows. The Windows program runs from the install folder without
# WINEPATH: every DLL it needs must lie beside it.
run_linux() {
  local name=$1 status=0
  shift
  mkdir -p "$e2e/linux"
  QT_QPA_PLATFORM=offscreen "$linux_build/src/cli/vorlena-lookup" "$@" \
    >"$e2e/linux/$name.out" 2>"$e2e/linux/$name.err" </dev/null || status=$?
  echo "$status" >"$e2e/linux/$name.status"
}
run_windows() {
  local name=$1 status=0
  shift
  mkdir -p "$e2e/windows"
  env -u WINEPATH "$wine" "$build/dist/vorlena-lookup.exe" "$@" \
    >"$e2e/windows/$name.out" 2>"$e2e/windows/$name.err" </dev/null || status=$?
  echo "$status" >"$e2e/windows/$name.status"
}
same_result() {
  cmp -s "$e2e/linux/$1.out" "$e2e/windows/$1.out" &&
    cmp -s "$e2e/linux/$1.status" "$e2e/windows/$1.status"
}

# The demo offers that need no browser parts: open access, on either market domain.
open_offer_urls() {
  local ids
  ids=$(awk -F '\t' '!/^#/ && $4 == "open" { print $1 }' "$root/tools/market/pages/offers.tsv")
  "$linux_build/tools/market/vorlena-market" --print-demo-urls |
    grep -oE 'https?://[^ ]+/offer/[0-9]+\.html' | grep -F -f <(printf '%s\n' $ids) | sort -u
}

# Cell values of a workbook, one "A1=text" line each, read by Debian's openpyxl.
workbook_cells() {
  /usr/bin/python3 - "$1" <<'EOF'
import sys, openpyxl
for row in openpyxl.load_workbook(sys.argv[1]).active.iter_rows():
    for cell in row:
        if cell.value is not None:
            print(f"{cell.coordinate}={cell.value}")
EOF
}

report_rows() {
  /usr/bin/python3 -c 'import sqlite3, sys
print(sqlite3.connect(sys.argv[1]).execute("select count(*) from reports").fetchone()[0])' \
    "$e2e/state/reports.sqlite"
}

run_command_line() {
  e2e=$build/e2e
  rm -rf "$e2e"
  if [ ! -f "$build/dist/vorlena-lookup.exe" ]; then
    fail "vorlena-lookup.exe is not in the install folder (the command line is not in the core build)"
    return
  fi
  if ! start_standins; then
    fail "the Linux stand-ins did not start (see $e2e/state)"
    return
  fi
  run_windows version --version
  if [ "$(cat "$e2e/windows/version.status")" = 0 ]; then
    pass "dist/vorlena-lookup.exe starts under Wine with only the DLLs beside it"
  else
    fail "dist/vorlena-lookup.exe does not start without WINEPATH (see $e2e/windows/version.err)"
  fi

  local url id form
  mapfile -t urls < <(open_offer_urls)
  if [ "${#urls[@]}" -eq 0 ]; then
    fail "no open demo offer found"
    return
  fi
  for url in "${urls[@]}"; do
    id=${url##*/}
    id=${id%.html}
    for form in lines json; do
      local args=(query "$url")
      if [ "$form" = json ]; then args+=(--json); fi
      run_linux "query-$id-$form" "${args[@]}"
      run_windows "query-$id-$form" "${args[@]}"
      if same_result "query-$id-$form" && [ -s "$e2e/linux/query-$id-$form.out" ]; then
        pass "query $id ($form): the Linux command line's bytes and exit status"
      else
        fail "query $id ($form) differs from Linux: see $e2e/{linux,windows}/query-$id-$form.*"
      fi
    done
  done

  # This build has no browser program: a page that needs it is said once on standard error.
  local redirect
  redirect=$("$linux_build/tools/market/vorlena-market" --print-demo-urls |
    grep -oE 'https?://[^ ]+/offer/[0-9]+\.html' | grep -F -f <(
      awk -F '\t' '!/^#/ && $4 == "script-redirect" { print $1 }' "$root/tools/market/pages/offers.tsv"
    ) | head -n 1) || true
  run_windows no-browser query "$redirect" "$redirect"
  if [ -n "$redirect" ] &&
    [ "$(grep -c '^vorlena-lookup: 浏览器组件未安装，无法打开登录窗口。' "$e2e/windows/no-browser.err")" = 1 ]; then
    pass "without the browser program: said once on standard error for two pages that need it"
  else
    fail "without the browser program: not said once (see $e2e/windows/no-browser.err)"
  fi

  # A batch with Chinese in the names of the list, its folder and the workbook.
  local folder=$e2e/批量查询 linux_cells windows_cells
  mkdir -p "$folder/linux" "$folder/windows"
  printf '%s\r\n' "${urls[@]}" >"$folder/网址列表.txt"
  run_linux batch batch "$folder/网址列表.txt" --output "$folder/linux/商品类目.xlsx"
  run_windows batch batch "$(winpath "$folder/网址列表.txt")" \
    --output "$(winpath "$folder/windows/商品类目.xlsx")"
  linux_cells=$(workbook_cells "$folder/linux/商品类目.xlsx" 2>&1) || linux_cells=
  windows_cells=$(workbook_cells "$folder/windows/商品类目.xlsx" 2>&1) || windows_cells=
  if [ "$(cat "$e2e/windows/batch.status")" = 0 ] && [ -n "$windows_cells" ] &&
    [ "$linux_cells" = "$windows_cells" ]; then
    pass "batch: the workbook under its Chinese name holds the Linux workbook's cells"
  else
    fail "batch: status $(cat "$e2e/windows/batch.status"); the workbooks differ or are missing (see $e2e/windows/batch.err)"
  fi

  local before after
  before=$(report_rows)
  run_windows report report --kind 1 "${urls[0]}"
  after=$(report_rows)
  run_linux report report --kind 1 "${urls[0]}"
  if [ "$(cat "$e2e/windows/report.status")" = 0 ] && [ "$after" -eq $((before + 1)) ] &&
    same_result report; then
    pass "report: lands in the service's database, with the Linux command line's message"
  else
    fail "report: status $(cat "$e2e/windows/report.status"), reports $before -> $after (see $e2e/windows/report.err)"
  fi

  # In the users' locale the program speaks Chinese, with the texts of the install folder's
  # translations\, byte for byte as the Linux one does.
  chinese_locale
  # (bash itself has no such locale: its warning is dropped)
  LOCPATH=$desktop_locale LANGUAGE= LC_ALL=zh_CN.UTF-8 run_linux help-chinese --help 2>/dev/null
  LOCPATH=$desktop_locale LANGUAGE= LC_ALL=zh_CN.UTF-8 run_windows help-chinese --help 2>/dev/null
  if same_result help-chinese && grep -q '^用法：vorlena-lookup ' "$e2e/windows/help-chinese.out"; then
    pass "in a Chinese locale: the help in Chinese, the Linux command line's bytes"
  else
    fail "in a Chinese locale: the help differs from Linux's or is not Chinese (see $e2e/{linux,windows}/help-chinese.*)"
  fi
}

# --- The installer: made from the install folder, then installed, used and uninstalled
# silently under Wine. The installer's exit status says nothing under Wine (a wrong target
# still exits 0), so the files and the registry are what is checked.
installer_limit=$((25 * 1024 * 1024))

make_installer() {
  local version
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  installer=$build/Vorlena-$version-win64.exe
  log "the installer (makensis, about half a minute)"
  cmake -DDIST="$build/dist" -DVERSION="$version" -DOUTPUT="$build" \
    -DSTRIP="$(command -v $mingw-strip)" -P "$root/packaging/windows/MakeInstaller.cmake" \
    >"$build/installer.log" 2>&1
}

# A folder of the prefix's user as a Linux path (%LOCALAPPDATA%, %APPDATA%, ...).
wine_folder() {
  local windows
  windows=$("$wine" cmd /c echo "%$1%" 2>/dev/null | tr -d '\r') || return 0
  "$wine" winepath -u "$windows" 2>/dev/null | tr -d '\r' | sed 's:/$::' || true
}

uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vorlena'
# A registry value as text (strings as they are, numbers in decimal), nothing when it is
# missing. Read from `reg export`, which writes UTF-16: `reg query` prints through the
# console's code page and loses the Chinese.
registry_value() {
  local file=$build/registry-export.reg
  rm -f "$file"
  "$wine" reg export "$1" "$(winpath "$file")" /y >/dev/null 2>&1 || return 0
  python3 - "$file" "$2" <<'EOF' || true
import sys
text = open(sys.argv[1], encoding="utf-16").read().replace("\\\n  ", "")
for line in text.splitlines():
    name, sep, value = line.partition("=")
    if not sep or name.strip('"').lower() != sys.argv[2].lower():
        continue
    if value.startswith('"'):
        print(value[1:-1].replace('\\"', '"').replace("\\\\", "\\"))
    elif value.startswith("dword:"):
        print(int(value[6:], 16))
    elif value.startswith("hex(2):"):
        data = bytes(int(b, 16) for b in value[7:].replace(",", " ").split())
        print(data.decode("utf-16-le").rstrip("\0"))
EOF
}

# Every file of the installer's staging folder, and no other, in the install folder.
same_files() {
  diff <(cd "$build/installer-files" && find . -type f | sort) \
    <(cd "$1" && find . -type f ! -name uninstall.exe ! -name vorlena.ico | sort) >/dev/null
}

# Waits (at most 30 s) until the folder is gone: the uninstaller returns before it has
# finished.
wait_gone() {
  local i
  for i in $(seq 150); do
    if [ ! -e "$1" ]; then return 0; fi
    sleep 0.2
  done
  return 1
}

# The installer's PATH edit (packaging/windows/UserPath.nsh) on sample texts: the check
# program UserPathCheck.nsi writes a line for each and FAIL lines for the wrong ones.
check_user_path_edit() {
  local check=$build/UserPathCheck.exe report=$build/user-path-check.txt
  rm -f "$check" "$report"
  if ! (cd "$root/packaging/windows" &&
    makensis -V2 -INPUTCHARSET UTF8 -DOUTFILE="$check" UserPathCheck.nsi) \
    >"$build/user-path-check.log" 2>&1; then
    fail "the PATH edit's check program (see $build/user-path-check.log)"
    return
  fi
  "$wine" "$check" "/REPORT=$(winpath "$report")" >>"$build/user-path-check.log" 2>&1 || true
  if [ -s "$report" ] && ! grep -q '^FAIL' "$report"; then
    pass "the installer's PATH edit: $(grep -c '^PASS' "$report") sample PATHs, the user's text kept"
  else
    fail "the installer's PATH edit (see $report): $(grep '^FAIL' "$report" 2>/dev/null | tr -d '\r' | head -3 | tr '\n' ' ')"
  fi
}

check_installer() {
  if ! make_installer; then
    fail "the installer (see $build/installer.log)"
    return
  fi
  local size
  size=$(stat -c %s "$installer")
  if [ "$size" -le "$installer_limit" ]; then
    pass "installer ${installer##*/}: $((size / 1024)) KiB, within 25 MB"
  else
    fail "installer ${installer##*/}: $((size / 1024)) KiB, over 25 MB"
  fi
  # Stripped, a program keeps only the symbols of its imports (type I).
  local unstripped
  unstripped=$(find "$build/installer-files" -iname '*.exe' -o -iname '*.dll' | while read -r file; do
    if "$mingw-nm" "$file" 2>/dev/null | awk '$(NF - 1) != "I"' | grep -q .; then echo "${file##*/}"; fi
  done)
  if [ -z "$unstripped" ]; then
    pass "the installer's programs and DLLs are stripped"
  else
    fail "the installer holds programs or DLLs with symbols: $unstripped"
  fi

  # In the desktop prefix, so that the installed window can be seen.
  if ! start_desktop 96; then
    fail "Xvfb did not start for the installer (see $build/xvfb.log)"
    return
  fi
  local WINEPREFIX=$desktop_prefix DISPLAY=$display LOCPATH=$desktop_locale LANG=zh_CN.UTF-8
  export WINEPREFIX DISPLAY LOCPATH LANG

  local local_data roaming_data folder data
  local_data=$(wine_folder LOCALAPPDATA)
  roaming_data=$(wine_folder APPDATA)
  folder=$local_data/Programs/Vorlena
  if [ -z "$local_data" ] || [ -z "$roaming_data" ]; then
    fail "the Wine prefix's application data folders are unknown"
    return
  fi
  rm -rf "$folder"
  "$wine" reg delete "$uninstall_key" /f >/dev/null 2>&1 || true

  # Installed as the user, with the command line's folder put on the PATH beside the user's
  # own entries, which stay as they are (unexpanded).
  local own_path='C:\Tools;%USERPROFILE%\bin' windows_folder
  windows_folder="$("$wine" cmd /c echo '%LOCALAPPDATA%' 2>/dev/null | tr -d '\r')\Programs\Vorlena"
  "$wine" reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d "$own_path" /f >/dev/null 2>&1
  "$wine" "$installer" /S /ADDTOPATH >"$build/installer-run.log" 2>&1 || true
  if same_files "$folder"; then
    pass "installed into %LOCALAPPDATA%\\Programs\\Vorlena, every file of the installer"
  else
    fail "the installed files differ from the installer's (in $folder)"
  fi
  local name value ok=1
  for name in DisplayName DisplayVersion Publisher DisplayIcon UninstallString EstimatedSize; do
    value=$(registry_value "$uninstall_key" "$name")
    if [ -z "$value" ]; then
      ok=0
      echo "  Apps & features: no $name" >&2
    fi
  done
  if [ $ok = 1 ] && [ "$(registry_value "$uninstall_key" DisplayName)" = "Vorlena商品类目查询" ]; then
    pass "Apps & features entry: name, version, publisher, icon, size, uninstaller"
  else
    fail "Apps & features entry incomplete under $uninstall_key"
  fi
  if [ "$(registry_value 'HKCU\Environment' Path)" = "$own_path;$windows_folder" ]; then
    pass "the install folder is on the user's PATH once, after the user's own entries"
  else
    fail "the install folder is not on the user's PATH once: $(registry_value 'HKCU\Environment' Path)"
  fi
  if [ -f "$folder/Vorlena商品类目查询.exe" ]; then
    local shortcut
    for shortcut in "$(wine_folder APPDATA)/Microsoft/Windows/Start Menu/Programs" \
      "$(wine_folder USERPROFILE)/Desktop"; do
      if [ -f "$shortcut/Vorlena商品类目查询.lnk" ]; then
        pass "shortcut Vorlena商品类目查询 in ${shortcut##*/}"
      else
        fail "no shortcut Vorlena商品类目查询.lnk in $shortcut"
      fi
    done
  fi

  # The uninstaller as a user meets it: past its first page, the components page says
  # nothing of the space needed (uninstalling takes none).
  local texts=$build/tests/packaging/window_texts.exe page=$build/uninstaller-page.txt i
  local uninstaller="$title 卸载"
  rm -f "$page"
  if [ -f "$folder/uninstall.exe" ] && [ -f "$texts" ]; then
    "$wine" "$folder/uninstall.exe" >>"$build/installer-run.log" 2>&1 &
    if "$wine" "$texts" "$uninstaller" --click 1 >/dev/null 2>&1; then
      for i in $(seq 100); do
        "$wine" "$texts" "$uninstaller" 2>/dev/null | tr -d '\r' >"$page" || true
        # The components' tree (1032) is on the page.
        if grep -q $'^1032\t' "$page"; then break; fi
        sleep 0.1
      done
    fi
    "$wine" "$texts" "$uninstaller" --click 2 >/dev/null 2>&1 || true
    "$wine" "$texts" "$uninstaller" --gone >/dev/null 2>&1 || true
  fi
  if grep -q $'^1032\t' "$page" 2>/dev/null && ! grep -q '所需空间' "$page"; then
    pass "the uninstaller's components page shows no space needed"
  else
    fail "the uninstaller's components page: not reached, or it shows the space needed (see $page)"
  fi

  # The installed window, started by its Start-menu shortcut as a user starts it.
  local menu_shortcut="$roaming_data/Microsoft/Windows/Start Menu/Programs/$title.lnk" start id
  if [ -f "$folder/$title.exe" ]; then
    start=$(date +%s%N)
    # In the background: when the shortcut cannot be followed, start waits on a message box.
    "$wine" start /unix "$menu_shortcut" >"$build/installed-window.log" 2>&1 &
    if id=$(window_shown); then
      installed_show_ms=$((($(date +%s%N) - start) / 1000000))
      pass "the installed window starts from its shortcut: its title appears after $installed_show_ms ms"
    else
      fail "the installed window's title did not appear (see $build/installed-window.log)"
    fi
    # Ended with everything else of this prefix before it is uninstalled.
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
  fi

  # The installed command line, from its own folder, against the stand-ins.
  local url=${urls[0]} status=0
  env -u WINEPATH "$wine" "$folder/vorlena-lookup.exe" query "$url" \
    >"$e2e/windows/installed-query.out" 2>"$e2e/windows/installed-query.err" </dev/null || status=$?
  run_linux installed-query query "$url"
  if [ "$status" = "$(cat "$e2e/linux/installed-query.status")" ] &&
    [ -s "$e2e/linux/installed-query.out" ] &&
    cmp -s "$e2e/linux/installed-query.out" "$e2e/windows/installed-query.out"; then
    pass "the installed vorlena-lookup.exe: the Linux command line's lines for one query"
  else
    fail "the installed vorlena-lookup.exe: status $status (see $e2e/windows/installed-query.*)"
  fi

  # The user's data, made as the programs make it; an upgrade and an uninstall keep it.
  data=("$roaming_data/Vorlena/Vorlena/web/client-cookies" "$local_data/Vorlena/Vorlena/cache/web/index")
  mkdir -p "${data[0]%/*}" "${data[1]%/*}"
  printf 'cookie\n' >"${data[0]}"
  printf 'cache\n' >"${data[1]}"
  touch "$folder/own-notes.txt"
  "$wine" "$installer" /S >>"$build/installer-run.log" 2>&1 || true
  rm -f "$folder/own-notes.txt"
  if same_files "$folder" && [ -f "${data[0]}" ] && [ -f "${data[1]}" ] &&
    [ "$(registry_value 'HKCU\Environment' Path)" = "$own_path;$windows_folder" ]; then
    pass "installing over the installed version: files renewed, user data kept, PATH choice kept"
  else
    fail "installing over the installed version: files, user data or PATH entry wrong"
  fi

  "$wine" "$folder/uninstall.exe" /S >>"$build/installer-run.log" 2>&1 || true
  if wait_gone "$folder"; then
    pass "uninstalled silently: no program file left"
  else
    fail "uninstalled silently: left in $folder: $(cd "$folder" && find . -type f | head -5 | tr '\n' ' ')"
  fi
  if [ -f "${data[0]}" ] && [ -f "${data[1]}" ] &&
    [ -z "$(registry_value "$uninstall_key" DisplayName)" ] &&
    [ "$(registry_value 'HKCU\Environment' Path)" = "$own_path" ] &&
    [ ! -e "$roaming_data/Microsoft/Windows/Start Menu/Programs/Vorlena商品类目查询.lnk" ]; then
    pass "after uninstalling: user data kept; entry, PATH entry and shortcuts gone"
  else
    fail "after uninstalling: user data lost, or entry, PATH entry or shortcut left"
  fi

  # Asked to, the uninstaller removes the user's data too.
  "$wine" "$installer" /S >>"$build/installer-run.log" 2>&1 || true
  if [ -f "$folder/uninstall.exe" ]; then
    "$wine" "$folder/uninstall.exe" /S /REMOVEUSERDATA >>"$build/installer-run.log" 2>&1 || true
  fi
  if wait_gone "$folder" && wait_gone "$roaming_data/Vorlena" && wait_gone "$local_data/Vorlena"; then
    pass "uninstalled with its user-data box ticked: program files and user data gone"
  else
    fail "uninstalled with its user-data box ticked: program files or user data left"
  fi

  # A user PATH that ends in ";" keeps it: the entry goes in before that ";", and the
  # uninstaller takes out the entry alone.
  local with_entry
  "$wine" reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d "$own_path;" /f >/dev/null 2>&1
  "$wine" "$installer" /S /ADDTOPATH >>"$build/installer-run.log" 2>&1 || true
  with_entry=$(registry_value 'HKCU\Environment' Path)
  if [ -f "$folder/uninstall.exe" ]; then
    "$wine" "$folder/uninstall.exe" /S >>"$build/installer-run.log" 2>&1 || true
    wait_gone "$folder" || true
  fi
  if [ "$with_entry" = "$own_path;$windows_folder;" ] &&
    [ "$(registry_value 'HKCU\Environment' Path)" = "$own_path;" ]; then
    pass "a user PATH ending in \";\": the entry added before it, and only the entry taken out"
  else
    fail "a user PATH ending in \";\": [$with_entry] installed, [$(registry_value 'HKCU\Environment' Path)] uninstalled"
  fi

  # A PATH longer than the installer's strings is left whole rather than cut.
  local long_path
  long_path="$own_path$(printf ';C:\\Tools\\%04d' $(seq 100))"
  "$wine" reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d "$long_path" /f >/dev/null 2>&1
  "$wine" "$installer" /S /ADDTOPATH >>"$build/installer-run.log" 2>&1 || true
  if same_files "$folder" && [ "$(registry_value 'HKCU\Environment' Path)" = "$long_path" ]; then
    pass "a user PATH of ${#long_path} characters: installed, the PATH left whole"
  else
    fail "a user PATH of ${#long_path} characters: not installed, or the PATH changed"
  fi
  if [ -f "$folder/uninstall.exe" ]; then
    "$wine" "$folder/uninstall.exe" /S >>"$build/installer-run.log" 2>&1 || true
    wait_gone "$folder" || true
  fi
  "$wine" reg delete 'HKCU\Environment' /v Path /f >/dev/null 2>&1 || true
  stop_desktop
}

# --- The window on a virtual X server, through Wine's X11 driver, in a prefix of its own (the
# tests' prefix draws nowhere), made fresh in a Chinese locale: that gives it the users' ANSI
# code page 936, without which Wine's shell cannot follow a shortcut to a Chinese file name.
# Xvfb takes a free display; the window's size at 96 DPI is the twips table's, at 144 DPI
# (LogPixels) one and a half times it.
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
new_desktop_prefix() {
  rm -rf "$desktop_prefix"
  chinese_locale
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

# The window's own tests with the real windows platform plugin on the X server. At 144 DPI
# the layout test compares places and sizes only: its colour check reads the ink of text that
# is drawn at one and a half times, whose antialiasing leaves no pixel of the pure colour.
window_tests_on_screen() {
  local dpi=$1 test functions=()
  for test in app/form1_test app/captions_fit_test desktop/appearance_test; do
    functions=()
    if [ "$dpi" != 96 ] && [ "$test" = app/form1_test ]; then
      functions=(windowTitleAndClientArea everyDrawnControlAndNothingElse control label1WrapsInsideItsBox
        frame5LiesOverTheResultLines)
    fi
    if desktop env -u QT_QPA_PLATFORM "$build/wine-run" "$build/tests/$test.exe" "${functions[@]}" \
      >"$build/window-$dpi-${test##*/}.log" 2>&1; then
      pass "${test##*/} on the windows platform at $dpi DPI"
    else
      fail "${test##*/} on the windows platform at $dpi DPI (see $build/window-$dpi-${test##*/}.log)"
    fi
  done
}

# Copies a result line from the window as a user does: click, select all, copy.
copied_line() {
  local x=$1 y=$2
  desktop xdotool mousemove --sync "$x" "$y" click 1
  desktop xdotool key ctrl+a ctrl+c
  sleep 0.3
  desktop xclip -o -selection clipboard 2>/dev/null || true
}

check_window() {
  local dpi id size start shown expected
  if [ ! -f "$build/dist/$title.exe" ]; then
    fail "the window is not in the install folder"
    return
  fi
  new_desktop_prefix
  for dpi in 96 144; do
    if ! start_desktop "$dpi"; then
      fail "Xvfb did not start (see $build/xvfb.log)"
      return
    fi
    window_tests_on_screen "$dpi"
    start=$(date +%s%N)
    desktop env -u WINEPATH "$wine" "$build/dist/$title.exe" >"$build/window-$dpi.log" 2>&1 &
    if id=$(window_shown); then
      shown=$((($(date +%s%N) - start) / 1000000))
      [ "$dpi" = 96 ] && first_show_ms=$shown
      sleep 1
      desktop import -window root "$build/window-$dpi.png"
      size=$(window_size "$id")
      if [ "$dpi" = 96 ]; then expected=773x254; else expected=1160x381; fi
      if [ "$size" = "$expected" ]; then
        pass "the window at $dpi DPI: shown in $shown ms, $size as laid out (picture: $build/window-$dpi.png)"
      else
        fail "the window at $dpi DPI is $size, not $expected (picture: $build/window-$dpi.png)"
      fi
      if [ "$dpi" = 96 ]; then
        query_in_window "$id"
        batch_in_window "$id"
      fi
    else
      fail "the window's title did not appear at $dpi DPI (see $build/window-$dpi.log)"
    fi
    stop_desktop
  done
}

# A query typed into Text2 against the stand-ins: the Linux command line's two lines.
query_in_window() {
  local id=$1 position x y url=${urls[0]} name category
  position=$(window_position "$id")
  x=${position%,*}
  y=${position#*,}
  desktop xdotool mousemove --sync $((x + 188)) $((y + 36)) click 1
  desktop xdotool type --delay 5 "$url"
  desktop xdotool key Return
  run_linux window-query query "$url"
  # Until both lines are results: a click that has not yet moved the focus copies Text2.
  local i
  for i in $(seq 60); do
    name=$(copied_line $((x + 45)) $((y + 92)))
    category=$(copied_line $((x + 45)) $((y + 130)))
    if [[ $name == 商品名：* && $category == 商品类目：?* ]]; then break; fi
    sleep 0.2
  done
  desktop import -window root "$build/window-query.png"
  if [ "$name"$'\n'"$category" = "$(tr -d '\r' <"$e2e/linux/window-query.out")" ]; then
    pass "a query typed into Text2: the Linux command line's two lines (picture: $build/window-query.png)"
  else
    fail "a query typed into Text2 gave \"$name\" / \"$category\" (picture: $build/window-query.png)"
  fi
}

# A batch as a user starts it: 批量查询, the URL list named in Windows' own open dialog; the
# workbook lands in the Documents folder under its Chinese name and holds the Linux command
# line's cells for the same list.
batch_in_window() {
  local id=$1 position x y list=$e2e/window-urls.txt documents book i linux_cells window_cells
  position=$(window_position "$id")
  x=${position%,*}
  y=${position#*,}
  printf '%s\r\n' "${urls[@]}" >"$list"
  documents=$(desktop "$wine" cmd /c echo "%USERPROFILE%\\Documents" 2>/dev/null | tr -d '\r')
  documents=$(desktop "$wine" winepath -u "$documents" 2>/dev/null | tr -d '\r' | sed 's:/$::')
  mkdir -p "$documents"
  find -L "$documents" -maxdepth 1 -name '商品类目查询_*.xlsx' -delete 2>/dev/null || true
  desktop xdotool mousemove --sync $((x + 488)) $((y + 36)) click 1
  # The dialog opens with the focus in its file name box.
  for i in $(seq 100); do
    if desktop xdotool search --onlyvisible --name '打开|Open|URL' >/dev/null 2>&1; then break; fi
    sleep 0.1
  done
  sleep 1
  desktop xdotool type --delay 5 "$(winpath "$list")"
  desktop xdotool key Return
  book=
  for i in $(seq 300); do
    book=$(find -L "$documents" -maxdepth 1 -name '商品类目查询_*.xlsx' 2>/dev/null | head -n 1)
    # Written whole: openpyxl reads it.
    if [ -n "$book" ] && workbook_cells "$book" >/dev/null 2>&1; then break; fi
    book=
    sleep 0.2
  done
  desktop import -window root "$build/window-batch.png"
  run_linux window-batch batch "$list" --output "$e2e/window-batch-linux.xlsx"
  linux_cells=$(workbook_cells "$e2e/window-batch-linux.xlsx" 2>&1) || linux_cells=
  window_cells=
  [ -n "$book" ] && window_cells=$(workbook_cells "$book" 2>&1)
  if [ -n "$window_cells" ] && [ "$window_cells" = "$linux_cells" ]; then
    pass "a batch from the window: $(basename "$book") in the Documents folder holds the Linux workbook's cells"
  else
    fail "a batch from the window: no workbook in $documents with the Linux cells (picture: $build/window-batch.png)"
  fi
}

if [ "${VORLENA_WINDOWS_CHECK_STAGE:-}" != checks ]; then
  if [ "${1:-}" != "--no-install" ]; then
    install_packages
  fi
  mkdir -p "$build"
  third_party=$("$root/scripts/windows-third-party.sh")
  eval "$third_party"

  if ! build_windows; then
    fail "the Windows build (see $build/build.log)"
    summary
    exit 1
  fi
  rm -rf "$build/dist"
  if cmake --install "$build" --component vorlena >"$build/install.log" 2>&1; then
    pass "install folder $build/dist with the DLLs its programs need"
  else
    fail "install folder (see $build/install.log)"
  fi
  check_readme_settings
  if ! build_linux; then
    fail "the Linux build to compare with (see $linux_build.build.log)"
    summary
    exit 1
  fi
  run_checks_in_own_network
fi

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

run_unit_tests
if compare_code_page; then
  pass "code page 936: the same text as on Linux for every assigned two-byte character"
else
  fail "code page 936 differs from Linux (see $build/code-page-936-differences.txt)"
fi
run_command_line
check_user_path_edit
if [ "${#urls[@]}" -gt 0 ]; then
  check_window
  check_installer
else
  fail "the installer is not checked: the command line end to end did not get that far"
fi
stop_standins
summary
