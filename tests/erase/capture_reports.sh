#!/bin/sh
# Rebuilds the checked-in "hdparm -I" reports from the IDENTIFY blocks beside them
# (identify-*.hex, in the layout hdparm --Istdin reads). The blocks differ only in
# word 82 bit 1 and word 128: security supported and not frozen, frozen, not supported.
set -eu
cd "$(dirname "$0")"
for block in identify-*.hex; do
    name=${block#identify-}
    hdparm --Istdin <"$block" >"hdparm-I-${name%.hex}.txt"
done
