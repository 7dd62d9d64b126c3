#!/usr/bin/env bash
# The program's .ico files: the same bytes from the same drawings at every
# build, each image pixel for pixel its drawing in res/icons/, and a drawing
# of a colour outside the 16 refused.
#
#   icons_test.sh SOURCE_DIR ICON_DIR
set -u
source=$1 icons=$2
status=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for icon in vesk vskdoc; do
  python3 "$source/shell/win32/MakeIcon.py" "$work/$icon.ico" \
    "$source/res/icons/${icon}16.xpm" "$source/res/icons/${icon}32.xpm" || status=1
  cmp "$work/$icon.ico" "$icons/$icon.ico" || {
    echo "FAIL: $icon.ico differs from a second making"
    status=1
  }
  if command -v convert >/dev/null && command -v compare >/dev/null; then
    for index in 0 1; do
      size=$((16 << index))
      differ=$(compare -metric AE "$icons/$icon.ico[$index]" "$source/res/icons/$icon$size.xpm" \
        null: 2>&1)
      [ "$differ" = 0 ] || {
        echo "FAIL: $icon.ico's $size-pixel image differs from $icon$size.xpm in $differ pixels"
        status=1
      }
    done
  else
    echo "no ImageMagick: the pixels are not compared"
  fi
done
sed 's/#000080/#000081/' "$source/res/icons/vesk16.xpm" >"$work/odd.xpm"
if message=$(python3 "$source/shell/win32/MakeIcon.py" "$work/odd.ico" "$work/odd.xpm" 2>&1); then
  echo "FAIL: a colour outside the 16 was taken"
  status=1
elif [ "$message" != "MakeIcon.py: $work/odd.xpm: colour #000081 is not one of the 16" ]; then
  echo "FAIL: the refusal said '$message'"
  status=1
fi
[ ! -e "$work/odd.ico" ] || {
  echo "FAIL: a refused drawing left $work/odd.ico"
  status=1
}
exit $status
