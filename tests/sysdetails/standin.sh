#!/bin/sh
# Stand-in for "bash" and "awk" (linked under those names first on PATH) that
# answers the system-details commands from files, so tests choose what the
# machine reports. Anything else it is asked to run fails loudly.
#
#   KW_STANDIN_LOG      each call is appended as one line: the program name and
#                       its arguments, separated by the unit separator (0x1F)
#   KW_STANDIN_TOGETHER when set to n, each call waits until n calls are logged before
#                       it answers, and fails without output when they never are
#   KW_STANDIN_REPLIES  folder of replies, one file per command name below:
#                         NAME          printed as the command's output (absent: nothing)
#                         NAME.hang     then the command runs on until killed
#                         NAME.stuck    then it survives its kill until the test creates
#                                       NAME.release (KW_UNKILLABLE)
#                         NAME.pipeline then it runs on in a pipeline of two, with a
#                                       third child in the background, until killed
#                         NAME.daemon   then it leaves a child running in the background
#                                       and ends
#                         NAME.status   the exit status to give (default 0)
#                       and what the stand-in notes there, for the test to see:
#                         NAME.pid      its pid, and the pids of its children, a line each
#                         NAME.reached  the command has printed its output and got where
#                                       its reply file sends it (ended, hanging, stuck)

prog=${0##*/}
# One write, so that the lines of commands run side by side do not interleave.
us=$(printf '\037')
line=$prog
for arg in "$@"; do line=$line$us$arg; done
printf '%s\n' "$line" >>"$KW_STANDIN_LOG"

name=
if [ "$prog" = bash ] && [ $# -eq 2 ] && [ "$1" = -c ]; then
    case "$2" in
    "cat /sys/devices/virtual/dmi/id/board_vendor") name=board_vendor ;;
    "cat /sys/devices/virtual/dmi/id/board_name") name=board_name ;;
    "cat /sys/devices/virtual/dmi/id/board_version") name=board_version ;;
    "cat /sys/devices/virtual/dmi/id/bios_vendor") name=bios_vendor ;;
    "cat /sys/devices/virtual/dmi/id/bios_version") name=bios_version ;;
    "cat /sys/devices/virtual/dmi/id/bios_date") name=bios_date ;;
    "cat /proc/cpuinfo | grep 'model name' | uniq") name=cpuinfo ;;
    lspci) name=lspci ;;
    esac
elif [ "$prog" = awk ] && [ $# -eq 2 ] && [ "$2" = /proc/meminfo ]; then
    case "$1" in
    '/MemTotal/ { print $2 }') name=memtotal ;;
    '/MemFree/ { print $2 }') name=memfree ;;
    esac
fi
if [ -z "$name" ]; then
    echo "stand-in $prog: unexpected command: $*" >&2
    exit 127
fi

reply=$KW_STANDIN_REPLIES/$name
if [ -n "$KW_STANDIN_TOGETHER" ]; then
    i=0
    while [ "$(wc -l <"$KW_STANDIN_LOG")" -lt "$KW_STANDIN_TOGETHER" ]; do
        [ $i -ge 2000 ] && exit 1
        sleep 0.01; i=$((i + 1))
    done
fi
echo $$ >>"$reply.pid"
[ -f "$reply" ] && cat "$reply"

# In a subshell: note its pid, then become the given program.
child() { exec /bin/sh -c 'echo $$ >>"$0"; exec "$@"' "$reply.pid" "$@"; }
# Waits, boundedly, until n pids are noted.
noted() { i=0; while [ "$(wc -l <"$reply.pid")" -lt "$1" ] && [ $i -lt 2000 ]; do
    sleep 0.01; i=$((i + 1)); done; }

if [ -f "$reply.hang" ]; then
    : >"$reply.reached"
    exec sleep 600
fi
if [ -f "$reply.stuck" ]; then
    exec "$KW_UNKILLABLE" "$reply.reached" "$reply.release"
fi
if [ -f "$reply.pipeline" ]; then
    child /bin/sleep 600 </dev/null >/dev/null 2>&1 &
    child /bin/sleep 600 | child /bin/cat >/dev/null &
    noted 4
    : >"$reply.reached"
    wait
    exit 0
fi
if [ -f "$reply.daemon" ]; then
    child /bin/sleep 600 </dev/null >/dev/null 2>&1 &
    noted 2
fi
: >"$reply.reached"
[ -f "$reply.status" ] && exit "$(cat "$reply.status")"
exit 0
