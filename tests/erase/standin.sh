#!/bin/sh
# Stand-in for "hdparm" and "time" (linked under those names first on PATH) that
# plays the secure erase's commands from reply files and logs every call, so tests
# choose what the drive does and see what was run, and when. A command line the
# erase never sends fails loudly. Its tools are named by path: PATH holds only the
# stand-ins.
#
#   KW_ERASE_LOG      each call appends these lines, fields separated by 0x1F:
#                       start <pid> <ms since epoch> <program> <arguments...>
#                       end <pid> <ms since epoch> <exit status>
#   KW_ERASE_REPLIES  folder of replies for the hdparm steps check (-I), setpass,
#                     erase and disable:
#                       STEP.out     printed on standard output, then logged:
#                                      out <pid> <ms since epoch>
#                       STEP.flood   then that many zero bytes
#                       STEP.gate    then waits until the test makes STEP.open
#                                    (or removes the folder)
#                       STEP.delay   seconds to run before ending
#                       STEP.hang    then runs on until killed
#                       STEP.status  exit status (default 0)

prog=${0##*/}
now() { /bin/date +%s%3N; }
log() {
    {
        printf '%s\037%s\037%s' "$1" $$ "$(now)"
        shift
        for field in "$@"; do printf '\037%s' "$field"; done
        printf '\n'
    } >>"$KW_ERASE_LOG"
}

log start "$prog" "$@"

if [ "$prog" = time ]; then
    "$@"
    status=$?
    log end "$status"
    exit "$status"
fi

step=
if [ "$prog" = hdparm ]; then
    if [ $# -eq 2 ] && [ "$1" = -I ]; then
        step=check
    elif [ $# -eq 5 ] && [ "$1" = --user-master ] && [ "$2" = u ]; then
        case "$3" in
        --security-set-pass) step=setpass ;;
        --security-erase) step=erase ;;
        --security-disable) step=disable ;;
        esac
    fi
fi
if [ -z "$step" ]; then
    echo "stand-in $prog: unexpected command: $*" >&2
    log end 127
    exit 127
fi

reply=$KW_ERASE_REPLIES/$step
[ -f "$reply.out" ] && /bin/cat "$reply.out" && log out
[ -f "$reply.flood" ] && /usr/bin/head -c "$(/bin/cat "$reply.flood")" /dev/zero
if [ -f "$reply.gate" ]; then
    # A bench gone without opening it ends the wait too.
    while [ ! -e "$reply.open" ] && [ -d "$KW_ERASE_REPLIES" ]; do /bin/sleep 0.05; done
fi
[ -f "$reply.delay" ] && /bin/sleep "$(/bin/cat "$reply.delay")"
[ -f "$reply.hang" ] && exec /bin/sleep 600
status=0
[ -f "$reply.status" ] && status=$(/bin/cat "$reply.status")
log end "$status"
exit "$status"
