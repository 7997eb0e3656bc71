# shellcheck shell=bash
# Steps path-edit and installer. The installer's PATH edit (packaging/windows/UserPath.nsh) on
# sample PATHs, through a check program of its own. The installer made from the install folder
# (its size, every program stripped), then installed, used, upgraded and uninstalled silently
# under Wine as a user without administrator rights, in the desktop of desktop.sh so that the
# installed window can be seen. The installer's exit status says nothing under Wine (a wrong
# target still exits 0), so the files and the registry are what is checked.

step_path_edit() { check_user_path_edit; }

step_installer() {
  if ! need_offers; then
    fail "the installer is not checked: the Linux stand-ins did not start or list no open offer (see $e2e/state)"
    return
  fi
  if [ "$desktop_made" = 0 ]; then new_desktop_prefix; fi
  check_installer
}

installer_limit=$((25 * 1024 * 1024))

make_installer() {
  local version
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  installer=$build/Vorlena-$version-win64.exe
  log "the installer (makensis, about half a minute)"
  cmake -DDIST="$build/dist" -DVERSION="$version" -DOUTPUT="$build" \
    -DSTRIP="$(command -v $mingw-strip)" -P "$root/packaging/windows/MakeInstaller.cmake" \
    >"$build/installer.log" 2>&1
}

# A folder of the prefix's user as a Linux path (%LOCALAPPDATA%, %APPDATA%, ...).
wine_folder() {
  local windows
  windows=$("$wine" cmd /c echo "%$1%" 2>/dev/null | tr -d '\r') || return 0
  "$wine" winepath -u "$windows" 2>/dev/null | tr -d '\r' | sed 's:/$::' || true
}

uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vorlena'
# A registry value as text (strings as they are, numbers in decimal), nothing when it is
# missing. Read from `reg export`, which writes UTF-16: `reg query` prints through the
# console's code page and loses the Chinese.
registry_value() {
  local file=$build/registry-export.reg
  rm -f "$file"
  "$wine" reg export "$1" "$(winpath "$file")" /y >/dev/null 2>&1 || return 0
  python3 - "$file" "$2" <<'EOF' || true
import sys
text = open(sys.argv[1], encoding="utf-16").read().replace("\\\n  ", "")
for line in text.splitlines():
    name, sep, value = line.partition("=")
    if not sep or name.strip('"').lower() != sys.argv[2].lower():
        continue
    if value.startswith('"'):
        print(value[1:-1].replace('\\"', '"').replace("\\\\", "\\"))
    elif value.startswith("dword:"):
        print(int(value[6:], 16))
    elif value.startswith("hex(2):"):
        data = bytes(int(b, 16) for b in value[7:].replace(",", " ").split())
        print(data.decode("utf-16-le").rstrip("\0"))
EOF
}

# Every file of the installer's staging folder, and no other, in the install folder.
same_files() {
  diff <(cd "$build/installer-files" && find . -type f | sort) \
    <(cd "$1" && find . -type f ! -name uninstall.exe ! -name vorlena.ico | sort) >/dev/null
}

# Waits (at most 30 s) until the folder is gone: the uninstaller returns before it has
# finished.
wait_gone() {
  local i
  for i in $(seq 150); do
    if [ ! -e "$1" ]; then return 0; fi
    sleep 0.2
  done
  return 1
}

# The installer's PATH edit (packaging/windows/UserPath.nsh) on sample texts: the check
# program UserPathCheck.nsi writes a line for each and FAIL lines for the wrong ones.
check_user_path_edit() {
  local check=$build/UserPathCheck.exe report=$build/user-path-check.txt
  rm -f "$check" "$report"
  if ! (cd "$root/packaging/windows" &&
    makensis -V2 -INPUTCHARSET UTF8 -DOUTFILE="$check" UserPathCheck.nsi) \
    >"$build/user-path-check.log" 2>&1; then
    fail "the PATH edit's check program (see $build/user-path-check.log)"
    return
  fi
  "$wine" "$check" "/REPORT=$(winpath "$report")" >>"$build/user-path-check.log" 2>&1 || true
  if [ -s "$report" ] && ! grep -q '^FAIL' "$report"; then
    pass "the installer's PATH edit: $(grep -c '^PASS' "$report") sample PATHs, the user's text kept"
  else
    fail "the installer's PATH edit (see $report): $(grep '^FAIL' "$report" 2>/dev/null | tr -d '\r' | head -3 | tr '\n' ' ')"
  fi
}

