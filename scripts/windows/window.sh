# shellcheck shell=bash
# Step window: the window on the Windows desktop of desktop.sh at 96 and 144 DPI. Its own
# layout tests on the real windows platform plugin; the install folder's window, whose size
# must follow the twips table (one and a half times at 144 DPI), with a picture of each; and,
# driven with xdotool as a user drives it, a query typed into Text2 and a batch started from
# its button, whose results must be the Linux command line's.

step_window() {
  if ! need_offers; then
    fail "the window is not checked: the Linux stand-ins did not start or list no open offer (see $e2e/state)"
    return
  fi
  check_window
}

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
