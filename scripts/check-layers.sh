#!/usr/bin/env bash
# Fails when a source file includes a header of a layer above its own or of a
# sibling, or an outside library's header outside the one room that owns it.
#
#   base -> formats -> platform -> gfx, sound -> core -> audio -> ui -> game
#     -> scene, persist, editor -> app
#
# Outside headers and their rooms:
#   SDL.h                              platform, gfx, sound (each its own part of SDL)
#   SDL_image, SDL_ttf, epoxy, GL      gfx
#   SDL_mixer, fluidsynth              sound
#   zip                                platform
#   POSIX (unistd, fcntl, sys/..., dirent, dlfcn, pwd, signal, malloc, X11)  platform
#   tinyxml2                           ui (the menu loader)
# base and formats include nothing but the C++ library.
#
#   check-layers.sh [SRC_DIR]   (default: the src folder beside this script)
set -u
cd "${1:-$(dirname "$0")/../src}" || exit 2

rank() {
    case "$1" in
        base) echo 0 ;; formats) echo 1 ;; platform) echo 2 ;; gfx | sound) echo 3 ;;
        core) echo 4 ;; audio) echo 5 ;; ui) echo 6 ;; game) echo 7 ;;
        scene | persist | editor) echo 8 ;; app) echo 9 ;; *) echo -1 ;;
    esac
}

# The room that owns an outside header, or "" for the C and C++ libraries.
owner() {
    case "$1" in
        SDL.h | SDL_syswm.h | SDL_vulkan.h) echo "platform gfx sound" ;;
        SDL_image.h | SDL_ttf.h | epoxy/* | GL/* | GLES*) echo gfx ;;
        SDL_mixer.h | fluidsynth.h | fluidsynth/*) echo sound ;;
        SDL*) echo platform ;;
        zip.h | zipconf.h) echo platform ;;
        unistd.h | fcntl.h | dirent.h | dlfcn.h | pwd.h | grp.h | signal.h | poll.h | spawn.h | ftw.h | \
            libgen.h | pthread.h | termios.h | glob.h | malloc.h | sys/* | X11/*) echo platform ;;
        tinyxml2.h) echo ui ;;
        assimp/* | ft2build.h | freetype/*) echo none ;;  # not used by the game
        *) echo "" ;;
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
    while IFS=: read -r file line text; do
        header=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<([^>]+)>.*/\1/' <<<"$text")
        rooms=$(owner "$header")
        [ -z "$rooms" ] && continue
        case " $rooms " in
            *" $layer "*) continue ;;
        esac
        echo "src/$file:$line: $header belongs to src/${rooms// / or src/}, not src/$layer:$text"
        status=1
    done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<' "$layer" 2>/dev/null)
done
[ $status -eq 0 ] && echo "layers: every include points down the stack, every outside header is in its room"
exit $status
