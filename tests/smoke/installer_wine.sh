#!/usr/bin/env bash
# The Windows installer under Wine, as a user installs and removes Vesk:
#   1. vesk-VERSION-setup.exe /S installs for this user without asking for
#      administrator rights: vesk.exe, vesk-cli.exe and the uninstaller in
#      %LOCALAPPDATA%\Programs\Vesk, byte for byte the programs packed; the
#      Start-menu entry; the .vsk file type (HKCU\Software\Classes) opening
#      files with the installed vesk.exe; the entry of the list of programs;
#   2. both programs import Windows' own DLLs only; vesk-cli.exe runs from
#      there, and vesk.exe shows its window
#      "Untitled - Vesk" and ends at Alt+F4;
#   3. the file type vesk.exe registers at its start is the one the installer
#      wrote (left out while vesk.exe registers none);
#   4. uninstall.exe /S leaves nothing: no files, no Start-menu entry, no
#      file type, no settings, no entry of the list of programs.
#   installer_wine.sh WINDOWS_BUILD_DIR SETUP.EXE
# Runs inside scripts/windows.sh's Wine session. Screenshots go to
# WINDOWS_BUILD_DIR/screenshots. Exit 0: all held; 1: something did not.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: installer_wine.sh WINDOWS_BUILD_DIR SETUP.EXE}" && pwd)
setup=${2:?usage: installer_wine.sh WINDOWS_BUILD_DIR SETUP.EXE}
shots=$build/screenshots
mkdir -p "$shots"
# shellcheck source=tests/smoke/wine_session.sh
source "$here/wine_session.sh"
smoke_begin installer
[ -f "$setup" ] || fail "$setup is not built"

classes='HKCU\Software\Classes'
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vesk'
settings_key='HKCU\Software\Orvane Software\Vesk'
local_app_data=$(unix_path "$(wine cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')")
app_data=$(unix_path "$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')")
if [ ! -d "$local_app_data" ] || [ ! -d "$app_data" ]; then fail "no user folders in the Wine prefix"; fi
dir=$local_app_data/Programs/Vesk
link="$app_data/Microsoft/Windows/Start Menu/Programs/Vesk.lnk"
# An install an earlier, interrupted run left in this prefix goes first, so
# that what is checked below is this install's own.
if [ -e "$dir" ]; then
  echo "installer: removing the install an earlier run left in $dir"
  [ ! -e "$dir/uninstall.exe" ] || wine "$dir/uninstall.exe" /S || true
  for _ in $(seq 600); do
    [ -e "$dir" ] || break
    sleep 0.1
  done
  rm -rf "$dir" "$link"
  for key in "$classes\\.vsk" "$classes\\Vesk.Document" "$uninstall_key" "$settings_key"; do
    wine reg delete "$key" /f >/dev/null 2>&1 || true
  done
fi

# 1. The silent install.
timeout 120 wine "$setup" /S || fail "the installer ended with status $?"
for program in vesk.exe vesk-cli.exe uninstall.exe; do
  [ -f "$dir/$program" ] || fail "the installer left no $program in $dir"
done
cmp "$dir/vesk.exe" "$build/installer-files/shell/vesk.exe" || fail "the installed vesk.exe is not the one packed"
cmp "$dir/vesk-cli.exe" "$build/installer-files/cli/vesk-cli.exe" || fail "the installed vesk-cli.exe is not the one packed"
[ -f "$link" ] || fail "no Start-menu entry $link"
installed=$(win_path "$dir/vesk.exe")
check_value() { # KEY NAME EXPECTED
  local got
  got=$(reg_value "$1" "$2")
  [ "$got" = "$3" ] || fail "$1 ${2:-(default)} is '$got', not '$3'"
}
check_value "$classes\\.vsk" "" "Vesk.Document"
check_value "$classes\\Vesk.Document" "" "Vesk Archive"
check_value "$classes\\Vesk.Document\\DefaultIcon" "" "$installed,1"
check_value "$classes\\Vesk.Document\\shell\\open\\command" "" "\"$installed\" --from-desktop \"%1\""
check_value "$uninstall_key" DisplayName "Vesk"
check_value "$uninstall_key" UninstallString "\"$(win_path "$dir/uninstall.exe")\""
echo "installer: installed in $(win_path "$dir"), with the Start-menu entry, the file type and the uninstall entry"

