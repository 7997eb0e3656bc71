#!/usr/bin/env bash
# The Windows check: cross-compiles Qt (qtbase), zlib and libxlsxwriter from Debian's source
# packages with mingw-w64, then the project's core, its unit tests and vorlena-lookup; runs
# them under Wine, the command line end to end against the Linux stand-ins, and compares its
# output with the Linux command line's. Leaves an install folder in build-windows/dist/.
# The third-party builds are cached by version in $VORLENA_WINDOWS_CACHE.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-windows
linux_build=$root/build-win-linux
jobs=$(($(nproc) > 8 ? 8 : $(nproc)))
toolchain=$root/cmake/MinGW-w64-x86_64.cmake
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
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools \
    wine wine64 \
    qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools \
    libqt6opengl6-dev libgl-dev libqt6sql6-sqlite libxlsxwriter-dev \
    cmake ninja-build g++ pkg-config dpkg-dev python3-openpyxl sqlite3 file curl
}

# --- Cache of the third-party builds, keyed by source version.
cache=${VORLENA_WINDOWS_CACHE:-/var/cache/vorlena-windows}
if ! mkdir -p "$cache" 2>/dev/null || [ ! -w "$cache" ]; then
  if ! { "${sudo[@]}" mkdir -p "$cache" && "${sudo[@]}" chown "$(id -u):$(id -g)" "$cache"; }; then
    cache=${XDG_CACHE_HOME:-$HOME/.cache}/vorlena-windows
    mkdir -p "$cache"
  fi
fi

# The versions of a source package that the source list offers, newest first. (A security
# update may be listed but not fetchable from the source list: the next one is tried.)
source_versions() {
  apt-cache showsrc "$1" | sed -n 's/^Version: //p' | sort -V -r -u
}

# Folder names carry a version without its epoch (no colon in a path).
key() { printf '%s' "${1#*:}"; }

# Sets `version` to the first of the given versions that has a finished build in
# $cache/$1-<key>, or fails.
cached_build() {
  local base=$1 v
  shift
  for v in "$@"; do
    if [ -f "$cache/$base-$(key "$v")/.done" ]; then
      version=$v
      return 0
    fi
  done
  return 1
}

# Unpacks the first fetchable of the given versions of source package $1 into
# $cache/src/$1-<key> and sets `version` and `src`.
fetch_source() {
  local name=$1 v dir tmp
  shift
  for v in "$@"; do
    src=$cache/src/$name-$(key "$v")
    version=$v
    if [ -f "$src/.unpacked" ]; then return 0; fi
    tmp=$src.tmp
    rm -rf "$src" "$tmp"
    mkdir -p "$tmp"
    if (cd "$tmp" && apt-get source --only-source "$name=$v" >/dev/null 2>"$tmp.log"); then
      dir=$(find "$tmp" -mindepth 1 -maxdepth 1 -type d | head -n 1)
      mv "$dir" "$src"
      rm -rf "$tmp" "$tmp.log"
      touch "$src/.unpacked"
      return 0
    fi
    log "source package $name $v could not be fetched, trying an older one"
    rm -rf "$tmp"
  done
  echo "no version of the source package $name could be fetched" >&2
  return 1
}

build_qtbase() {
  # The host tools come from Debian's Qt packages: the same version, if the list has it.
  local versions build_dir
  mapfile -t versions < <(
    dpkg-query -W -f='${source:Version}\n' qt6-base-dev-tools 2>/dev/null
    source_versions qt6-base
  )
  if cached_build qtbase "${versions[@]}"; then
    qt_prefix=$cache/qtbase-$(key "$version")
    return
  fi
  fetch_source qt6-base "${versions[@]}"
  qt_prefix=$cache/qtbase-$(key "$version")
  build_dir=$cache/build/qtbase-$(key "$version")
  log "qtbase $version for Windows (a few minutes)"
  rm -rf "$build_dir" "$qt_prefix"
  cmake -S "$src" -B "$build_dir" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$qt_prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DFEATURE_gui=OFF -DFEATURE_widgets=OFF -DFEATURE_icu=OFF -DFEATURE_openssl=OFF \
    -DFEATURE_sql=OFF -DFEATURE_dbus=OFF \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF >"$build_dir.configure.log"
  cmake --build "$build_dir" --parallel "$jobs" >"$build_dir.build.log"
  cmake --install "$build_dir" >/dev/null
  touch "$qt_prefix/.done"
}

