# shellcheck shell=bash
# The two builds the checks use, and the check that the Windows one is on the README's settings.
# Step build: the project for Windows (preset windows-mingw, on the third-party libraries of
# scripts/windows-third-party.sh), installed into build-windows/dist with every DLL its programs
# need; the install folder is what the command line, window and installer steps run. Step
# settings: every default of the README's table is what that build (and its installer) holds,
# so that the installer left behind answers the demo's stand-ins. The Linux build (preset
# windows-check-linux) is the command line and stand-ins the later steps compare with.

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

# A failed build leaves nothing to check: the run ends here, counted.
step_build() {
  local third_party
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
}

step_settings() { check_readme_settings; }

need_linux_build() {
  if ! build_linux; then
    fail "the Linux build to compare with (see $linux_build.build.log)"
    summary
    exit 1
  fi
}
