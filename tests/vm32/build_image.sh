#!/usr/bin/env bash
# Builds the 32-bit Wine guest's files into OUT: root.img (ext4, the whole
# Debian 12 system), vmlinuz and initrd.img. Run as root on a Debian 12 amd64
# machine; guest.py calls it and then boots the result once to make the Wine
# prefix. The packages come from the mirror this machine's apt already uses:
# its name is read here and left in no file and no image.
set -euo pipefail

out=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$out/root

# Everything the guest needs: its kernel (with 32-bit emulation, which this
# machine's kernel lacks), 32- and 64-bit Wine, Python for the suite's runner,
# and the locales the runs use.
packages=(linux-image-amd64 kmod wine wine32 wine64 locales python3)

# The first Debian mirror named in apt's sources, deb822 or one-line form. A
# missing file is not an error.
mirror=$( { grep -hs '^URIs:' /etc/apt/sources.list.d/*.sources || true; } | awk '{print $2}' | grep -v security | head -n 1)
if [ -z "$mirror" ]; then
    mirror=$( { grep -hs '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list || true; } \
        | sed -E 's/^deb +(\[[^]]*\] +)?//' | awk '{print $1}' | grep -v security | head -n 1)
fi
[ -n "$mirror" ] || { echo "build_image: no Debian mirror in this machine's apt sources" >&2; exit 1; }

unmount_all() {
    for mounted in dev/pts dev proc sys; do
        mountpoint -q "$root/$mounted" && umount -l "$root/$mounted"
    done
    return 0
}
trap unmount_all EXIT

rm -rf "$root"
mkdir -p "$root"
echo "build_image: debootstrap (minbase, bookworm, amd64)"
debootstrap --variant=minbase --arch=amd64 bookworm "$root" "$mirror" >"$out/debootstrap.log" 2>&1 \
    || { tail -n 30 "$out/debootstrap.log" >&2; exit 1; }

mount -t proc proc "$root/proc"
mount -t sysfs sys "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"

# The machine's sources, only while packages are installed.
rm -f "$root/etc/apt/sources.list"
for source in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$source" ] && cp "$source" "$root/etc/apt/sources.list.d/host-$(basename "$source")"
done
[ -f "$root/etc/apt/sources.list.d/host-sources.list" ] \
    && mv "$root/etc/apt/sources.list.d/host-sources.list" "$root/etc/apt/sources.list.d/host-main.list"

echo "build_image: installing ${packages[*]}"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
    LANG=C.UTF-8 "$@"; }
# Each step's output in a log of its own, whose end is shown when it fails.
# Chained with &&: set -e does not stop a group whose status is tested.
{
    in_root dpkg --add-architecture i386 \
        && in_root apt-get update -q \
        && in_root apt-get install -y -q --no-install-recommends "${packages[@]}"
} >"$out/packages.log" 2>&1 \
    || { echo "build_image: installing the packages failed:" >&2; tail -n 30 "$out/packages.log" >&2; exit 1; }

locales="en_US ja_JP ru_RU"
generate_locales() {
    for locale in $locales; do echo "$locale.UTF-8 UTF-8"; done >"$root/etc/locale.gen"
    in_root locale-gen || return 1
    local available
    available=$(in_root locale -a) || return 1
    for locale in $locales; do
        grep -qx "$locale.utf8" <<<"$available" || { echo "build_image: no locale $locale.utf8 after locale-gen"; return 1; }
    done
}
echo "build_image: generating the locales $locales (UTF-8)"
generate_locales >"$out/locales.log" 2>&1 \
    || { echo "build_image: generating the locales failed:" >&2; tail -n 30 "$out/locales.log" >&2; exit 1; }

rm -f "$root"/etc/apt/sources.list.d/host-*
rm -rf "$root"/var/lib/apt/lists/*
in_root apt-get clean
unmount_all
# debootstrap's log names the mirror on every line.
rm -f "$root/var/log/bootstrap.log"
host=${mirror#*://}
host=${host%%/*}
if grep -rlIF "$host" "$root/etc" "$root/var" >&2; then
    echo "build_image: the files above name the mirror; the image must not" >&2
    exit 1
fi

install -m 0755 "$here/guest_init" "$root/sbin/vm32-init"
install -m 0755 "$here/prepare_guest.sh" "$root/usr/local/sbin/prepare-guest"
mkdir -p "$root/mnt/vm32"

cp "$root"/boot/vmlinuz-* "$out/vmlinuz"
cp "$root"/boot/initrd.img-* "$out/initrd.img"

# The content plus 2 GiB for the Wine prefix and the runs' files.
size_mb=$(( $(du -sm "$root" | cut -f1) + 2048 ))
echo "build_image: packing ${size_mb} MiB into root.img"
rm -f "$out/root.img"
mkfs.ext4 -q -F -L vm32 -d "$root" "$out/root.img" "${size_mb}M"
rm -rf "$root"