check_installer() {
  if ! make_installer; then
    fail "the installer (see $build/installer.log)"
    return
  fi
  local size
  size=$(stat -c %s "$installer")
  if [ "$size" -le "$installer_limit" ]; then
    pass "installer ${installer##*/}: $((size / 1024)) KiB, within 25 MB"
  else
    fail "installer ${installer##*/}: $((size / 1024)) KiB, over 25 MB"
  fi
  # Stripped, a program keeps only the symbols of its imports (type I).
  local unstripped
  unstripped=$(find "$build/installer-files" -iname '*.exe' -o -iname '*.dll' | while read -r file; do
    if "$mingw-nm" "$file" 2>/dev/null | awk '$(NF - 1) != "I"' | grep -q .; then echo "${file##*/}"; fi
  done)
  if [ -z "$unstripped" ]; then
    pass "the installer's programs and DLLs are stripped"
  else
    fail "the installer holds programs or DLLs with symbols: $unstripped"
  fi

  # In the desktop prefix, so that the installed window can be seen.
  if ! start_desktop 96; then
    fail "Xvfb did not start for the installer (see $build/xvfb.log)"
    return
  fi
  local WINEPREFIX=$desktop_prefix DISPLAY=$display LOCPATH=$desktop_locale LANG=zh_CN.UTF-8
  export WINEPREFIX DISPLAY LOCPATH LANG

  local local_data roaming_data folder data
  local_data=$(wine_folder LOCALAPPDATA)
  roaming_data=$(wine_folder APPDATA)
  folder=$local_data/Programs/Vorlena
  if [ -z "$local_data" ] || [ -z "$roaming_data" ]; then
    fail "the Wine prefix's application data folders are unknown"
    return
  fi
  rm -rf "$folder"
  "$wine" reg delete "$uninstall_key" /f >/dev/null 2>&1 || true

  # Installed as the user, with the command line's folder put on the PATH beside the user's
  # own entries, which stay as they are (unexpanded).
  local own_path='C:\Tools;%USERPROFILE%\bin' windows_folder
  windows_folder="$("$wine" cmd /c echo '%LOCALAPPDATA%' 2>/dev/null | tr -d '\r')\Programs\Vorlena"
  "$wine" reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d "$own_path" /f >/dev/null 2>&1
  "$wine" "$installer" /S /ADDTOPATH >"$build/installer-run.log" 2>&1 || true
  if same_files "$folder"; then
    pass "installed into %LOCALAPPDATA%\\Programs\\Vorlena, every file of the installer"
  else
    fail "the installed files differ from the installer's (in $folder)"
  fi
  local name value ok=1
  for name in DisplayName DisplayVersion Publisher DisplayIcon UninstallString EstimatedSize; do
    value=$(registry_value "$uninstall_key" "$name")
    if [ -z "$value" ]; then
      ok=0
      echo "  Apps & features: no $name" >&2
    fi
  done
  if [ $ok = 1 ] && [ "$(registry_value "$uninstall_key" DisplayName)" = "Vorlena商品类目查询" ]; then
    pass "Apps & features entry: name, version, publisher, icon, size, uninstaller"
  else
    fail "Apps & features entry incomplete under $uninstall_key"
  fi
  if [ "$(registry_value 'HKCU\Environment' Path)" = "$own_path;$windows_folder" ]; then
    pass "the install folder is on the user's PATH once, after the user's own entries"
  else
    fail "the install folder is not on the user's PATH once: $(registry_value 'HKCU\Environment' Path)"
  fi
  if [ -f "$folder/Vorlena商品类目查询.exe" ]; then
    local shortcut
    for shortcut in "$(wine_folder APPDATA)/Microsoft/Windows/Start Menu/Programs" \
      "$(wine_folder USERPROFILE)/Desktop"; do
      if [ -f "$shortcut/Vorlena商品类目查询.lnk" ]; then
        pass "shortcut Vorlena商品类目查询 in ${shortcut##*/}"
      else
        fail "no shortcut Vorlena商品类目查询.lnk in $shortcut"
      fi
    done
  fi

  # The uninstaller as a user meets it: past its first page, the components page says
  # nothing of the space needed (uninstalling takes none).
  local texts=$build/tests/packaging/window_texts.exe page=$build/uninstaller-page.txt i
  local uninstaller="$title 卸载"
  rm -f "$page"
  if [ -f "$folder/uninstall.exe" ] && [ -f "$texts" ]; then
    "$wine" "$folder/uninstall.exe" >>"$build/installer-run.log" 2>&1 &
    if "$wine" "$texts" "$uninstaller" --click 1 >/dev/null 2>&1; then
      for i in $(seq 100); do
        "$wine" "$texts" "$uninstaller" 2>/dev/null | tr -d '\r' >"$page" || true
        # The components' tree (1032) is on the page.
        if grep -q $'^1032\t' "$page"; then break; fi
        sleep 0.1
      done
    fi
    "$wine" "$texts" "$uninstaller" --click 2 >/dev/null 2>&1 || true
    "$wine" "$texts" "$uninstaller" --gone >/dev/null 2>&1 || true
  fi
  if grep -q $'^1032\t' "$page" 2>/dev/null && ! grep -q '所需空间' "$page"; then
    pass "the uninstaller's components page shows no space needed"
  else
    fail "the uninstaller's components page: not reached, or it shows the space needed (see $page)"
  fi

  # The installed window, started by its Start-menu shortcut as a user starts it.
  local menu_shortcut="$roaming_data/Microsoft/Windows/Start Menu/Programs/$title.lnk" start id
  if [ -f "$folder/$title.exe" ]; then
    start=$(date +%s%N)
    # In the background: when the shortcut cannot be followed, start waits on a message box.
    "$wine" start /unix "$menu_shortcut" >"$build/installed-window.log" 2>&1 &
    if id=$(window_shown); then
      installed_show_ms=$((($(date +%s%N) - start) / 1000000))
      pass "the installed window starts from its shortcut: its title appears after $installed_show_ms ms"
    else
      fail "the installed window's title did not appear (see $build/installed-window.log)"
    fi
    # Ended with everything else of this prefix before it is uninstalled.
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
  fi

  # The installed command line, from its own folder, against the stand-ins.
  local url=${urls[0]} status=0
  env -u WINEPATH "$wine" "$folder/vorlena-lookup.exe" query "$url" \
    >"$e2e/windows/installed-query.out" 2>"$e2e/windows/installed-query.err" </dev/null || status=$?
  run_linux installed-query query "$url"
  if [ "$status" = "$(cat "$e2e/linux/installed-query.status")" ] &&
    [ -s "$e2e/linux/installed-query.out" ] &&
    cmp -s "$e2e/linux/installed-query.out" "$e2e/windows/installed-query.out"; then
    pass "the installed vorlena-lookup.exe: the Linux command line's lines for one query"
  else
    fail "the installed vorlena-lookup.exe: status $status (see $e2e/windows/installed-query.*)"
  fi

  # The user's data, made as the programs make it; an upgrade and an uninstall keep it.
  data=("$roaming_data/Vorlena/Vorlena/web/client-cookies" "$local_data/Vorlena/Vorlena/cache/web/index")
  mkdir -p "${data[0]%/*}" "${data[1]%/*}"
  printf 'cookie\n' >"${data[0]}"
  printf 'cache\n' >"${data[1]}"
  touch "$folder/own-notes.txt"
  "$wine" "$installer" /S >>"$build/installer-run.log" 2>&1 || true
  rm -f "$folder/own-notes.txt"
  if same_files "$folder" && [ -f "${data[0]}" ] && [ -f "${data[1]}" ] &&
    [ "$(registry_value 'HKCU\Environment' Path)" = "$own_path;$windows_folder" ]; then
    pass "installing over the installed version: files renewed, user data kept, PATH choice kept"
  else
    fail "installing over the installed version: files, user data or PATH entry wrong"
  fi

  "$wine" "$folder/uninstall.exe" /S >>"$build/installer-run.log" 2>&1 || true
  if wait_gone "$folder"; then
    pass "uninstalled silently: no program file left"
  else
    fail "uninstalled silently: left in $folder: $(cd "$folder" && find . -type f | head -5 | tr '\n' ' ')"
  fi
  if [ -f "${data[0]}" ] && [ -f "${data[1]}" ] &&
    [ -z "$(registry_value "$uninstall_key" DisplayName)" ] &&
    [ "$(registry_value 'HKCU\Environment' Path)" = "$own_path" ] &&
    [ ! -e "$roaming_data/Microsoft/Windows/Start Menu/Programs/Vorlena商品类目查询.lnk" ]; then
    pass "after uninstalling: user data kept; entry, PATH entry and shortcuts gone"
  else
    fail "after uninstalling: user data lost, or entry, PATH entry or shortcut left"
  fi

  # Asked to, the uninstaller removes the user's data too.
  "$wine" "$installer" /S >>"$build/installer-run.log" 2>&1 || true
  if [ -f "$folder/uninstall.exe" ]; then
    "$wine" "$folder/uninstall.exe" /S /REMOVEUSERDATA >>"$build/installer-run.log" 2>&1 || true
  fi
  if wait_gone "$folder" && wait_gone "$roaming_data/Vorlena" && wait_gone "$local_data/Vorlena"; then
    pass "uninstalled with its user-data box ticked: program files and user data gone"
  else
    fail "uninstalled with its user-data box ticked: program files or user data left"
  fi

  # A user PATH that ends in ";" keeps it: the entry goes in before that ";", and the
  # uninstaller takes out the entry alone.
  local with_entry
  "$wine" reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d "$own_path;" /f >/dev/null 2>&1
  "$wine" "$installer" /S /ADDTOPATH >>"$build/installer-run.log" 2>&1 || true
  with_entry=$(registry_value 'HKCU\Environment' Path)
  if [ -f "$folder/uninstall.exe" ]; then
    "$wine" "$folder/uninstall.exe" /S >>"$build/installer-run.log" 2>&1 || true
    wait_gone "$folder" || true
  fi
  if [ "$with_entry" = "$own_path;$windows_folder;" ] &&
    [ "$(registry_value 'HKCU\Environment' Path)" = "$own_path;" ]; then
    pass "a user PATH ending in \";\": the entry added before it, and only the entry taken out"
  else
    fail "a user PATH ending in \";\": [$with_entry] installed, [$(registry_value 'HKCU\Environment' Path)] uninstalled"
  fi

  # A PATH longer than the installer's strings is left whole rather than cut.
  local long_path
  long_path="$own_path$(printf ';C:\\Tools\\%04d' $(seq 100))"
  "$wine" reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d "$long_path" /f >/dev/null 2>&1
  "$wine" "$installer" /S /ADDTOPATH >>"$build/installer-run.log" 2>&1 || true
  if same_files "$folder" && [ "$(registry_value 'HKCU\Environment' Path)" = "$long_path" ]; then
    pass "a user PATH of ${#long_path} characters: installed, the PATH left whole"
  else
    fail "a user PATH of ${#long_path} characters: not installed, or the PATH changed"
  fi
  if [ -f "$folder/uninstall.exe" ]; then
    "$wine" "$folder/uninstall.exe" /S >>"$build/installer-run.log" 2>&1 || true
    wait_gone "$folder" || true
  fi
  "$wine" reg delete 'HKCU\Environment' /v Path /f >/dev/null 2>&1 || true
  stop_desktop
}
