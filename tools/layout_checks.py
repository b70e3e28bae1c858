"""The checks of tools/verify-release on what an input holds, before anything
is rebuilt: a release folder's set of files and their SHA256SUMS, a disc's top
(fixed whatever the installer folder holds), its autorun.inf and labels, its
installer folder (compared only when --setup gives the folder to compare
with), and that the media in a release folder carry that release.

Each function reports through verdict.good(text) and verdict.bad(text).
"""
import collections
import hashlib
import os

import layout
import medium
import shipped as inputs

import check_medium  # from tests/release, on the path through shipped


def joined(where, text):
    return "%s: %s" % (where, text) if where else text


def check_release_folder(release, verdict):
    """The folder holds the release's files only, each listed in SHA256SUMS with its digest."""
    tree = release.trees[""]
    failures = verdict.failures
    listed, problems = layout.read_sums(os.path.join(release.path, layout.SUMS))
    for problem in problems:
        verdict.bad(problem)
    for name in release.links:
        verdict.bad("%s: a symbolic link: a release folder holds files only" % name)
    for name in sorted(set(tree) - {layout.SUMS}):
        if name not in layout.RELEASE_FOLDER or tree[name] is None:
            verdict.bad("%s: not one of the release's own files%s: %s" % (
                name, " (SHA256SUMS lists it, which does not make it one)" if name in listed else "",
                layout.why_foreign(name, "the release folder")))
        elif name not in listed:
            verdict.bad("%s: not listed in %s: it is not part of the release" % (name, layout.SUMS))
        elif tree[name] != listed[name]:
            verdict.bad("%s: its SHA-256 is not the one %s lists: the file was changed" % (name, layout.SUMS))
        else:
            verdict.good("%s: its SHA-256 is the one %s lists" % (name, layout.SUMS))
    for name in sorted(set(listed) - set(tree)):
        verdict.bad("%s: listed in %s, but not in the folder" % (name, layout.SUMS))
    if verdict.failures == failures:
        verdict.good("the folder holds the release's files and nothing else")


def top_names(tree):
    return {path.split("/")[0] for path in tree}


def check_disc_top(where, tree, verdict):
    """The top of a disc holds exactly autorun.inf, the programs, the bill and the installer folder."""
    failures = verdict.failures
    for name in sorted(top_names(tree)):
        if name not in layout.DISC_TOP:
            verdict.bad(joined(where, "%s: not one of the release's own files: %s"
                               % (name, layout.why_foreign(name, "the top of the disc"))))
    for name in layout.DISC_TOP:
        is_folder = name == layout.INSTALLER_FOLDER
        if name not in tree and not (is_folder and any(path.startswith(name + "/") for path in tree)):
            verdict.bad(joined(where, "%s is missing" % name))
        elif name in tree and (tree[name] is None) != is_folder:
            verdict.bad(joined(where, "%s is a %s, should be a %s" % (
                name, "folder" if tree[name] is None else "file", "folder" if is_folder else "file")))
    if verdict.failures == failures:
        verdict.good(joined(where, "the top holds %s/ and nothing else" % ", ".join(layout.DISC_TOP)))


def check_installer_folder(where, tree, setup, verdict):
    """With --setup, the installer folder exactly; without, only that it holds Setup.exe."""
    prefix = layout.INSTALLER_FOLDER + "/"
    held = {path: digest for path, digest in tree.items() if path.startswith(prefix)}
    files = sum(1 for digest in held.values() if digest)
    if setup:
        intended = check_medium.folder_tree(setup, prefix)
        problems = ["%s is missing" % path for path in sorted(set(intended) - set(held))]
        problems += ["%s is not in the installer folder %s" % (path, setup) for path in sorted(set(held) - set(intended))]
        problems += ["%s differs from the installer folder's" % path for path in sorted(set(held) & set(intended))
                     if held[path] != intended[path]]
        for problem in problems:
            verdict.bad(joined(where, problem))
        if not problems:
            verdict.good(joined(where, "%s: exactly the installer folder %s (%d files)" % (prefix, setup, files)))
        return
    installers = [path for path in held if path.lower() == (prefix + layout.INSTALLER).lower() and held[path]]
    if not installers:
        verdict.bad(joined(where, "%s%s is missing: the launcher would find no installer"
                           % (prefix, layout.INSTALLER)))
    else:
        verdict.good(joined(where, "%s: the installer folder (%d files) is not checked: give --setup "
                                   "SETUP_FOLDER to compare it with the one the release was made with"
                           % (prefix, files)))


