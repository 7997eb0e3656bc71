# shellcheck shell=bash
# The Windows check's shared ground: its folders and tools, its log line, and the counting of
# checks. Each check passes or fails; the last line counts them, and the exit status follows it.
# The counts come over from the part of the run outside the check's own network.
build=$root/build-windows
linux_build=$root/build-win-linux
jobs=$(($(nproc) > 8 ? 8 : $(nproc)))
mingw=x86_64-w64-mingw32

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi

log() { printf '== %s\n' "$*" >&2; }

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