# 2. The installed programs need no DLL beyond Windows' own: each they import
# is in the prefix's system32 and none is a compiler runtime, zlib, OpenSSL or
# Qt (Wine ships a zlib1.dll of its own, Windows does not); and they run.
system32=$WINEPREFIX/drive_c/windows/system32
for program in vesk.exe vesk-cli.exe; do
  mapfile -t dlls < <(x86_64-w64-mingw32-objdump -p "$dir/$program" | awk '/DLL Name:/ { print $3 }')
  [ ${#dlls[@]} -gt 0 ] || fail "no imported DLLs read from $program"
  for dll in "${dlls[@]}"; do
    shopt -s nocasematch
    case $dll in
    zlib*.dll | libstdc++* | libgcc* | libwinpthread* | libcrypto* | libssl* | qt*)
      fail "$program needs $dll, which is not one of Windows' own" ;;
    esac
    shopt -u nocasematch
    [ -n "$(find "$system32" -maxdepth 1 -iname "$dll" -print -quit)" ] ||
      fail "$program needs $dll, which is not one of Windows' own"
  done
  echo "installer: $program needs Windows' own DLLs only: ${dlls[*]}"
done
wine "$dir/vesk-cli.exe" --help >"$shots/installed-cli-help.txt" 2>&1 ||
  fail "the installed vesk-cli.exe --help ended with status $?"
file_type() { wine reg query "$classes\\.vsk" /s 2>/dev/null | tr -d '\r'; wine reg query "$classes\\Vesk.Document" /s 2>/dev/null | tr -d '\r'; }
before=$(file_type)
(cd "$build" && exec wine "$dir/vesk.exe") >"$shots/installed-vesk.log" 2>&1 &
vesk_pid=$!
smoke_pids+=("$vesk_pid")
window=$(wait_window '^Untitled - Vesk$') || fail "the installed vesk.exe showed no window \"Untitled - Vesk\" within 30 s"
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
shot installed-vesk
xdotool key --clearmodifiers alt+F4
wait_gone "$vesk_pid" || fail "the installed vesk.exe did not end at Alt+F4"
wait "$vesk_pid" || fail "the installed vesk.exe ended with status $?"
echo "installer: the installed vesk.exe showed its window and ended at Alt+F4"

# 3. vesk.exe's own registration at its start against the installer's.
after=$(file_type)
if [ -z "$(reg_value "$settings_key\\Core" "Program ID")" ]; then
  skip_step "vesk.exe keeps its settings in no registry key yet: its own file type registration is not compared"
else
  [ "$before" = "$after" ] ||
    fail "vesk.exe registered another file type than the installer: $(diff <(echo "$before") <(echo "$after") || true)"
  echo "installer: vesk.exe's own file type registration is the installer's"
fi

# 4. The silent uninstall: it runs from a copy of itself in the temporary
# folder, so its end is the install folder's going.
wine "$dir/uninstall.exe" /S || fail "the uninstaller ended with status $?"
for _ in $(seq 600); do
  [ -e "$dir" ] || break
  sleep 0.1
done
[ ! -e "$dir" ] || fail "the uninstaller left $(ls -A "$dir" | tr '\n' ' ')in $dir"
[ ! -e "$link" ] || fail "the uninstaller left the Start-menu entry $link"
for key in "$classes\\.vsk" "$classes\\Vesk.Document" "$uninstall_key" "$settings_key"; do
  ! reg_exists "$key" || fail "the uninstaller left the registry key $key"
done
[ ! -e "$app_data/Orvane Software" ] || fail "the uninstaller left $app_data/Orvane Software"
echo "installer: the uninstall left no file, Start-menu entry, file type, settings or uninstall entry"
