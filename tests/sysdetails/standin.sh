#!/bin/sh
# Stand-in for "bash" and "awk" (linked under those names first on PATH) that
# answers the system-details commands from files, so tests choose what the
# machine reports. Anything else it is asked to run fails loudly.
#
#   KW_STANDIN_LOG      each call is appended as one line: the program name and
#                       its arguments, separated by the unit separator (0x1F)
#   KW_STANDIN_REPLIES  folder of replies, one file per command name below:
#                         NAME          printed as the command's output (absent: nothing)
#                         NAME.hang     then the command runs on until killed
#                         NAME.stuck    then it survives its kill for a while (KW_UNKILLABLE)
#                         NAME.status   the exit status to give (default 0)

prog=${0##*/}
{
    printf '%s' "$prog"
    for arg in "$@"; do printf '\037%s' "$arg"; done
    printf '\n'
} >>"$KW_STANDIN_LOG"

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
[ -f "$reply" ] && cat "$reply"
[ -f "$reply.hang" ] && exec sleep 600
[ -f "$reply.stuck" ] && echo $$ >"$reply.pid" && exec "$KW_UNKILLABLE" 3
[ -f "$reply.status" ] && exit "$(cat "$reply.status")"
exit 0