build_zlib() {
  local versions build_dir
  mapfile -t versions < <(source_versions zlib)
  if cached_build zlib "${versions[@]}"; then
    zlib_prefix=$cache/zlib-$(key "$version")
    return
  fi
  fetch_source zlib "${versions[@]}"
  zlib_prefix=$cache/zlib-$(key "$version")
  build_dir=$cache/build/zlib-$(key "$version")
  log "zlib $version for Windows"
  rm -rf "$build_dir" "$zlib_prefix"
  cmake -S "$src" -B "$build_dir" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$zlib_prefix" >"$build_dir.log"
  # The source package lacks win32/zlib1.rc, which the shared library needs: static only.
  cmake --build "$build_dir" --parallel "$jobs" --target zlibstatic >>"$build_dir.log"
  mkdir -p "$zlib_prefix/lib" "$zlib_prefix/include"
  cp "$build_dir/libzlibstatic.a" "$zlib_prefix/lib/libz.a"
  cp "$src/zlib.h" "$build_dir/zconf.h" "$zlib_prefix/include/"
  touch "$zlib_prefix/.done"
}

# MinGW defines _WIN32, but libxlsxwriter undefines it there, so that file names go through
# the ANSI code page and a Chinese workbook name comes out garbled; and it builds minizip's
# wide-character file functions (iowin32.c) for MSVC only. Both made like an MSVC build.
patch_libxlsxwriter() {
  local src=$1
  python3 - "$src" <<'EOF'
import pathlib, re, sys
src = pathlib.Path(sys.argv[1])
for name in ("src/utility.c", "src/packager.c"):
    path = src / name
    text = path.read_text()
    new = re.sub(r"#ifdef __MINGW32__\s*\n#undef _WIN32\s*\n#endif\s*\n", "", text)
    if new == text:
        sys.exit(f"{name}: the MinGW lines were not found")
    path.write_text(new)
cmake = src / "CMakeLists.txt"
text = cmake.read_text()
new = re.sub(r"if\s*\(\s*MSVC\s*\)(\s*\n\s*list\s*\(\s*APPEND\s+LXW_SOURCES[^)]*iowin32)",
             r"if(WIN32)\1", text)
if new == text:
    sys.exit("CMakeLists.txt: the iowin32.c condition was not found")
cmake.write_text(new)
EOF
}

