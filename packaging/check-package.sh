#!/usr/bin/env bash
# Checks the installation and the Debian package of a finished build:
#  - cmake --install lays out every file, and the menu entry and the AppStream
#    data pass their validators;
#  - cpack makes tolva_<version>_amd64.deb with its library dependencies;
#  - the program unpacked from it into a read-only tree starts, as an ordinary
#    user with a scratch home, and keeps its settings and data in that home.
# Usage: packaging/check-package.sh [build folder]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")

# In /tmp, whatever TMPDIR says: the ordinary user below must reach it.
scratch=$(mktemp -d /tmp/tolva-package.XXXXXX)
pid=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    chmod -R u+w "$scratch" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

step() { echo "packaging: $*"; }
fail() {
    echo "packaging: FAILED: $*" >&2
    exit 1
}

# True once every path given exists, waiting up to a minute for them.
wait_for() {
    for _ in $(seq 1 120); do
        local all=1
        for p in "$@"; do [ -e "$p" ] || all=0; done
        [ "$all" = 1 ] && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.5
    done
    return 1
}

step "install into a scratch prefix"
prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/tolva share/applications/tolva.desktop share/metainfo/tolva.metainfo.xml share/man/man1/tolva.1.gz; do
    [ -f "$prefix/$f" ] || fail "cmake --install left out $f"
done
for size in 48 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/tolva.png"
    file "$icon" | grep -q "PNG image data, $size x $size" || fail "no ${size} px icon: $(file "$icon")"
done
desktop-file-validate "$prefix/share/applications/tolva.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$prefix/share/metainfo/tolva.metainfo.xml" || fail "appstreamcli validate"
zcat "$prefix/share/man/man1/tolva.1.gz" | grep -q '^\.TH TOLVA 1' || fail "the man page has no title line"

step "build the Debian package"
(cd "$build" && cpack -G DEB -B "$scratch/deb" >/dev/null)
debs=("$scratch"/deb/tolva_*_amd64.deb)
[ -f "${debs[0]}" ] || fail "cpack made no tolva_<version>_amd64.deb"
deb="${debs[0]}"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libsqlite3-0; do
    grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
dpkg-deb -c "$deb"

step "start the unpacked program from a read-only tree"
root="$scratch/root"
home="$scratch/home"
dpkg-deb -x "$deb" "$root"
chmod -R a-w "$root"
touch "$scratch/unpacked"
mkdir "$home"
chmod 755 "$scratch"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    # Root writes everywhere; the ordinary user nobody meets the read-only tree.
    chown 65534:65534 "$home"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
start() {
    "${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$home" QT_QPA_PLATFORM=offscreen \
        "$root/usr/bin/tolva" >"$scratch/run.log" 2>&1 &
    pid=$!
}
stop() {
    kill -0 "$pid" 2>/dev/null || { cat "$scratch/run.log"; fail "the program ended by itself"; }
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=""
}

# First start: the folders appear under the home, and the program stays up
# asking for the owner's name (nobody answers it here).
start
wait_for "$home/.config/tolva" "$home/.local/share/tolva" ||
    { cat "$scratch/run.log"; fail "the first start made no settings and data folders under HOME"; }
sleep 2
stop

# With settings in the home, a start builds the people database in the data
# folder there, compacts it and keeps the backup beside it.
printf 'Ann Owner\r\n0\r\n%s\r\n\r\n\r\n\r\n' "$home/.local/share/tolva" >"$scratch/tolva.ini"
"${as_user[@]}" cp "$scratch/tolva.ini" "$home/.config/tolva/tolva.ini"
start
wait_for "$home/.local/share/tolva/roster.mdb" "$home/.local/share/tolva/rostback.mdb" ||
    { cat "$scratch/run.log"; fail "the start built no roster.mdb and rostback.mdb under HOME"; }
sleep 1
stop
written=$(find "$root" -newer "$scratch/unpacked" -print)
[ -z "$written" ] || fail "the program wrote into its tree: $written"
step "ok"
