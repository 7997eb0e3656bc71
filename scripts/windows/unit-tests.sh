# shellcheck shell=bash
# Step unit-tests: the project's tests under Wine (ctest --preset windows-mingw, whose emulator
# is Wine), one check each, so that the core and the window are tried on Wine's Windows API;
# and the workbook a test wrote under Chinese file names, read back on Linux with openpyxl.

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

step_unit_tests() { run_unit_tests; }
