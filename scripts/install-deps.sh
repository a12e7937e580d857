#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# "install-deps.sh deb" adds what building and checking the Debian package needs;
# "install-deps.sh release" also what scripts/release-check.sh needs.
set -u
pkgs=(build-essential cmake pkg-config
  libsdl2-dev libepoxy-dev libsdl2-image-dev libsdl2-mixer-dev libfluidsynth-dev timgm6mb-soundfont
  libsdl2-ttf-dev fonts-dejavu-core libtinyxml2-dev libfreetype-dev zlib1g-dev libzip-dev
  googletest libgtest-dev libbenchmark-dev
  xvfb xauth libgl1-mesa-dri xdotool
  desktop-file-utils appstream man-db x11-utils)
case "${1:-}" in
  deb) pkgs+=(debhelper dpkg-dev fakeroot lintian) ;;
  release) pkgs+=(debhelper dpkg-dev fakeroot lintian mmdebstrap imagemagick) ;;
esac
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then sudo=""; elif command -v sudo >/dev/null; then sudo="sudo"; else
  echo "Please install these packages (as root): apt-get install ${missing[*]}" >&2; exit 1
fi
export DEBIAN_FRONTEND=noninteractive
if ! $sudo apt-get install -y --no-install-recommends "${missing[@]}"; then
  $sudo apt-get update && $sudo apt-get install -y --no-install-recommends "${missing[@]}" || {
    echo "Could not install: ${missing[*]}. Install them with apt-get and run again." >&2; exit 1; }
fi
