#!/usr/bin/env bash
# Set-up, build and run in one step, on a fresh Debian 12 machine or an old one.
#   ./build.sh run     install what is missing, build, start the program
#   ./build.sh test    install what is missing, build, check the install and the .deb, run every test,
#                      then build again with Clang, AddressSanitizer and UBSan (the tests and the fuzz
#                      harnesses, in build-sanitize/) and run every test once more, then run each fuzz
#                      harness for a minute, as many at once as there are cores (fuzz/fuzz-step.sh)
#   ./build.sh bench   install what is missing, build, run the benchmark (args pass on)
#   ./build.sh build   install what is missing, build
set -euo pipefail
cd "$(dirname "$0")"

packages=(build-essential cmake qt6-base-dev qt6-base-dev-tools libgl-dev libsqlite3-dev sqlite3
          fonts-liberation fontconfig
          fonts-noto-cjk                      # names in any script print
          desktop-file-utils appstream file lintian qt6-svg-dev   # the packaging check, the icons
          libcups2-dev cups printer-driver-cups-pdf poppler-utils  # printing and its checks
          clang-14 libclang-rt-14-dev         # the sanitized build and the fuzz harnesses (libFuzzer)
          lld                                 # links the programs in a fraction of the time
          qtkeychain-qt6-dev radicale openssl)  # the address book sync: keyring, test server, certificates

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"

what="${1:-run}"
shift || true
case "$what" in
    run)   exec build/tolva "$@" ;;
    test)  packaging/check-package.sh build
           # The printing tests send one job to a PDF printer queue of the
           # local CUPS scheduler; the script starts it when none runs.
           tools/pdf-printer-queue.sh >/dev/null || echo "build.sh: no PDF printer queue; the printer test will say why" >&2
           # The tests' temporary folders go into one of this run's own, removed
           # however the run ends, so a test ended by a timeout leaves nothing.
           # Open to all as /tmp is: tests run as root hand folders to an
           # ordinary user's child process.
           scratch="$(mktemp -d "${TMPDIR:-/tmp}/tolva-test-run-XXXXXX")"
           chmod 1777 "$scratch"
           # A run cut short may still have a test's child writing there for
           # a moment after the tests are ended: the removal is tried again.
           trap 'for try in 1 2 3; do rm -rf "$scratch" 2>/dev/null && break; sleep 1; done' EXIT
           trap 'exit 130' INT
           trap 'exit 143' TERM
           (cd build && TMPDIR="$scratch" ctest --output-on-failure -j "$jobs" "$@")
           # Every test again, and the fuzz harnesses, in one build with Clang,
           # AddressSanitizer and UBSan (TOLVA_FUZZ implies the sanitizers).
           cmake -S . -B build-sanitize -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
                 -DTOLVA_FUZZ=ON >/dev/null
           cmake --build build-sanitize -j "$jobs"
           (cd build-sanitize && TMPDIR="$scratch" ctest --output-on-failure -j "$jobs" "$@")
           fuzz/fuzz-step.sh "$jobs" build-sanitize ;;
    bench) exec build/tolva-bench "$@" ;;
    build) ;;
    *) echo "usage: $0 run|test|bench|build" >&2; exit 2 ;;
esac
