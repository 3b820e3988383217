#!/usr/bin/env bash
# Makes sure a CUPS scheduler runs and offers the PDF printer queue that the
# printing tests send a job to. Safe to run again: a running scheduler and an
# existing queue are left as they are. Prints the queue's name on success.
#   tools/pdf-printer-queue.sh [QUEUE [PAPER [PPD]]]   (default Tolva_PDF)
# PAPER, a page size of the PPD (A4, Letter), becomes the queue's own default
# paper; PPD is the printer description of a new queue (default: that of the
# CUPS PDF printer).
# Exit status: 0 ready; 2 no scheduler runs and none can be started here;
# 1 the scheduler runs but the queue cannot be made ready.
set -uo pipefail
queue="${1:-Tolva_PDF}"
paper="${2:-}"
ppd="${3:-/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd}"

fail() { echo "pdf-printer-queue: $*" >&2; exit 1; }
no_scheduler() { echo "pdf-printer-queue: $*" >&2; exit 2; }

command -v lpstat >/dev/null || no_scheduler "the CUPS client tools (package cups-client) are not installed"
[ -f /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd ] ||
    fail "the CUPS PDF printer (package printer-driver-cups-pdf) is not installed"
[ -f "$ppd" ] || fail "no printer description $ppd"

if ! lpstat -r 2>/dev/null | grep -q "is running"; then
    command -v cupsd >/dev/null || no_scheduler "the CUPS scheduler (package cups) is not installed"
    [ "$(id -u)" -eq 0 ] || no_scheduler "cupsd is not running, and only root can start it"
    cupsd || no_scheduler "cupsd did not start"
    for _ in $(seq 1 50); do
        lpstat -r 2>/dev/null | grep -q "is running" && break
        sleep 0.2
    done
    lpstat -r 2>/dev/null | grep -q "is running" || no_scheduler "cupsd started but does not answer"
fi

if ! lpstat -p "$queue" >/dev/null 2>&1; then
    [ "$(id -u)" -eq 0 ] || fail "the queue $queue does not exist, and only root can add it"
    lpadmin -p "$queue" -E -v cups-pdf:/ -P "$ppd" 2>/dev/null || fail "lpadmin could not add the queue $queue"
fi
if [ -n "$paper" ]; then
    lpadmin -p "$queue" -o "PageSize=$paper" 2>/dev/null || fail "lpadmin could not make $paper the default of $queue"
fi
cupsenable "$queue" 2>/dev/null || true
cupsaccept "$queue" 2>/dev/null || true
echo "$queue"
