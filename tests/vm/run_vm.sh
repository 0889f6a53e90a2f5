#!/usr/bin/env bash
# Boots the distribution kernel under qemu with emulated SATA drives and a virtio SCSI
# disk, runs vm_check inside it and passes or fails on its summary line.
#   run_vm.sh CHECK_BINARY WORK_DIR
# Exits 77 (skipped) when qemu or a kernel with its modules is missing, unless CI is set.
set -euo pipefail

check_bin=$1
work=$2
here=$(cd "$(dirname "$0")" && pwd)
vm_seconds=${KW_VM_SECONDS:-300}

skip() {
    if [ -n "${CI:-}" ]; then
        echo "vm: $1 (required in CI)" >&2
        exit 1
    fi
    echo "vm: skipped: $1"
    exit 77
}

for tool in qemu-system-x86_64 busybox smartctl sfdisk mkfs.ext4 cpio modprobe; do
    command -v "$tool" >/dev/null || skip "$tool not found"
done

kernel="" kver=""
for k in $(ls /boot/vmlinuz-* 2>/dev/null | sort -rV); do
    v=${k#/boot/vmlinuz-}
    if [ -r "$k" ] && [ -d "/lib/modules/$v" ]; then kernel=$k kver=$v; break; fi
done
[ -n "$kernel" ] || skip "no readable /boot/vmlinuz-* with modules in /lib/modules"

rm -rf "$work"
mkdir -p "$work/root" "$work/img"
root=$work/root
img=$work/img

# The drives: role, size in bytes, model, serial, firmware revision. Sizes differ so
# that init and the checks can tell the drives apart by the kernel's sector count.
MiB=$((1024 * 1024))
cat >"$work/drives.tsv" <<EOF
served	$((64 * MiB))	ZPK-SSD 512 VM	KWSV0001	EXS9F012
other	$((2 * 1024 * 1024 * MiB + 3 * MiB))	HDD Archive 2T	ARC7730214	A1B2C3
parted	$((96 * MiB))	ZPL-SSD Parted	KWPT0003	S8F00101
whole	$((80 * MiB))	Plain Flash Disk	KWWH0004	R100
scsi	$((72 * MiB))	-	KWSC0005	-
EOF

# --- disk images (sparse files; nothing here needs root or a loop device)
while IFS=$'\t' read -r role bytes _; do
    truncate -s "$bytes" "$img/$role.img"
done <"$work/drives.tsv"

ext4_opts=(-F -q -E lazy_itable_init=0,lazy_journal_init=0)

# Four partitions: the VM mounts the first, the third at a path with blanks and the
# fourth at a path longer than 63 characters; the second stays unmounted.
printf 'label: dos\nstart=2048, size=%d, type=83\nsize=%d, type=83\nsize=%d, type=83\ntype=83\n' \
    $((40 * MiB / 512)) $((16 * MiB / 512)) $((16 * MiB / 512)) |
    sfdisk -q "$img/parted.img" >/dev/null
part_fs() {  # part_fs INDEX: mkfs into a partition of parted.img
    local start size
    read -r start size < <(sfdisk -d "$img/parted.img" |
        sed -n "s/^.*parted.img$1 : start= *\([0-9]*\), size= *\([0-9]*\).*/\1 \2/p")
    truncate -s $((size * 512)) "$img/part$1.fs"
    mkfs.ext4 "${ext4_opts[@]}" -L "KWPART$1" "$img/part$1.fs"
    dd if="$img/part$1.fs" of="$img/parted.img" bs=512 seek="$start" conv=notrunc,sparse \
        status=none
    rm "$img/part$1.fs"
}
for i in 1 2 3 4; do part_fs $i; done

# A file system on the whole disk, with some content so that used space is not trivial.
mkdir -p "$img/content"
head -c $((3 * MiB)) /dev/urandom >"$img/content/data.bin"
mkfs.ext4 "${ext4_opts[@]}" -L KWWHOLE -d "$img/content" "$img/whole.img"

# --- initramfs
mkdir -p "$root"/{bin,sbin,dev,proc,sys,etc,tmp,mnt/part,mnt/whole,vm/out}

copy_with_libs() {  # copy_with_libs FILE DEST: a program and the shared libraries it needs
    cp "$1" "$2"
    for lib in $(ldd "$1" | grep -o '/[^ ]*'); do
        [ -e "$root$lib" ] && continue
        mkdir -p "$root$(dirname "$lib")"
        cp -L "$lib" "$root$lib"
    done
}
copy_with_libs "$(command -v busybox)" "$root/bin/busybox"
for applet in $(busybox --list); do
    [ -e "$root/bin/$applet" ] || ln -s busybox "$root/bin/$applet"
done
copy_with_libs "$check_bin" "$root/vm/vm_check"
copy_with_libs "$(command -v smartctl)" "$root/sbin/smartctl"
cp "$work/drives.tsv" "$root/vm/drives.tsv"

# Kernel modules and their dependencies, once each, in load order.
: >"$root/vm/modules"
for m in ahci sd_mod sg virtio_pci virtio_scsi ext4; do
    modprobe -S "$kver" --show-depends "$m" | awk '$1 == "insmod" { print $2 }'
done | awk '!seen[$0]++' | while read -r ko; do
    dest=$root/modules/$(basename "$ko")
    mkdir -p "$root/modules"
    case "$ko" in
        *.xz) xz -dc "$ko" >"${dest%.xz}"; dest=${dest%.xz} ;;
        *.zst) zstd -qdc "$ko" >"${dest%.zst}"; dest=${dest%.zst} ;;
        *) cp "$ko" "$dest" ;;
    esac
    echo "/modules/$(basename "$dest")" >>"$root/vm/modules"
