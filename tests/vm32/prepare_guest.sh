#!/bin/sh
# Run once, in the first boot of a new image (written through, not a
# snapshot): finishes any package set-up left from the chroot and creates the
# Wine prefix every run then starts from. wineboot takes minutes under
# emulation, which is why it is done here and not per run.
set -e
dpkg --configure -a
export WINEDEBUG=-all DISPLAY= WINEDLLOVERRIDES="mscoree,mshtml="
wine wineboot -i
wineserver -w
test -d /root/.wine/drive_c/windows/syswow64
echo "prepare-guest: prefix ready"
