#!/usr/bin/env bash
# After `make install` into the system (no DESTDIR): refreshes the icon cache
# where one exists, so the menu shows the new icon, and says where things went.
set -u
destdir=$1 prefix=$2
if [ -z "$destdir" ]; then
  cache_dir="$prefix/share/icons/hicolor"
  if [ -f "$cache_dir/icon-theme.cache" ] && command -v gtk-update-icon-cache >/dev/null; then
    gtk-update-icon-cache -q -t -f "$cache_dir" || true
  fi
fi
echo "Installed into $destdir$prefix: the game is $prefix/games/quorvale (run 'quorvale'),"
echo "its data $prefix/share/games/quorvale; each player's files go to ~/.local/share/quorvale."
