#!/usr/bin/env bash
# The layer check on a copy of src/ with one wrong include planted at a time:
# each must fail, naming the file; the copy as it is must pass.
set -u
here=$(cd "$(dirname "$0")" && pwd)
src=$here/../../src
check=$here/../../scripts/check-layers.sh
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail=0
cp -r "$src" "$tmp/src"
if ! out=$(bash "$check" "$tmp/src" 2>&1); then
    echo "FAIL: the tree as it is does not pass:"; echo "$out"; fail=1
fi

# file to plant in | the include line | what the report must name
cases=(
    "formats/image.cpp|#include <SDL.h>|SDL.h belongs to"
    "formats/ini.cpp|#include \"platform/files.h\"|formats includes platform"
    "formats/wave.h|#include <unistd.h>|unistd.h belongs to src/platform"
    "base/types.h|#include \"formats/image.h\"|base includes formats"
    "sound/sound.cpp|#include \"gfx/device.h\"|sound includes gfx"
    "gfx/mesh.cpp|#include <SDL_mixer.h>|SDL_mixer.h belongs to src/sound"
    "platform/files.cpp|#include <epoxy/gl.h>|epoxy/gl.h belongs to src/gfx"
    "platform/window.cpp|#include \"gfx/device.h\"|platform includes gfx"
    "core/log.cpp|#include <SDL.h>|SDL.h belongs to"
    "game/session.cpp|#include <fcntl.h>|fcntl.h belongs to src/platform"
    "game/session.cpp|#include \"scene/camera.h\"|game includes scene"
    "persist/scores.cpp|#include \"scene/hud.h\"|persist includes scene"
    "editor/edit_model.cpp|#include \"persist/scores.h\"|editor includes persist"
    "editor/mission_writer.cpp|#include \"app/select_screen.h\"|editor includes app"
    "game/level_data.cpp|#include \"editor/mission_writer.h\"|game includes editor"
    "audio/midi.cpp|#include <tinyxml2.h>|tinyxml2.h belongs to src/ui"
)
for c in "${cases[@]}"; do
    IFS='|' read -r file line expect <<<"$c"
    rm -rf "$tmp/src" && cp -r "$src" "$tmp/src"
    printf '%s\n' "$line" >>"$tmp/src/$file"
    if out=$(bash "$check" "$tmp/src" 2>&1); then
        echo "FAIL: $line in src/$file passed the check"; fail=1
    elif ! grep -q "src/$file:.*$expect" <<<"$out"; then
        echo "FAIL: $line in src/$file: the report does not say \"$expect\":"; echo "$out"; fail=1
    fi
done

# a folder the check does not know
rm -rf "$tmp/src" && cp -r "$src" "$tmp/src" && mkdir "$tmp/src/extras" && echo '#pragma once' >"$tmp/src/extras/a.h"
if bash "$check" "$tmp/src" >/dev/null 2>&1; then echo "FAIL: an unknown folder passed"; fail=1; fi

[ $fail -eq 0 ] && echo "layer check: ${#cases[@]} planted includes and an unknown folder each refused"
exit $fail
