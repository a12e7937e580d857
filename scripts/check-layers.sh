#!/usr/bin/env bash
# Fails when a source file includes a header of a layer above its own, or of a
# sibling layer, or when code outside src/platform includes an outside
# library's header (the menu loader's XML parser is the one exception).
#
#   platform -> core -> audio -> ui -> game -> scene, persist -> app
set -u
cd "$(dirname "$0")/../src" || exit 2

rank() {
    case "$1" in
        platform) echo 0 ;; core) echo 1 ;; audio) echo 2 ;; ui) echo 3 ;; game) echo 4 ;;
        scene | persist) echo 5 ;; app) echo 6 ;; *) echo -1 ;;
    esac
}

status=0
for dir in */; do
    layer=${dir%/}
    own=$(rank "$layer")
    if [ "$own" -lt 0 ]; then
        echo "src/$layer: a folder that is no layer (add it to scripts/check-layers.sh and CMakeLists.txt)"
        status=1
        continue
    fi
    while IFS=: read -r file line text; do
        target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([a-z_]+)\/.*/\1/' <<<"$text")
        [ "$target" = "$layer" ] && continue
        theirs=$(rank "$target")
        if [ "$theirs" -lt 0 ] || [ "$theirs" -ge "$own" ]; then
            echo "src/$file:$line: $layer includes $target, which is not below it:$text"
            status=1
        fi
    done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z_]+/' "$layer" 2>/dev/null)
    [ "$layer" = platform ] && continue
    while IFS=: read -r file line text; do
        [ "$layer" = ui ] && [[ "$text" == *"<tinyxml2.h>"* ]] && continue
        echo "src/$file:$line: only src/platform talks to outside libraries:$text"
        status=1
    done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(SDL|epoxy|GL|assimp|tinyxml2|ft2build|freetype|fluidsynth|X11)' "$layer" 2>/dev/null)
done
[ $status -eq 0 ] && echo "layers: every include points down the stack"
exit $status
