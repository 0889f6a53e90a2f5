#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12 (run as root or with sudo).
#   --test  the test suite's tools too; --vm  qemu and a kernel image for the real-kernel
#   test; --fuzz  clang and libFuzzer; --lint  the static checkers; --bench  the X server
#   that bench_startup runs its cases on when there is no display
set -euo pipefail

BUILD_PKGS=(cmake g++ make ccache pkg-config qtbase5-dev qtbase5-dev-tools libcurl4-openssl-dev libblkid-dev libbenchmark-dev libpng-dev)
RUN_PKGS=(fonts-liberation fonts-dejavu-core hdparm time pciutils)
TEST_PKGS=(fdisk e2fsprogs util-linux python3-aiosmtpd openssl xvfb x11-utils)
VM_PKGS=(qemu-system-x86 linux-image-amd64 busybox-static smartmontools cpio kmod)
FUZZ_PKGS=(clang libclang-rt-14-dev)
LINT_PKGS=(clang clang-tidy cppcheck)
BENCH_PKGS=(xvfb)

want=("${BUILD_PKGS[@]}" "${RUN_PKGS[@]}")
for arg in "$@"; do
  case "$arg" in
    --test) want+=("${TEST_PKGS[@]}") ;;
    --vm) want+=("${VM_PKGS[@]}") ;;
    --fuzz) want+=("${FUZZ_PKGS[@]}") ;;
    --lint) want+=("${LINT_PKGS[@]}") ;;
    --bench) want+=("${BENCH_PKGS[@]}") ;;
    *) echo "unknown option: $arg" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
