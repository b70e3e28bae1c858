#!/bin/sh
# prepare-guest [SECONDS]: run once, in the first boot of a new image (written
# through, not a snapshot): finishes any package set-up left from the chroot
# and creates the Wine prefix every run then starts from, within SECONDS
# (default 2700). wineboot takes minutes under emulation (about 3 here, more
# than 10 on a busy machine), which is why it is done here and not per run.
#
# Each command's output goes to a log of its own in $VM32_LOGS, on the host's
# control share: the host keeps them and prints their end when this fails.
# Here, one line per command: what ran, its status and how long it took.
logs=${VM32_LOGS:-/mnt/vm32/logs}
prefix=/root/.wine
# Every command is waited for until it ends; the time left only bounds one
# that hangs.
deadline=$(($(date +%s) + ${1:-2700}))
mkdir -p "$logs"
number=0

# step NAME COMMAND...: runs COMMAND with its output in the next log; sets
# $status and $log and returns the status.
step() {
    number=$((number + 1))
    log=$logs/$(printf %02d $number)-$1.log
    shift
    started=$(date +%s)
    "$@" >"$log" 2>&1
    status=$?
    printf 'prepare-guest: %s: status %d after %d s (log %s)\n' "$*" $status $(($(date +%s) - started)) "${log##*/}"
    return $status
}

# bounded NAME COMMAND...: step, stopped at the deadline (status 124).
bounded() {
    left=$((deadline - $(date +%s)))
    [ $left -gt 0 ] || left=1
    name=$1
    shift
    step "$name" timeout $left "$@"
}

# Waits for every Wine process to end and the wineserver with them, which is
# what leaves the registry saved; what still runs at the deadline is killed.
wait_for_wine() {
    bounded wineserver-wait-$1 wineserver -w || step wineserver-kill-$1 wineserver -k
}

# The first file a whole prefix has and this one lacks, if any: the registry,
# the stamp of wine.inf's install and Windows' 64- and 32-bit sides.
missing_from_prefix() {
    for file in system.reg user.reg userdef.reg .update-timestamp drive_c/windows/system32/kernel32.dll \
        drive_c/windows/syswow64/kernel32.dll; do
        [ -s "$prefix/$file" ] || { echo "$file"; return 0; }
    done
    return 1
}

# One try at a whole prefix with wineboot's OPTION: wineboot and the wait for
# every Wine process it started; then wine.inf's install must have run to its
# end, the prefix's files be there and a 32-bit program run in it (the
# launcher under test is one).
#
# A try's wineboot can fail for time alone while the prefix still comes out
# whole: the first Wine process of a new prefix starts a wineboot that fills
# it and waits 5 minutes at most for it, then goes on without it and fails
# (status 53), while that wineboot goes on to its end. The wait for every Wine
# process is the wait for that wineboot, so what decides is the prefix, not
# the first process's status.
try_prefix() {
    try=$1
    bounded wineboot-$try wine wineboot "$2"
    booted=$status
    wineboot_log=$log
    case $booted in
    53) echo "prepare-guest: status 53 is Wine's c0000135, kernel32.dll not found. On a new prefix that can be" \
             "time alone: the first Wine process waits 5 minutes at most for the wineboot that fills it, then" \
             "goes on without it. Waiting for every Wine process to end" ;;
    124) echo "prepare-guest: wineboot was stopped at the deadline" ;;
    esac
    wait_for_wine $try
    # The last thing wine.inf's install says (Wine 8's words).
    if ! grep -q "has been updated" "$wineboot_log"; then
        echo "prepare-guest: wine.inf's install did not run to its end (no \"has been updated\" in ${wineboot_log##*/})"
        return 1
    fi
    if missing=$(missing_from_prefix); then
        echo "prepare-guest: the prefix has no $missing"
        return 1
    fi
    [ $booted = 0 ] || echo "prepare-guest: the wineboot that fills the prefix ran to its end all the same"
    bounded run-32bit-$try wine 'C:\windows\syswow64\cmd.exe' /c ver
    ran=$status
    wait_for_wine $try-after-run
    return $ran
}

step dpkg-configure dpkg --configure -a || exit 1
# Wine's errors kept in the logs, its many notes of what it lacks left out;
# no Mono or Gecko installer, no display.
export WINEDEBUG=fixme-all DISPLAY= WINEDLLOVERRIDES="mscoree,mshtml="
# The second try forces wine.inf's install: a wineboot stopped half-way has
# already stamped the prefix as installed, and a wineboot that finds the stamp
# installs nothing. On a prefix that exists, that install runs in the command
# itself, which no other process's wait can cut short.
if ! try_prefix 1 --init; then
    echo "prepare-guest: no whole prefix on the first try; once more, with the install forced"
    try_prefix 2 --update || { echo "prepare-guest: no whole prefix after two tries"; exit 1; }
fi
echo "prepare-guest: prefix ready"
