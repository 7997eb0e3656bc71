#!/usr/bin/env bash
# The third-party libraries of the Windows build: Qt (qtbase with Gui and Widgets), zlib and
# libxlsxwriter, cross-compiled with mingw-w64 from Debian's source packages. Each is built
# once per source version into $VORLENA_WINDOWS_CACHE (default /var/cache/vorlena-windows),
# because qtbase alone takes half an hour on two cores; later runs take the cached build.
# Messages go to standard error; standard output says, as shell assignments, where the
# libraries are and what the project's build needs:
#   eval "$(scripts/windows-third-party.sh)"
#   PKG_CONFIG_LIBDIR=$VORLENA_WINDOWS_PKG_CONFIG_LIBDIR PKG_CONFIG_PATH= cmake \
#     --preset windows-mingw -DCMAKE_FIND_ROOT_PATH="$VORLENA_WINDOWS_FIND_ROOT_PATH"
# It needs what scripts/test-windows.sh installs first (mingw-w64, Debian's Qt host tools, a
# deb-src source list), and is run by its step `build`.
set -euo pipefail
if [ $# -gt 0 ]; then
  # It takes no arguments: its header says how it is used.
  sed -n '2,/^set /{/^set /d;s/^# \{0,1\}//;p}' "$0" >&2
  if [ "$1" = -h ] || [ "$1" = --help ]; then exit 0; fi
  exit 2
fi
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(($(nproc) > 8 ? 8 : $(nproc)))
toolchain=$root/cmake/MinGW-w64-x86_64.cmake

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi

log() { printf '== %s\n' "$*" >&2; }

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
  if cached_build qtbase-gui "${versions[@]}"; then
    qt_prefix=$cache/qtbase-gui-$(key "$version")
    return
  fi
  fetch_source qt6-base "${versions[@]}"
  qt_prefix=$cache/qtbase-gui-$(key "$version")
  build_dir=$cache/build/qtbase-gui-$(key "$version")
  log "qtbase $version with Gui and Widgets for Windows (several minutes; half an hour on two cores)"
  rm -rf "$build_dir" "$qt_prefix"
  cmake -S "$src" -B "$build_dir" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$qt_prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DFEATURE_gui=ON -DFEATURE_widgets=ON -DFEATURE_icu=OFF -DFEATURE_openssl=OFF \
    -DFEATURE_sql=OFF -DFEATURE_dbus=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF \
    -DFEATURE_tabletevent=OFF \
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

# Without a deb-src list apt knows no source versions, and every build above would fail late.
for package in qt6-base zlib libxlsxwriter; do
  if [ -z "$(source_versions "$package")" ]; then
    echo "windows-third-party.sh: apt knows no source package $package; add a deb-src list" \
      "(scripts/test-windows.sh does when it installs the packages)" >&2
    exit 1
  fi
done
mkdir -p "$cache/src" "$cache/build"
# The builds print nothing on standard output, which carries the result alone.
{
  build_qtbase
  build_zlib
  build_libxlsxwriter
} >&2
log "third-party libraries: $qt_prefix $zlib_prefix $xlsx_prefix"
printf 'VORLENA_WINDOWS_QT=%q\n' "$qt_prefix"
printf 'VORLENA_WINDOWS_ZLIB=%q\n' "$zlib_prefix"
printf 'VORLENA_WINDOWS_XLSXWRITER=%q\n' "$xlsx_prefix"
printf 'VORLENA_WINDOWS_FIND_ROOT_PATH=%q\n' "$qt_prefix;$zlib_prefix;$xlsx_prefix"
printf 'VORLENA_WINDOWS_PKG_CONFIG_LIBDIR=%q\n' "$xlsx_prefix/lib/pkgconfig"
