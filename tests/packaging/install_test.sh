#!/usr/bin/env bash
# make install's rules into a DESTDIR: every file where it belongs, read-only
# data, a valid desktop entry and AppStream file, icons of the sizes they
# claim, a man page that renders, and an uninstall that removes it all.
#   install_test.sh <build folder> <source folder> <application id>
set -eu
build=$1 src=$2 id=$3
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$dest cmake --install "$build" --prefix /usr --component quorvale >"$dest.log" 2>&1 ||
  { cat "$dest.log"; rm -f "$dest.log"; fail "cmake --install failed"; }
rm -f "$dest.log"
usr=$dest/usr
data=$usr/share/games/quorvale

# the files, where they belong
[ -x "$usr/games/quorvale" ] || fail "no executable in /usr/games"
for f in language.ini sound.ini config.ini quorvale.png mission1.dat mission2.dat mission3.dat \
         menu-main.xml menu-options.xml menu-selectgame.xml menu-highscores.xml menu-pause.xml \
         menu-ingame.xml menu-instructions.xml menu-instructions2.xml menu-instructions3.xml \
         menu-load.xml menu-save.xml Graphics/font01.tga Graphics/menu/loading.bmp Graphics/bonus_1.x \
         Sound/music_1.mid Sound/menu_click.wav \
         campaigns/lantern-lane/campaign.ini campaigns/lantern-lane/mission.dat \
         campaigns/lantern-lane/Graphics/sky_dusk.bmp campaigns/moss-garden.zip; do
  [ -f "$data/$f" ] || fail "the data set lacks $f"
done
for f in scores.ini games.dat applog.htm quorvale; do
  [ ! -e "$data/$f" ] || fail "the data set carries $f, which a run writes"
done
cmp -s "$src/data/default-config.ini" "$data/config.ini" || fail "config.ini is not the shipped defaults"
desktop=$usr/share/applications/$id.desktop
metainfo=$usr/share/metainfo/$id.metainfo.xml
man=$usr/share/man/man6/quorvale.6
for f in "$desktop" "$metainfo" "$man" "$usr/share/icons/hicolor/scalable/apps/quorvale.svg"; do
  [ -f "$f" ] || fail "missing ${f#$dest}"
done
# nothing a player could write to
writable=$(find "$dest" -perm /022 ! -type l | head -3)
[ -z "$writable" ] || fail "writable by group or others: $writable"

# icons: each PNG is as large as its folder says; the window's icon is the 128-pixel one
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'; }
for n in 16 22 24 32 48 64 128 256 512; do
  f=$usr/share/icons/hicolor/${n}x${n}/apps/quorvale.png
  [ -f "$f" ] || fail "no ${n}x${n} icon"
  [ "$(png_size "$f")" = "${n}x${n}" ] || fail "the ${n}x${n} icon is $(png_size "$f")"
done
cmp -s "$data/quorvale.png" "$usr/share/icons/hicolor/128x128/apps/quorvale.png" ||
  fail "the window's icon differs from the desktop's"

# the desktop entry: valid, and its Icon= and Exec= name what is installed
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$usr/share/icons/hicolor/128x128/apps/$icon.png" ] || fail "Icon=$icon is not installed"
[ "$(sed -n 's/^Exec=//p' "$desktop")" = quorvale ] || fail "Exec= is not quorvale"
grep -qx 'StartupWMClass=quorvale' "$desktop" || fail "no StartupWMClass"

# the AppStream data: valid with every pedantic hint; its screenshots are in docs/screenshots
out=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) || fail "appstreamcli: $out"
if printf '%s\n' "$out" | grep -Eq '^[EWIP]:'; then fail "appstreamcli: $out"; fi
# and the installed tree as a whole (the metainfo with its desktop entry and icons)
out=$(appstreamcli validate-tree --no-net --pedantic "$dest" 2>&1) || fail "appstreamcli validate-tree: $out"
if printf '%s\n' "$out" | grep -Eq '^[EWIP]:'; then fail "appstreamcli validate-tree: $out"; fi
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "no launchable"
grep -q '<content_rating type="oars-1.1">' "$metainfo" || fail "no content rating"
shots=$(grep -o '<image[^>]*>[^<]*</image>' "$metainfo" | sed 's|</image>||; s|.*/||')
[ -n "$shots" ] || fail "no screenshots"
for s in $shots; do [ -f "$src/docs/screenshots/$s" ] || fail "screenshot $s is not in docs/screenshots"; done
[ "$(grep -c '<caption>' "$metainfo")" -ge "$(printf '%s\n' $shots | wc -l)" ] || fail "a screenshot lacks a caption"

# the man page renders without a warning
warnings=$(MANWIDTH=80 man -l --warnings "$man" 2>&1 >/dev/null) || fail "man -l failed: $warnings"
[ -z "$warnings" ] || fail "man -l: $warnings"
page=$(MANWIDTH=80 man -l "$man" 2>/dev/null)
for s in 'QUORVALE(6)' '--fullscreen' '--data' '.local/share/quorvale' '/share/games/quorvale/'; do
  printf '%s' "$page" | grep -qF -- "$s" || fail "the man page lacks $s"
done
# it tells the game as it is: the keys and the pad in the menus, the options'
# language row, the replays (not "menus work with the mouse", nor a language
# set by editing config.ini)
for s in 'MENUS' 'Shift+Tab' 'Gamepad' 'Language' 'REPLAYS' 'Watch' 'Start on a gamepad' 'CAMPAIGNS' \
         '--campaign' 'campaign.ini'; do
  printf '%s' "$page" | grep -qF -- "$s" || fail "the man page lacks $s"
done
for s in 'The menus work with the mouse.' 'to play in German'; do
  printf '%s' "$page" | grep -qF -- "$s" && fail "the man page still says: $s"
done

# uninstall, from CMake's own manifest of this install (paths without DESTDIR,
# no line end after the last), removes every file and the data folder
manifest=$build/install_manifest_quorvale.txt
[ "$(grep -c . "$manifest")" -eq "$(find "$dest" \( -type f -o -type l \) | wc -l)" ] ||
  fail "the install manifest does not list every installed file"
out=$(bash "$src/scripts/uninstall.sh" "$manifest" "$dest") || fail "uninstall: $out"
left=$(find "$dest" -type f | head -3)
[ -z "$left" ] || fail "left after uninstall: $left"
[ ! -e "$data" ] || fail "the data folder is left after uninstall"
echo "installed into a DESTDIR: game, data, desktop entry, AppStream data, icons, man page; uninstalled"
