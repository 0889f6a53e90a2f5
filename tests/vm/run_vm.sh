#!/usr/bin/env bash
# Boots the distribution kernel under qemu with emulated SATA drives and a virtio SCSI
# disk, runs vm_check and vm_window_check inside it and passes or fails on their summary
# lines.
#   run_vm.sh CHECK_BINARY WINDOW_CHECK_BINARY WORK_DIR QT_PLUGIN...
# QT_PLUGIN: the plugins the window loads (the offscreen platform first), each put at its
# own path inside the VM. KW_VM_SHOTS=1 brings a picture of each page checked back to
# WORK_DIR/shots; KW_VM_REVERSE=1 attaches the SATA drives in reverse order.
# Exits 77 (skipped) when qemu or a kernel with its modules is missing, unless CI is set.
set -euo pipefail

check_bin=$1
window_bin=$2
work=$3
shift 3
qt_plugins=("$@")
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

for tool in qemu-system-x86_64 busybox smartctl sfdisk mkfs.ext4 cpio modprobe fc-match; do
    command -v "$tool" >/dev/null || skip "$tool not found"
done
# The faces the window's layouts are measured for, and this machine's default face,
# which the widgets without a font of their own take.
sans=$(fc-match -f '%{file}' 'Liberation Sans')
case "$sans" in
    */LiberationSans-Regular.ttf) font_dir=$(dirname "$sans") ;;
    *) skip "no Liberation Sans font (fonts-liberation)" ;;
esac
default_face=$(fc-match -f '%{file}' 'Sans Serif')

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
parted	$((320 * MiB))	ZPL-SSD Parted	KWPT0003	S8F00101
whole	$((80 * MiB))	Plain Flash Disk	KWWH0004	R100
scsi	$((72 * MiB))	-	KWSC0005	-
EOF

# --- disk images (sparse files; nothing here needs root or a loop device)
while IFS=$'\t' read -r role bytes _; do
    truncate -s "$bytes" "$img/$role.img"
done <"$work/drives.tsv"

ext4_opts=(-F -q -E lazy_itable_init=0,lazy_journal_init=0)

# Four partitions: the VM mounts the first, the third at a path with blanks and the
# fourth at a path longer than 63 characters; the second stays unmounted. The first is
# large enough, and holds enough, that its reserved blocks and its used space show in
# the window's figures of hundredths of a GB.
printf 'label: dos\nstart=2048, size=%d, type=83\nsize=%d, type=83\nsize=%d, type=83\ntype=83\n' \
    $((256 * MiB / 512)) $((16 * MiB / 512)) $((16 * MiB / 512)) |
    sfdisk -q "$img/parted.img" >/dev/null
part_fs() {  # part_fs INDEX [CONTENT_DIR]: mkfs into a partition of parted.img
    local start size
    read -r start size < <(sfdisk -d "$img/parted.img" |
        sed -n "s/^.*parted.img$1 : start= *\([0-9]*\), size= *\([0-9]*\).*/\1 \2/p")
    truncate -s $((size * 512)) "$img/part$1.fs"
    mkfs.ext4 "${ext4_opts[@]}" -L "KWPART$1" ${2:+-d "$2"} "$img/part$1.fs"
    dd if="$img/part$1.fs" of="$img/parted.img" bs=1M seek=$((start * 512)) oflag=seek_bytes \
        conv=notrunc,sparse status=none
    rm "$img/part$1.fs"
}
mkdir -p "$img/part1-content"
head -c $((24 * MiB)) /dev/urandom >"$img/part1-content/data.bin"
part_fs 1 "$img/part1-content"
for i in 2 3 4; do part_fs $i; done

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

# The window: Qt's libraries, its plugins where Qt looks for them, fontconfig's
# configuration and the fonts.
copy_with_libs "$window_bin" "$root/vm/vm_window_check"
for plugin in "${qt_plugins[@]}"; do
    mkdir -p "$root$(dirname "$plugin")"
    copy_with_libs "$plugin" "$root$plugin"
