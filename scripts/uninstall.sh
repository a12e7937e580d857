#!/usr/bin/env bash
# make uninstall: removes every file the last `make install` wrote (CMake's
# install manifest lists them, without DESTDIR), then the data folder's empty
# folders. The players' own files (~/.local/share/quorvale) are left alone.
#   uninstall.sh <manifest> [DESTDIR]
set -u
manifest=$1 destdir=${2:-}
if [ ! -f "$manifest" ]; then
  echo "Nothing to uninstall: $manifest is missing (make install writes it)." >&2
  exit 1
fi
data_dir=""
removed=0
while IFS= read -r f || [ -n "$f" ]; do
  [ -n "$f" ] || continue
  f=$destdir$f
  case "$f" in */language.ini) data_dir=${f%/language.ini} ;; esac
  if [ -e "$f" ] || [ -L "$f" ]; then
    rm -f -- "$f" && removed=$((removed + 1))
  fi
done < "$manifest"
if [ -n "$data_dir" ] && [ -d "$data_dir" ]; then
  find "$data_dir" -depth -type d -empty -delete
fi
echo "Removed $removed files."
