# shellcheck shell=bash
# Step command-line: the install folder's vorlena-lookup.exe under Wine, without any path to Qt
# or the compiler, against the Linux stand-ins: its version, every open demo offer's query
# (lines and JSON), a batch under Chinese names, a report, a page that needs the absent browser
# program, and the help in a Chinese locale; each as the Linux command line's bytes and exit
# status (or workbook cells, or the service's database), since both run the same code.

run_command_line() {
  if [ ! -f "$build/dist/vorlena-lookup.exe" ]; then
    fail "vorlena-lookup.exe is not in the install folder (the command line is not in the core build)"
    return
  fi
  if ! start_standins_once; then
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
  if ! offers_listed; then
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

report_rows() {
  /usr/bin/python3 -c 'import sqlite3, sys
print(sqlite3.connect(sys.argv[1]).execute("select count(*) from reports").fetchone()[0])' \
    "$e2e/state/reports.sqlite"
}

step_command_line() { run_command_line; }
