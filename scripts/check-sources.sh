#!/usr/bin/env bash
# Fails when a C++ file differs from the repository's .clang-format, or when a
# folder includes a layer above it. The layers, lowest first:
#   base/ (ramps)  <-  dsp/  <-  processor/  <-  gui/  <-  editor/
# base/ includes none of the others, dsp/ only base/, and so on. The generated
# resource registry (resources/EmbeddedResources.h) sits below them all. One
# class stands above every layer: the product's processor
# (processor/Quorvelin*), which owns the editor-side members and creates the
# editor, as a plug-in's processor must.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if ! clang-format --dry-run --Werror "${sources[@]}" 2> /tmp/quorvelin-format.$$; then
    echo "These files differ from .clang-format (run: git ls-files '*.cpp' '*.h' | xargs clang-format -i):"
    grep -o '^[^:]*\.\(cpp\|h\)' /tmp/quorvelin-format.$$ | sort -u | sed 's/^/  /'
    status=1
fi
rm -f /tmp/quorvelin-format.$$

check_layer() {
    local folder="$1"
    shift
    [ -d "$folder" ] || return 0
    for above in "$@"; do
        if grep -rnE "#include \"$above/" "$folder" --include='*.cpp' --include='*.h' \
            | grep -vE '^processor/Quorvelin[^/]*:'; then
            echo "$folder/ must not include $above/ (it sits above it)"
            status=1
        fi
    done
}
check_layer base dsp processor gui editor
check_layer dsp processor gui editor
check_layer processor gui editor
check_layer gui editor

exit $status
