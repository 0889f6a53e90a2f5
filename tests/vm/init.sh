#!/bin/sh
# init of the test VM: load the disk drivers, mount what the checks read, record what
# smartctl sees, run the checks and write their result to the second serial port.
export PATH=/bin:/sbin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
ln -s /proc/self/mounts /etc/mtab

while read -r ko; do
    insmod "$ko" || echo "init: insmod $ko failed"
done </vm/modules

# Wait until every drive has shown up.
want=$(grep -c . /vm/drives.tsv)
i=0
while [ "$(ls -d /sys/block/sd* 2>/dev/null | wc -l)" -lt "$want" ] && [ $i -lt 600 ]; do
    sleep 0.1
    i=$((i + 1))
done

# Name each disk by its size: /vm/out/roles holds "sdX role" lines.
: >/vm/out/roles
for b in /sys/block/sd*; do
    node=${b##*/}
    sectors=$(cat "$b/size")
    role=$(awk -F '\t' -v s="$sectors" '$2 / 512 == s { print $1 }' /vm/drives.tsv)
    echo "$node ${role:-unknown}" >>/vm/out/roles
    eval "node_${role:-unknown}=$node"
done
cat /vm/out/roles

i=0
while [ ! -b "/dev/${node_parted}4" ] && [ $i -lt 100 ]; do
    sleep 0.1
    i=$((i + 1))
done
mount -t ext4 "/dev/${node_parted}1" /mnt/part || echo "init: mount of the partition failed"
# Mount points that the kernel's mount table escapes, and one past 63 characters.
blanks="/mnt/My Data"
long=/mnt/kestrelwatch-check/a-mount-point-whose-path-runs-past-sixty-three-characters
mkdir -p "$blanks" "$long"
mount -t ext4 "/dev/${node_parted}3" "$blanks" || echo "init: mount at \"$blanks\" failed"
mount -t ext4 "/dev/${node_parted}4" "$long" || echo "init: mount at $long failed"
# The whole disk is mounted through a link, as a by-label entry of fstab would be.
mkdir -p /dev/disk/by-label
ln -s "../../${node_whole}" /dev/disk/by-label/KWWHOLE
mount -t ext4 /dev/disk/by-label/KWWHOLE /mnt/whole || echo "init: mount of the whole disk failed"
cat /proc/self/mounts

for b in /sys/block/sd*; do
    node=${b##*/}
    smartctl -j -i -A "/dev/$node" >"/vm/out/$node.json" 2>&1
done

/vm/vm_check /vm >/tmp/result.txt 2>/tmp/stderr.txt
echo "init: vm_check exited with $?"
cat /tmp/stderr.txt
cat /tmp/result.txt
cat /tmp/result.txt >/dev/ttyS1

# The program's window, offscreen, in a working directory of its own; a hang ends it.
shots=""
grep -q kw_shots=1 /proc/cmdline && shots=/tmp/shots && mkdir -p "$shots"
mkdir -p /vm/window /tmp/runtime
chmod 700 /tmp/runtime
(cd /vm/window && HOME=/tmp XDG_RUNTIME_DIR=/tmp/runtime QT_QPA_PLATFORM=offscreen \
    timeout 120 /vm/vm_window_check /vm $shots) >/tmp/window.txt 2>/tmp/window-stderr.txt
echo "init: vm_window_check exited with $?"
cat /tmp/window-stderr.txt
cat /tmp/window.txt
cat /tmp/window.txt >/dev/ttyS1
if [ -n "$shots" ]; then
    for f in "$shots"/*.png; do
        [ -e "$f" ] || continue
        name=${f##*/}
        echo "begin ${name%.png}"
        base64 "$f"
        echo end
    done >/dev/ttyS2
fi
sync
poweroff -f