done

cp "$here/init.sh" "$root/init"
chmod +x "$root/init"
(cd "$root" && find . | cpio -o -H newc --quiet) >"$work/initramfs.cpio"

# --- boot
drive_args=()
bus=0
while IFS=$'\t' read -r role _ model serial fw; do
    file=$img/$role.img
    if [ "$role" = scsi ]; then
        drive_args+=(-drive "if=none,id=$role,file=$file,format=raw"
            -device virtio-scsi-pci,id=vscsi -device "scsi-hd,drive=$role,bus=vscsi.0,serial=$serial")
    else
        drive_args+=(-drive "if=none,id=$role,file=$file,format=raw"
            -device "ide-hd,drive=$role,bus=ide.$bus,model=$model,serial=$serial,ver=$fw")
        bus=$((bus + 1))
    fi
done <"$work/drives.tsv"

results=$work/results.txt
log=$work/console.log
: >"$results"
start=$(date +%s)
set +e
timeout --foreground -k 10 "$vm_seconds" qemu-system-x86_64 \
    -machine q35 -accel tcg -cpu max -smp 1 -m 1024 \
    -nographic -no-reboot -nodefaults \
    -serial "file:$log" -serial "file:$results" \
    -kernel "$kernel" -initrd "$work/initramfs.cpio" \
    -append "console=ttyS0 rdinit=/init panic=-1 loglevel=4" \
    "${drive_args[@]}" </dev/null
qemu_rc=$?
set -e
echo "vm: qemu exited with $qemu_rc after $(($(date +%s) - start)) s (kernel $kver)"

echo "--- console"
cat "$log"
echo "--- results"
cat "$results"
[ $qemu_rc -eq 124 ] && { echo "vm: FAIL: time limit of $vm_seconds s reached"; exit 1; }

# The serial line ends lines with CR LF.
summary=$(tr -d '\r' <"$results" | grep -aE '^vm-checks: [0-9]+ passed, [0-9]+ failed$' |
    tail -n 1 || true)
[ -n "$summary" ] || { echo "vm: FAIL: no summary line from the VM"; exit 1; }
read -r passed failed < <(echo "$summary" | sed -E 's/^vm-checks: ([0-9]+) passed, ([0-9]+) failed$/\1 \2/')
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ] || exit 1
echo "vm: all $passed checks passed"
