#!/usr/bin/env bash
# The one version of the build is the one of debian/changelog, the man page
# and the AppStream release.
#   versions_test.sh <source> <version> <built man page> <built metainfo>
set -eu
src=$1 version=$2 man=$3 metainfo=$4
fail() { echo "FAIL: $*" >&2; exit 1; }
changelog=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
[ "$changelog" = "$version" ] || fail "debian/changelog says $changelog, the build says $version"
grep -q "^\.TH QUORVALE 6 .*\"quorvale $version\"" "$man" || fail "the man page does not name $version"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the AppStream data has no release $version"
echo "version $version agrees in the build, debian/changelog, the man page and the AppStream data"
