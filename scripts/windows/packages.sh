# shellcheck shell=bash
# The packages the Windows check needs (the cross-compilers, Wine, NSIS, Xvfb and the tools that
# drive the window, the Linux build's dependencies), and source packages through a deb-src
# twin of the machine's own apt source, from which the third-party libraries are built.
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