done
mkdir -p "$root/etc" "$root$font_dir" "$root$(dirname "$default_face")"
cp -rL /etc/fonts "$root/etc/fonts"
cp "$font_dir"/*.ttf "$root$font_dir/"
cp "$default_face" "$root$default_face"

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
# KW_VM_REVERSE=1 puts the SATA drives on the ports in reverse order, so the kernel
# names them the other way round: the checks must not care.
drive_args=()
ports=$(grep -vc '^scsi' "$work/drives.tsv")
bus=0
while IFS=$'\t' read -r role _ model serial fw; do
    file=$img/$role.img
    if [ "$role" = scsi ]; then
        drive_args+=(-drive "if=none,id=$role,file=$file,format=raw"
            -device virtio-scsi-pci,id=vscsi -device "scsi-hd,drive=$role,bus=vscsi.0,serial=$serial")
    else
        port=$bus
        [ -n "${KW_VM_REVERSE:-}" ] && port=$((ports - 1 - bus))
        drive_args+=(-drive "if=none,id=$role,file=$file,format=raw"
            -device "ide-hd,drive=$role,bus=ide.$port,model=$model,serial=$serial,ver=$fw")
        bus=$((bus + 1))
    fi
done <"$work/drives.tsv"

results=$work/results.txt
log=$work/console.log
: >"$results"
shots_args=() append=""
if [ -n "${KW_VM_SHOTS:-}" ]; then
    shots_args=(-serial "file:$work/shots.txt")
    append=" kw_shots=1"
fi
start=$(date +%s)
set +e
timeout --foreground -k 10 "$vm_seconds" qemu-system-x86_64 \
    -machine q35 -accel tcg -cpu max -smp 1 -m 1024 \
    -nographic -no-reboot -nodefaults \
    -serial "file:$log" -serial "file:$results" "${shots_args[@]}" \
    -kernel "$kernel" -initrd "$work/initramfs.cpio" \
    -append "console=ttyS0 rdinit=/init panic=-1 loglevel=4$append" \
    "${drive_args[@]}" </dev/null
qemu_rc=$?
set -e
echo "vm: qemu exited with $qemu_rc after $(($(date +%s) - start)) s (kernel $kver)"

echo "--- console"
cat "$log"
echo "--- results"
cat "$results"
[ $qemu_rc -eq 124 ] && { echo "vm: FAIL: time limit of $vm_seconds s reached"; exit 1; }

# The serial lines end with CR LF.
if [ -n "${KW_VM_SHOTS:-}" ]; then
    mkdir -p "$work/shots"
    tr -d '\r' <"$work/shots.txt" | awk -v dir="$work/shots" '
        /^begin / { out = dir "/" $2 ".png.b64"; next }
        /^end$/ { close(out); out = ""; next }
        out != "" { print > out }'
    for b64 in "$work"/shots/*.b64; do
        [ -e "$b64" ] && base64 -d "$b64" >"${b64%.b64}" && rm "$b64"
    done
    echo "vm: pictures of the pages in $work/shots"
fi

status=0 total=0
for program in vm-checks vm-window-checks; do
    summary=$(tr -d '\r' <"$results" |
        grep -aE "^$program: [0-9]+ passed, [0-9]+ failed\$" | tail -n 1 || true)
    if [ -z "$summary" ]; then
        echo "vm: FAIL: no $program summary line from the VM"
        status=1
        continue
    fi
    read -r passed failed < <(echo "$summary" | sed -E 's/^[a-z-]+: ([0-9]+) passed, ([0-9]+) failed$/\1 \2/')
    [ "$failed" -eq 0 ] && [ "$passed" -gt 0 ] || status=1
    total=$((total + passed))
done
[ $status -eq 0 ] || exit 1
echo "vm: all $total checks passed"
