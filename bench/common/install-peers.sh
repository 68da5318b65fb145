# Sourced by the benchmarks' run.sh: installs the Debian packages a benchmark
# compares against (or takes its photos from) when they are missing. None of
# them is a dependency of the program.
install_peers() {
    missing=""
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
    done
    [ -z "$missing" ] && return 0
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update
    # shellcheck disable=SC2086
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
}

# The shared face data: LUSTREL_FACE_DATA when set, else the data folder
# beside the project (../shared/data/faces from the project root), else
# beside the folder that holds the project's work trees.
face_data() {
    if [ -n "${LUSTREL_FACE_DATA:-}" ]; then
        echo "$LUSTREL_FACE_DATA"
    elif [ -d ../shared/data/faces/images ]; then
        echo ../shared/data/faces
    else
        echo ../../shared/data/faces
    fi
}
