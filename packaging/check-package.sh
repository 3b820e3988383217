#!/usr/bin/env bash
# Checks the installation and the Debian package of a finished build:
#  - cmake --install lays out every file, the program stripped, the menu entry
#    naming it by its absolute path, the icons drawn at every size, and the
#    menu entry and the AppStream data pass their validators;
#  - cpack makes tolva_<version>_amd64.deb with its library dependencies, and
#    lintian (Debian's package checker) finds nothing to report in it;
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
metainfo=share/metainfo/example.corvel.tolva.metainfo.xml
for f in bin/tolva share/applications/tolva.desktop $metainfo share/man/man1/tolva.1.gz \
    share/doc/tolva/changelog.gz share/doc/tolva/copyright share/icons/hicolor/scalable/apps/tolva.svg; do
    [ -f "$prefix/$f" ] || fail "cmake --install left out $f"
done
file "$prefix/bin/tolva" | grep -q ", stripped" || fail "the installed program is not stripped: $(file "$prefix/bin/tolva")"
file "$build/tolva" | grep -q "with debug_info" || fail "the build tree's program lost its debug data"
for size in 16 22 24 32 48 64 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/tolva.png"
    file "$icon" | grep -q "PNG image data, $size x $size" || fail "no ${size} px icon: $(file "$icon")"
done
entry="$prefix/share/applications/tolva.desktop"
for key in Exec TryExec; do
    grep -qx "$key=$prefix/bin/tolva" "$entry" || fail "the menu entry's $key is not $prefix/bin/tolva: $(grep "^$key=" "$entry")"
done
desktop-file-validate "$entry" || fail "desktop-file-validate"
appstreamcli validate --no-net "$prefix/$metainfo" || fail "appstreamcli validate"
# Every address in the AppStream data must resolve; it carries none.
! grep -Eq 'https?://' "$prefix/$metainfo" || fail "the AppStream data names an address: $(grep -E 'https?://' "$prefix/$metainfo")"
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
packaged="$scratch/packaged"
dpkg-deb -x "$deb" "$packaged"
grep -qx "Exec=/usr/bin/tolva" "$packaged/usr/share/applications/tolva.desktop" ||
    fail "the package's menu entry does not start /usr/bin/tolva"
step "lintian"
lintian_says=$(lintian --fail-on error,warning --tag-display-limit 0 "$deb" 2>&1) ||
    { echo "$lintian_says"; fail "lintian reports the package"; }
grep -v "^running with root privileges" <<<"$lintian_says" || true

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