build_libxlsxwriter() {
  # Keyed by its own version and zlib's, which it links statically.
  local versions keyed=() v build_dir
  mapfile -t versions < <(source_versions libxlsxwriter)
  for v in "${versions[@]}"; do keyed+=("$v-zlib-${zlib_prefix##*/zlib-}"); done
  if cached_build libxlsxwriter "${keyed[@]}"; then
    xlsx_prefix=$cache/libxlsxwriter-$(key "$version")
    return
  fi
  fetch_source libxlsxwriter "${versions[@]}"
  xlsx_prefix=$cache/libxlsxwriter-$(key "$version")-zlib-${zlib_prefix##*/zlib-}
  build_dir=$cache/build/libxlsxwriter-$(key "$version")
  log "libxlsxwriter $version for Windows"
  if [ ! -f "$src/.patched" ]; then
    patch_libxlsxwriter "$src"
    touch "$src/.patched"
  fi
  rm -rf "$build_dir" "$xlsx_prefix"
  cmake -S "$src" -B "$build_dir" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_FIND_ROOT_PATH="$zlib_prefix" -DZLIB_ROOT="$zlib_prefix" \
    -DCMAKE_INSTALL_PREFIX="$xlsx_prefix" -DBUILD_SHARED_LIBS=OFF \
    -DUSE_SYSTEM_MINIZIP=OFF >"$build_dir.log"
  cmake --build "$build_dir" --parallel "$jobs" >>"$build_dir.log"
  cmake --install "$build_dir" >>"$build_dir.log"
  touch "$xlsx_prefix/.done"
}

# --- The checks. Each one passes or fails; the last line counts them.
passed=0
failed=0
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

build_windows() {
  log "the project's core, its tests and the command line for Windows"
  PKG_CONFIG_LIBDIR=$xlsx_prefix/lib/pkgconfig PKG_CONFIG_PATH='' \
    cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_FIND_ROOT_PATH="$qt_prefix;$zlib_prefix;$xlsx_prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DWITH_DESKTOP=OFF -DWITH_TOOLS=OFF -DWITH_TESTS=ON \
    -DCMAKE_INSTALL_PREFIX="$build/dist" -DCMAKE_INSTALL_BINDIR=. >"$build/configure.log" &&
    cmake --build "$build" --parallel "$jobs" >"$build/build.log"
}

build_linux() {
  log "the Linux command line and stand-ins to compare with"
  cmake -S "$root" -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWITH_TESTS=ON \
    >"$linux_build.configure.log" &&
    cmake --build "$linux_build" --parallel "$jobs" --target \
      vorlena_cli vorlena_service vorlena_market code_page_936_pairs >"$linux_build.build.log"
}

# Wine in a prefix of this build's own, without its desktop integration.
export WINEPREFIX=$build/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# QtTest and qDebug write to the debugger without a console; Wine strips the WINE prefix.
export WINEQT_FORCE_STDERR_LOGGING=1
if command -v wine >/dev/null; then wine=wine; else wine=/usr/lib/wine/wine64; fi
winpath() { "$wine" winepath -w "$1" 2>/dev/null | tr -d '\r'; }

# The tests in the build folder find Qt's and the compiler's DLLs through WINEPATH; the
# install folder must do without it.
build_wine_path() {
  local gcc_dir pthread_dir
  gcc_dir=$(dirname "$("$mingw-g++-posix" -print-file-name=libstdc++-6.dll)")
  pthread_dir=$(dirname "$("$mingw-g++-posix" -print-file-name=libwinpthread-1.dll)")
  printf '%s;%s;%s' "$(winpath "$qt_prefix/bin")" "$(winpath "$gcc_dir")" "$(winpath "$pthread_dir")"
}

# Left out under Wine: xlsx_spreadsheet_test and batch_run_test read their workbooks back
# with Linux's openpyxl, which a Windows process cannot start (xlsx_chinese_names_test leaves
# its workbook for the check below instead, and the batch end to end compares workbooks);
# layer_includes_fixture_test needs the desktop modules' headers; package_contents_test
# inspects the Debian package.
not_under_wine='^(xlsx_spreadsheet_test|batch_run_test|layer_includes_fixture_test|package_contents_test)$'

run_unit_tests() {
  local output workbooks=$build/workbooks
  rm -rf "$workbooks"
  mkdir -p "$workbooks"
  output=$(cd "$build" && WINEPATH=$(build_wine_path) VORLENA_WORKBOOK_COPY=$(winpath "$workbooks") \
    ctest --output-on-failure --timeout 300 -E "$not_under_wine" 2>&1) || true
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
    WINEPATH=$(build_wine_path) "$wine" "$build/tests/platform/code_page_936_pairs.exe" |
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
stop_standins() {
  local pid
  for pid in "${standin_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${standin_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  standin_pids=()
}
trap stop_standins EXIT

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

  local urls url id form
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
  stop_standins
}

if [ "${1:-}" != "--no-install" ]; then
  install_packages
fi
mkdir -p "$cache/src" "$cache/build" "$build"
build_qtbase
build_zlib
build_libxlsxwriter
log "third-party libraries: $qt_prefix $zlib_prefix $xlsx_prefix"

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
if ! build_linux; then
  fail "the Linux build to compare with (see $linux_build.build.log)"
  summary
  exit 1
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

run_unit_tests
if compare_code_page; then
  pass "code page 936: the same text as on Linux for every assigned two-byte character"
else
  fail "code page 936 differs from Linux (see $build/code-page-936-differences.txt)"
fi
run_command_line
summary
