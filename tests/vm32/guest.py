#!/usr/bin/env python3
"""The 32-bit Wine guest: a small Debian 12 system under QEMU, in which Debian's
32-bit Wine runs the 32-bit launcher.exe. This machine's kernel cannot run
32-bit Linux programs, the guest's stock kernel can.

    guest.py image                  build the guest once per machine (cached)
    guest.py run COMMAND...         boot it once and run COMMAND inside
    guest.py wine SCRIPT ARGS...    run a Wine script of the project (the suite's
                                    runner, the demo) inside, on the Wine prefix
                                    made with the image
    guest.py --cdrom ISO run|wine   the same with the disc image ISO in the guest's
                                    CD-ROM drive, mounted read-only at /mnt/cdrom

The image is built by build_image.sh (as root) from Debian's packages and kept
under ${XDG_CACHE_HOME:-~/.cache}/pictavera-launcher/vm32/, named after a hash
of the files that make it, so that a second run starts at once and a changed
recipe builds a new one. Every boot starts from the same pristine image
(qemu's snapshot mode) with the project folder, the current folder and every
folder named by an absolute path in COMMAND shared at the same path as here,
so COMMAND's arguments mean inside what they mean outside (from a folder of
the guest's own system, such as /root, relative paths mean the project's). Its output and
exit status come back through files on a control share; guest.py prints the
output as it comes and exits with that status. A command may keep logs of
its own in the share's folder $VM32_LOGS (the first boot keeps one per
command it runs). A guest that does not boot, ends without a status or runs
out of time, a command that fails and an image that cannot be built fail
loudly with the end of each of those logs and of the guest's console. A
guest that does not reach its command in time, which a busy machine can
cause alone, is booted once more.

A disc image given with --cdrom sits in an IDE CD-ROM drive (/dev/sr0 inside)
and is mounted read-only before COMMAND runs, with Rock Ridge off, so that the
guest shows its Joliet names, the ones Windows reads.
"""
import argparse
import fcntl
import hashlib
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PROJECT = os.path.dirname(os.path.dirname(HERE))
RECIPE = ["build_image.sh", "guest_init", "prepare_guest.sh"]

# The Wine prefix made when the image was built (the guest's Wine is where
# the scripts look by default).
GUEST_WINE_OPTIONS = ["--prefix", "/root/.wine"]

# Folders of the guest's own system, which a share must not hide.
# /tmp among them: the wineserver keeps its socket there, which a share cannot hold.
GUEST_SYSTEM = ["/", "/bin", "/boot", "/dev", "/etc", "/home", "/lib", "/lib32", "/lib64", "/mnt", "/opt", "/proc",
                "/root", "/run", "/sbin", "/sys", "/tmp", "/usr", "/var"]

# Where a disc given with --cdrom appears inside.
CDROM_DEVICE = "/dev/sr0"
CDROM_MOUNT = "/mnt/cdrom"

BOOT_SECONDS = 300       # from qemu's start to the guest running the script
BOOTS = 2                # a guest that did not reach its script in time is booted once more
IMAGE_BUILD_SECONDS = 1500   # the packages
FIRST_BOOT_SECONDS = 3000    # the prefix; prepare_guest.sh has this less BOOT_SECONDS, to end first
CONTROL_MOUNT = "/mnt/vm32"  # where guest_init mounts the control share
LOG_LINES = 25           # of each log, shown when the guest fails


class GuestError(Exception):
    """The guest could not be built or did not run the command to its end."""


class GuestDidNotBoot(GuestError):
    """The guest did not reach its script in time: a busy machine can cause it alone."""


def cache_root():
    base = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return os.path.join(base, "pictavera-launcher", "vm32")


def recipe_key():
    digest = hashlib.sha256()
    for name in RECIPE:
        with open(os.path.join(HERE, name), "rb") as handle:
            content = handle.read()
        digest.update(name.encode() + b"\0" + str(len(content)).encode() + b"\0" + content)
    return digest.hexdigest()[:16]


def as_root(command):
    return command if os.geteuid() == 0 else ["sudo"] + command


def file_tail(path, lines):
    """The last lines of a file, indented, or None when it cannot be read."""
    try:
        with open(path, "rb") as handle:
            text = handle.read().decode("utf-8", errors="replace")
    except OSError:
        return None
    tail = text.replace("\r", "").splitlines()[-lines:]
    return "\n".join("  | " + line for line in tail)


