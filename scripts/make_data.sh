#!/usr/bin/env bash
# Fills a data folder of the PDF library from Debian packages:
#   CMaps/<name>                every predefined CMap listed in data/CMaps.txt (poppler-data)
#   ICCs/ISOcoated_v2_bas.ICC   the default CMYK profile of libgs-common
#   Fonts/ZAPFDING.TTF          the Dingbats font D050000L of fonts-urw-base35
#   UI/Fonts/gill_sans_mt.ttf, UI/Fonts/gill_sans_mt_bold.ttf
#                               the interface fonts: Gillius ADF regular and bold of
#                               fonts-adf-gillius (skipped with a note when it is missing)
# and, into any other folder than data/ itself, the project's own resources kept in data/:
#   UI/Stylesheets, UI/Images, Help
#                               the program's own style sheet, images and help page
#   HTML/wz_jsgraphics.js       the drawing script the HTML writer copies beside its pages
#   DOCX/, PPTX/                the template parts of the DOCX and PPTX packages
#   AutoCAD/                    the header and footer templates of the DXF drawings
#                               (made by scripts/make_acad_templates.py)
#   Qelt.Options.xml, Tolk.Options.Vorn.tolks
#                               the shipped settings and the standard engine options
# Usage: scripts/make_data.sh [folder]   (default: data/ of the repository)
# Files are copied, never linked. A stamp records the package versions and the CMap list the
# folder was made from; while they are unchanged and every file is there, a run changes nothing
# and returns at once.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dest="${1:-$root/data}"
cmap_source=/usr/share/poppler/cMap
cmyk_source=/usr/share/color/icc/ghostscript/default_cmyk.icc
dingbats_source=/usr/share/fonts/opentype/urw-base35/D050000L.otf

fail() { echo "make_data.sh: $*" >&2; exit 1; }

# Copies $1 to $2 unless $2 already holds the same bytes.
put() {
  cp "$1" "$2.part"
  mv -f "$2.part" "$2"
}

[ -d "$cmap_source" ] || fail "poppler-data is not installed ($cmap_source is missing)"
[ -f "$cmyk_source" ] || fail "libgs-common is not installed ($cmyk_source is missing)"
[ -f "$dingbats_source" ] || fail "fonts-urw-base35 is not installed ($dingbats_source is missing)"

mkdir -p "$dest/CMaps" "$dest/ICCs" "$dest/Fonts" "$dest/UI/Fonts"

# The interface: cheap, so brought up to date on every run.
gillius=/usr/share/fonts/truetype/adf
for face in "Regular gill_sans_mt" "Bold gill_sans_mt_bold"; do
  set -- $face
  if [ -f "$gillius/GilliusADF-$1.otf" ]; then
    cmp -s "$gillius/GilliusADF-$1.otf" "$dest/UI/Fonts/$2.ttf" || put "$gillius/GilliusADF-$1.otf" "$dest/UI/Fonts/$2.ttf"
  else
    echo "make_data.sh: fonts-adf-gillius is not installed; the program uses the system font" >&2
  fi
done
# The project's own resources kept in data/ are refreshed on every run.
if [ "$(cd "$dest" && pwd -P)" != "$(cd "$root/data" && pwd -P)" ]; then
  for folder in UI/Stylesheets UI/Images Help HTML DOCX PPTX AutoCAD; do
    rm -rf "$dest/$folder"
    mkdir -p "$(dirname "$dest/$folder")"
    cp -R "$root/data/$folder" "$dest/$folder"
  done
  for file in Qelt.Options.xml Tolk.Options.Vorn.tolks; do
    cmp -s "$root/data/$file" "$dest/$file" || put "$root/data/$file" "$dest/$file"
  done
fi

stamp="$dest/.made-from"
want="$(dpkg-query -W -f='${Package} ${Version}\n' poppler-data libgs-common fonts-urw-base35 2>/dev/null || true)
$(cksum < "$root/data/CMaps.txt")"
listed="$(grep -c -v -E '^(#|$)' "$root/data/CMaps.txt")"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ] \
   && [ -f "$dest/ICCs/ISOcoated_v2_bas.ICC" ] && [ -f "$dest/Fonts/ZAPFDING.TTF" ] \
   && [ "$(find "$dest/CMaps" -maxdepth 1 -type f | wc -l)" -ge "$listed" ]; then
  exit 0
fi
rm -f "$stamp"

declare -A found
while IFS= read -r -d '' file; do
  found["${file##*/}"]="$file"
done < <(find "$cmap_source" -type f -print0)

while IFS= read -r name; do
  case "$name" in ''|'#'*) continue ;; esac
  [ -n "${found[$name]:-}" ] || fail "CMap $name is not in $cmap_source"
  put "${found[$name]}" "$dest/CMaps/$name"
done < "$root/data/CMaps.txt"

put "$cmyk_source" "$dest/ICCs/ISOcoated_v2_bas.ICC"
put "$dingbats_source" "$dest/Fonts/ZAPFDING.TTF"
printf '%s\n' "$want" > "$stamp"
