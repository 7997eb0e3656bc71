# shellcheck shell=bash
# Step code-page: code page 936, the users' ANSI code page, as Wine's tables turn it into text,
# against the Linux build's conversion: a console or a file in that code page must read the
# same on both for every character it can hold.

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

step_code_page() {
  if compare_code_page; then
    pass "code page 936: the same text as on Linux for every assigned two-byte character"
  else
    fail "code page 936 differs from Linux (see $build/code-page-936-differences.txt)"
  fi
}
