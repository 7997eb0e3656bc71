#!/usr/bin/env bash
# The demo's scripts against stand-in commands: the dependency step installs only what is
# missing (nothing at all when everything is there), and the demo keeps its data outside the
# build folder.
#
#   tests/scripts/DemoScriptsTest.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir=$1
work=$2
rm -rf "$work"
mkdir -p "$work/bin"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# dpkg-query reports the packages listed in $work/installed; apt-get and sudo log their calls.
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
for last; do :; done
if grep -qx "$last" "$STUB_WORK/installed"; then printf 'install ok installed'; fi
STUB
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $*" >>"$STUB_WORK/calls"
STUB
cat >"$work/bin/sudo" <<'STUB'
#!/bin/sh
echo "sudo" >>"$STUB_WORK/calls"
exec "$@"
STUB
chmod +x "$work/bin/"*
export STUB_WORK=$work

packages=$(sed -n '/^packages=(/,/^)/p' "$source_dir/scripts/install-deps.sh" | sed '1d;$d' | tr -s ' \n' '\n' | sed '/^$/d')
run_install() {
  rm -f "$work/calls"
  touch "$work/calls"
  PATH="$work/bin:$PATH" bash "$source_dir/scripts/install-deps.sh" >/dev/null 2>&1 || fail "install-deps.sh failed"
}

printf '%s\n' "$packages" >"$work/installed"
run_install
if [ -s "$work/calls" ]; then
  fail "with everything installed, install-deps.sh called: $(tr '\n' ' ' <"$work/calls")"
fi

printf '%s\n' "$packages" | grep -vx 'xvfb' >"$work/installed"
run_install
if ! grep -q '^apt-get update' "$work/calls"; then
  fail "with xvfb missing, the package lists were not updated"
fi
install_line=$(grep '^apt-get .*install' "$work/calls" || true)
case "$install_line" in
*" install -y --no-install-recommends xvfb") ;;
*) fail "with xvfb missing, the install was: '$install_line'" ;;
esac

# The demo against stand-in programs in a build folder of its own.
build="$work/build"
mkdir -p "$build/tools/service" "$build/tools/market" "$build/src/app" "$build/tools/demo"
cat >"$build/tools/service/vorlena-service" <<'STUB'
#!/bin/sh
while [ $# -gt 0 ]; do
  if [ "$1" = "--database" ]; then echo "$2" >"$STUB_WORK/database"; touch "$2"; fi
  shift
done
echo "vorlena-service: ready"
exec sleep 30
STUB
cat >"$build/tools/market/vorlena-market" <<'STUB'
#!/bin/sh
if [ "${1:-}" = "--print-demo-urls" ]; then echo "  http://127.0.0.31:18471/offer/1.html"; exit 0; fi
echo "vorlena-market: ready"
exec sleep 30
STUB
printf '#!/bin/sh\nexit 0\n' >"$build/src/app/vorlena"
chmod +x "$build/tools/service/vorlena-service" "$build/tools/market/vorlena-market" \
  "$build/src/app/vorlena"
output=$(HOME="$work/home" XDG_STATE_HOME="" DISPLAY=:stand-in \
  bash "$source_dir/tools/demo/run-demo.sh" "$build" 2>&1) || fail "run-demo.sh failed: $output"
database=$(cat "$work/database" 2>/dev/null || true)
case "$database" in
"$work/home/.local/state/vorlena-demo/reports.sqlite") ;;
*) fail "the report database is '$database', not in the user's state folder" ;;
esac
if [ -n "$(find "$build" -name 'reports.sqlite')" ]; then
  fail "the demo wrote its report database into the build folder"
fi
if ! grep -q "writes its workbook to $work/home/Documents/" <<<"$output"; then
  fail "the demo does not say where workbooks go: $output"
fi

if [ "$failures" -gt 0 ]; then
  exit 1
fi
echo "demo scripts: all cases passed"