def console_tail(console, lines=40):
    tail = file_tail(console, lines)
    if tail is None:
        return "(no console output)"
    return tail or "(the console stayed empty)"


def failure_report(control, console_lines=40):
    """What the guest left of a failure on the control share: the end of every
    log a command kept there, in the order their names give (the order they
    were written in), then the end of the guest's console."""
    parts = []
    logs = os.path.join(control, "logs")
    names = sorted(os.listdir(logs)) if os.path.isdir(logs) else []
    for name in names:
        tail = file_tail(os.path.join(logs, name), LOG_LINES)
        if tail is not None:
            parts.append("The log %s ended with:\n%s" % (name, tail or "  (empty)"))
    parts.append("The guest's console ended with:\n%s"
                 % console_tail(os.path.join(control, "console.log"), console_lines))
    return "\n".join(parts)


def hardware_acceleration():
    """KVM only on a processor with virtualisation extensions: elsewhere /dev/kvm
    can be a software module far slower than qemu's own emulation."""
    try:
        with open("/proc/cpuinfo") as handle:
            flags = handle.read().split()
    except OSError:
        return False
    return ("vmx" in flags or "svm" in flags) and os.access("/dev/kvm", os.R_OK | os.W_OK)


def qemu_command(image, control, shares, writable=False, cdrom=None):
    if hardware_acceleration():
        machine = ["-accel", "kvm", "-cpu", "host"]
    else:
        # Without SMAP: under emulation with it, the guest kernel kills every Wine process.
        machine = ["-accel", "tcg,thread=multi", "-cpu", "max,-smap"]
    drive = "file=%s,format=raw,if=virtio" % os.path.join(image, "root.img")
    command = ["qemu-system-x86_64"] + machine + [
        "-smp", "2", "-m", "2048", "-nodefaults", "-display", "none", "-no-reboot",
        "-serial", "file:" + os.path.join(control, "console.log"),
        "-kernel", os.path.join(image, "vmlinuz"), "-initrd", os.path.join(image, "initrd.img"),
        "-append", "console=ttyS0 root=/dev/vda rw fsck.mode=skip quiet panic=-1 init=/sbin/vm32-init",
        "-drive", drive if writable else drive + ",snapshot=on",
        "-virtfs", "local,path=%s,mount_tag=vm32,security_model=none" % control]
    for number, folder in enumerate(shares):
        command += ["-virtfs", "local,path=%s,mount_tag=share%d,security_model=none" % (folder, number)]
    if cdrom:
        # A comma in a file name is written twice in qemu's options.
        command += ["-drive", "file=%s,format=raw,media=cdrom,readonly=on,if=ide" % cdrom.replace(",", ",,")]
    return command


def cdrom_mount():
    """The shell lines that mount the disc in the CD-ROM drive: the drivers are
    modules of the guest's kernel, and the device appears once the drive is probed."""
    return ["modprobe sr_mod", "modprobe isofs",
            "for wait in $(seq 100); do [ -b %s ] && break; sleep 0.1; done" % CDROM_DEVICE,
            "mkdir -p %s" % CDROM_MOUNT,
            "mount -t iso9660 -o ro,norock %s %s" % (CDROM_DEVICE, CDROM_MOUNT)]


def boot(image, script, shares=(), timeout=3600, writable=False, echo=True, cdrom=None, keep=None):
    """Boots the guest, with the disc image `cdrom` in its CD-ROM drive when
    given, runs the shell `script` in it and returns its exit status, printing
    its output as it comes when `echo`. A guest that does not reach the script
    in time is booted once more; the script runs once at most. Raises
    GuestError with the end of the logs and of the console when the guest does
    not get that far. With `keep`, the control share's output, logs and
    console are copied into that folder."""
    for attempt in range(1, BOOTS + 1):
        try:
            return boot_once(image, script, shares, timeout, writable, echo, cdrom, keep)
        except GuestDidNotBoot as error:
            if attempt == BOOTS:
                raise
            print("guest: %s\nguest: booting once more" % error, flush=True)