def check_autorun(where, data, label, verdict):
    """autorun.inf exactly as tools/release writes it for the label the bill records."""
    if data is None or label is None:
        return
    intended = medium.autorun_text(label)
    if data == intended:
        verdict.good(joined(where, "%s: exactly the one that starts launcher.exe, label %r" % (layout.AUTORUN,
                                                                                           label)))
        return
    said = [line for line in data.decode("ascii", "backslashreplace").splitlines()
            if line not in intended.decode("ascii").split("\r\n")]
    verdict.bad(joined(where, "%s: not the one the release writes (which starts launcher.exe): %s; AutoPlay "
                       "would follow it" % (layout.AUTORUN, "it says " + ", ".join(repr(line) for line in said)
                                            if said else "its bytes differ")))


def check_image(disc, label, verdict):
    """An image's labels and that its three sets of names (Joliet, Rock Ridge, plain ISO 9660)
    show the same files."""
    name = os.path.basename(disc.path)
    if label is not None:
        primary, joliet = disc.labels
        if primary != medium.primary_label(label).ljust(32):
            verdict.bad("%s: the primary label is %r, should be %r" % (name, primary,
                                                                      medium.primary_label(label).ljust(32)))
        if joliet != label.ljust(16):
            verdict.bad("%s: the Joliet label (the drive's name in Windows) is %r, should be %r"
                        % (name, joliet, label.ljust(16)))
        if primary == medium.primary_label(label).ljust(32) and joliet == label.ljust(16):
            verdict.good("%s: labelled %r (Joliet) and %r (ISO 9660)" % (name, label, medium.primary_label(label)))
    trees = list(disc.trees.items())
    joliet_tree = trees[0][1]
    if len(trees) < 2:
        verdict.bad("%s: no Rock Ridge names" % name)
    differing = []
    for where, tree in trees[1:]:
        # Another system reads these names: they must show the very files Windows sees.
        differing = sorted(path for path in set(tree) | set(joliet_tree)
                           if tree.get(path, "absent") != joliet_tree.get(path, "absent"))
        if differing:
            verdict.bad("%s: shows other files than the Joliet names Windows reads: %s%s" % (
                where, ", ".join(differing[:5]), " and %d more" % (len(differing) - 5) if len(differing) > 5 else ""))
    files = collections.Counter(digest for digest in joliet_tree.values() if digest)
    if collections.Counter(disc.plain_files) != files:
        verdict.bad("%s: its plain ISO 9660 names show other files (%d) than its Joliet names (%d)"
                    % (name, len(disc.plain_files), sum(files.values())))
    elif len(trees) > 1 and not differing:
        verdict.good("%s: its Rock Ridge and plain ISO 9660 names show the very files of its Joliet names" % name)


def check_disc(disc, label, setup, verdict):
    """Every check of a disc's tree: the top, the installer folder, autorun.inf and, for an image,
    its labels and names. Lines name the tree (Pictavera.iso (Joliet)), or nothing for a folder."""
    where, tree = next(iter(disc.trees.items()))
    for link in disc.links:
        verdict.bad(joined(where, "%s: a symbolic link: a disc holds files and folders only" % link))
    check_disc_top(where, tree, verdict)
    check_installer_folder(where, tree, setup, verdict)
    check_autorun(where, disc.files.get(layout.AUTORUN), label, verdict)
    if disc.kind == inputs.IMAGE:
        check_image(disc, label, verdict)


def check_carried(disc, release_files, verdict):
    """A medium in a release folder carries that folder's programs and bill, byte for byte."""
    name = os.path.basename(disc.path)
    for carried in layout.PROGRAMS + (layout.BILL,):
        if carried not in disc.files or carried not in release_files:
            continue
        if disc.files[carried] == release_files[carried]:
            verdict.good("%s: carries the release folder's %s byte for byte" % (name, carried))
        else:
            verdict.bad("%s: the bytes of %s differ from the release folder's (SHA-256 %s on it)"
                        % (name, carried, hashlib.sha256(disc.files[carried]).hexdigest()))
