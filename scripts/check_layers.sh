#!/usr/bin/env bash
# Checks that the PDF library's folders stand in one order: a file of pdf/ includes files of
# its own folder and of the folders below it, never of a folder above it, nor of the layers
# that stand on the library (engine/, textlib/, Kax/). A folder's subfolders (cos/filters,
# typed/resources, ...) belong to it. Prints one line per upward include, naming the file,
# the line and the include, and fails when there is any.
#
#   bash scripts/check_layers.sh [ROOT]     (ROOT: the repository, by default this script's)
set -euo pipefail

root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"

# The folders of pdf/, lowest first; "." stands for the files directly in pdf/.
order=(. io geometry cos typed functions content library colour fonts core render edit dal)

declare -A level
for i in "${!order[@]}"; do
  level[${order[$i]}]=$i
done

folder_of() {  # sets $folder: pdf/typed/resources/shading.h -> typed; pdf/util.h -> .
  local rel=${1#pdf/}
  if [[ $rel == */* ]]; then folder=${rel%%/*}; else folder=.; fi
}

shown() {  # the folder as a reader finds it
  if [[ $1 == . ]]; then echo "pdf/"; else echo "pdf/$1/"; fi
}

cd "$root"
[[ -d pdf ]] || { echo "check_layers: no pdf/ folder in $root" >&2; exit 2; }

failures=0

# A new folder takes its place in the order before anything may include it.
for dir in pdf/*/; do
  name=$(basename "$dir")
  if [[ -z ${level[$name]+set} ]]; then
    echo "pdf/$name/: a folder missing from the folder order of scripts/check_layers.sh"
    failures=$((failures + 1))
  fi
done

pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^">]+)[">]'
while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  line=${rest%%:*}
  text=${rest#*:}
  [[ $text =~ $pattern ]] || continue
  include=${BASH_REMATCH[1]}
  folder_of "$file"
  own=$folder
  [[ -n ${level[$own]+set} ]] || continue  # reported above
  case $include in
    engine/* | textlib/* | Kax/*)
      echo "$file:$line: includes $include: the PDF library stands below ${include%%/*}/"
      failures=$((failures + 1))
      continue
      ;;
    ../* | */../*)
      echo "$file:$line: includes $include: a relative path hides the folder it reaches"
      failures=$((failures + 1))
      continue
      ;;
    pdf/*) ;;
    *) continue ;;
  esac
  folder_of "$include"
  target=$folder
  if [[ -z ${level[$target]+set} ]]; then
    echo "$file:$line: includes $include: $(shown "$target") is not in the folder order"
    failures=$((failures + 1))
  elif ((level[$target] > level[$own])); then
    echo "$file:$line: includes $include: $(shown "$own") stands below $(shown "$target")"
    failures=$((failures + 1))
  fi
done < <(grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.c' --include='*.inc' \
           '^[[:space:]]*#[[:space:]]*include' pdf || true)

if ((failures > 0)); then
  echo "check_layers: $failures include(s) against the folder order: ${order[*]}"
  exit 1
fi
echo "check_layers: pdf/ keeps its folder order: ${order[*]}"