def boot_once(image, script, shares, timeout, writable, echo, cdrom, keep):
    """One boot of boot(): raises GuestDidNotBoot when the guest did not reach
    the script in time."""
    control = tempfile.mkdtemp(prefix="vm32-")
    try:
        os.mkdir(os.path.join(control, "logs"))
        mounts = ["export VM32_LOGS=%s/logs" % CONTROL_MOUNT, "set -e"]
        for number, folder in enumerate(shares):
            mounts.append("mkdir -p %s" % shlex.quote(folder))
            mounts.append("mount -t 9p -o trans=virtio,version=9p2000.L,msize=512000,cache=mmap share%d %s"
                          % (number, shlex.quote(folder)))
        if cdrom:
            mounts += cdrom_mount()
        with open(os.path.join(control, "run"), "w") as handle:
            handle.write("\n".join(mounts + ["set +e", script]) + "\n")
        output_path = os.path.join(control, "output")
        process = subprocess.Popen(qemu_command(image, control, shares, writable, cdrom), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        started = time.monotonic()
        shown = 0
        problem = None
        failure = GuestError
        while process.poll() is None:
            time.sleep(0.5)
            elapsed = time.monotonic() - started
            if os.path.exists(output_path):
                shown = show_new_output(output_path, shown, echo)
            elif elapsed > BOOT_SECONDS:
                problem = "the guest did not boot to its script within %d s" % BOOT_SECONDS
                failure = GuestDidNotBoot
            if problem is None and elapsed > timeout:
                problem = "the guest ran out of its %d s" % timeout
            if problem:
                process.kill()
                break
        qemu_output = process.communicate()[0].decode(errors="replace").strip()
        if os.path.exists(output_path):
            # The script started after all: not to be run a second time.
            failure = GuestError
            show_new_output(output_path, shown, echo)
        status_path = os.path.join(control, "status")
        if problem is None and not os.path.exists(status_path):
            problem = "the guest ended without reporting a status (qemu exit code %d%s)" % (
                process.returncode, ": " + qemu_output if qemu_output else "")
        if problem:
            raise failure("%s.\n%s" % (problem, failure_report(control)))
        with open(status_path) as handle:
            status = int(handle.read().strip() or "255")
        if status != 0:
            print("guest: the command ended with status %d.\n%s" % (status, failure_report(control, 15)), flush=True)
        return status
    finally:
        if keep:
            keep_control(control, keep)
        shutil.rmtree(control, ignore_errors=True)


def keep_control(control, keep):
    """Copies what the guest left on the control share (its script's output,
    the logs, the console) into the folder `keep`, replacing an earlier boot's."""
    shutil.rmtree(keep, ignore_errors=True)
    shutil.copytree(control, keep, ignore=lambda folder, names: [name for name in names if name == "run"])


def show_new_output(path, shown, echo):
    with open(path, "rb") as handle:
        handle.seek(shown)
        new = handle.read()
    if echo and new:
        sys.stdout.write(new.decode("utf-8", errors="replace"))
        sys.stdout.flush()
    return shown + len(new)


def ensure_image():
    """The folder of a ready image for the current recipe, built if missing."""
    root = cache_root()
    os.makedirs(root, exist_ok=True)
    key = recipe_key()
    image = os.path.join(root, key)
    with open(os.path.join(root, "lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if os.path.exists(os.path.join(image, "ready")):
            return image
        build_image(root, key)
    return image


def build_image(root, key):
    building = os.path.join(root, key + ".building")
    image = os.path.join(root, key)
    for stale in (building, image):
        if os.path.exists(stale):
            subprocess.run(as_root(["rm", "-rf", stale]), check=True)
    os.makedirs(building)
    print("guest: building the 32-bit Wine guest image %s (once per machine, several minutes)" % key, flush=True)
    started = time.monotonic()
    try:
        subprocess.run(as_root([os.path.join(HERE, "build_image.sh"), building]), check=True,
                       timeout=IMAGE_BUILD_SECONDS)
    except (subprocess.CalledProcessError, subprocess.TimeoutExpired) as error:
        raise GuestError("build_image.sh failed (%s); its logs are in %s" % (error, building))
    if os.geteuid() != 0:
        subprocess.run(as_root(["chown", "-R", "%d:%d" % (os.getuid(), os.getgid()), building]), check=True)
    print("guest: packages installed in %.0f s; first boot: creating the Wine prefix" % (time.monotonic() - started),
          flush=True)
    kept = os.path.join(building, "first-boot")
    try:
        status = boot(building, "/usr/local/sbin/prepare-guest %d" % (FIRST_BOOT_SECONDS - BOOT_SECONDS),
                      writable=True, timeout=FIRST_BOOT_SECONDS, keep=kept)
    except GuestError as error:
        raise GuestError("the first boot could not prepare the guest: %s\nIts output and logs are kept in %s"
                         % (error, kept))
    if status != 0:
        raise GuestError("the first boot could not prepare the guest (status %d); its output and logs are kept in %s"
                         % (status, kept))
    open(os.path.join(building, "ready"), "w").close()
    os.rename(building, image)
    # Images of earlier recipes are no longer used.
    for other in os.listdir(root):
        path = os.path.join(root, other)
        if other not in (key, "lock") and os.path.isdir(path):
            subprocess.run(as_root(["rm", "-rf", path]), check=False)
    print("guest: image ready in %.0f s" % (time.monotonic() - started), flush=True)


def shares_for(command):
    """The host folders the command needs: the project, the current folder and,
    for every absolute path among its arguments, the path itself (a folder) or
    the nearest folder that holds it. Folders inside another are dropped."""
    wanted = [PROJECT] + ([] if guest_system(os.getcwd()) else [os.getcwd()])
    for argument in command:
        for part in argument.split("="):
            if not part.startswith("/"):
                continue
            folder = os.path.abspath(part)
            while not os.path.isdir(folder):
                folder = os.path.dirname(folder)
            wanted.append(os.path.realpath(folder))
    shares = []
    for folder in sorted(set(wanted), key=len):
        if any(folder == share or folder.startswith(share + "/") for share in shares):
            continue
        if guest_system(folder):
            raise GuestError("sharing %s would hide the guest's own: create the folders the command names "
                             "before running it, or name others" % folder)
        shares.append(folder)
    return shares


def guest_system(folder):
    return folder in GUEST_SYSTEM or folder.startswith(("/proc/", "/sys/", "/dev/"))


def run(command, timeout, guest_options=(), cdrom=None):
    """Runs command, with guest_options (paths of the guest's own) after its
    first two words, in the guest, with the disc image `cdrom` mounted."""
    image = ensure_image()
    shares = shares_for(command)
    command = command[:2] + list(guest_options) + command[2:]
    folder = PROJECT if guest_system(os.getcwd()) else os.getcwd()
    script = "cd %s && exec %s" % (shlex.quote(folder), " ".join(shlex.quote(part) for part in command))
    started = time.monotonic()
    status = boot(image, script, shares, timeout=timeout, cdrom=cdrom)
    print("guest: booted, ran and powered off in %.0f s" % (time.monotonic() - started), flush=True)
    return status


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--timeout", type=int, default=2400, help="seconds the guest may run (default 2400)")
    parser.add_argument("--cdrom", metavar="ISO",
                        help="put this disc image into the guest's CD-ROM drive, mounted at %s" % CDROM_MOUNT)
    commands = parser.add_subparsers(dest="what", required=True)
    commands.add_parser("image", help="build the guest image if this machine lacks it")
    run_parser = commands.add_parser("run", help="run a command in the guest")
    run_parser.add_argument("command", nargs=argparse.REMAINDER)
    wine_parser = commands.add_parser("wine", help="run a Wine script of the project on the guest's prefix")
    wine_parser.add_argument("script")
    wine_parser.add_argument("arguments", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    try:
        if args.what == "image":
            print("guest: image %s" % ensure_image())
            return 0
        cdrom = None
        if args.cdrom:
            cdrom = os.path.abspath(args.cdrom)
            if not os.path.isfile(cdrom):
                parser.error("--cdrom: %s is not a file" % args.cdrom)
        if args.what == "run":
            if not args.command:
                parser.error("run needs a command")
            return run(args.command, args.timeout, cdrom=cdrom)
        script = os.path.abspath(args.script)
        # The guest's options come first, so that the caller's own win.
        return run(["python3", script] + args.arguments, args.timeout, GUEST_WINE_OPTIONS, cdrom)
    except GuestError as error:
        print("guest: FAILED: %s" % error, flush=True)
        return 1


if __name__ == "__main__":
    sys.exit(main())
