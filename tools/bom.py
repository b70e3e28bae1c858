"""The release's bill of materials, Pictavera.cdx.json (CycloneDX 1.6, JSON):
the product with its one version number, supplier and licence, each shipped
program with the SHA-256 of the file as shipped, its licence, package URL and
signature (signed or not, and by which certificate, read from the file itself),
what the linker put into each of them from the toolchain (read from the link
maps the build writes beside them, so the list is what was linked, not what
might have been), with the Debian packages and versions those parts came from
and their licences, the tools that built (and signed, and put on the media)
them, the bill's author and the tool that wrote it, the disc image and the
archive when there are media (with the label), and the source: the commit,
its repository and whether the tree was clean.

Two runs on the same sources and machine give the same bytes: the one time in
it is SOURCE_DATE_EPOCH when set, else the commit's time; keys keep one order.
So tools/verify-release makes it again beside its rebuild (with this file's
command line, as the release's commit has it) and compares the two whole:
differences() names every field that differs. validate() runs the CycloneDX
project's own JSON validator (npm's @cyclonedx/cyclonedx-library, at the
version pinned in tools/bom/, installed by tools/install-deps into build/bom/).

    document = bom.make(build_folder, shipped_folder, label, repository)   # a dict, or BomError raised
    bom.write(path, document); bom.validate(path)
    bom.py --build BUILD --programs FOLDER [--label LABEL] [--repository URL] --output FILE
"""
import argparse
import functools
import glob
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import time
import urllib.parse
import uuid

import authenticode
import layout
import medium

NAME = layout.BILL
PRODUCT, SUPPLIER = "Pictavera", "Velmora"
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
VALIDATOR = os.path.join(ROOT, "tools", "bom", "validate.js")
VALIDATOR_MODULES = os.path.join(ROOT, "build", "bom", "node_modules")
OS_RELEASE = "/etc/os-release"
# Our own property names, in the namespace of the maker.
COMMIT, TREE, EPOCH, SIGNED, LINKED = ("velmora:release:commit", "velmora:release:tree",
                                       "velmora:release:source-date-epoch", "velmora:release:signed",
                                       "velmora:release:linked-from")
SIGNER, LABEL = "velmora:release:signer", "velmora:release:label"
# The licence under which Velmora ships Pictavera and its programs: its own terms, which no
# SPDX identifier names, hence a reference of its own.
PRODUCT_LICENCE = "LicenseRef-Velmora-Pictavera"
GENERATOR = "tools/release"
CLEAN, DIRTY = "clean", "uncommitted changes"
# What is known of the licences of the toolchain's parts that reach the executables, by Debian
# package. The MinGW-w64 runtime is ZPL-2.1 but for its start-up files (public domain) and a
# few permissive files (the package's copyright file names them); libgcc carries the GCC
# runtime library exception, which lets it be linked into programs under any licence.
LICENCES = {
    "mingw-w64-i686-dev": "ZPL-2.1",
    "mingw-w64-x86-64-dev": "ZPL-2.1",
    "gcc-mingw-w64-i686-win32": "GPL-3.0-or-later WITH GCC-exception-3.1",
    "gcc-mingw-w64-x86-64-win32": "GPL-3.0-or-later WITH GCC-exception-3.1",
    "g++-mingw-w64-i686-win32": "GPL-3.0-or-later WITH GCC-exception-3.1",
    "g++-mingw-w64-x86-64-win32": "GPL-3.0-or-later WITH GCC-exception-3.1",
}
DESCRIPTIONS = {
    "mingw-w64-i686-dev": "MinGW-w64 runtime: start-up code, C runtime support and import libraries",
    "mingw-w64-x86-64-dev": "MinGW-w64 runtime: start-up code, C runtime support and import libraries",
    "gcc-mingw-w64-i686-win32": "GCC's runtime support library (libgcc) and start-up objects",
    "gcc-mingw-w64-x86-64-win32": "GCC's runtime support library (libgcc) and start-up objects",
    "g++-mingw-w64-i686-win32": "the C++ standard library (libstdc++)",
    "g++-mingw-w64-x86-64-win32": "the C++ standard library (libstdc++)",
}


class BomError(Exception):
    pass


def git(*arguments):
    return subprocess.run(["git", "-C", ROOT] + list(arguments), capture_output=True, text=True,
                          check=True).stdout.strip()


def source():
    """(full commit, clean or not, seconds of the commit), or BomError outside git."""
    try:
        commit = git("rev-parse", "HEAD")
        dirty = git("status", "--porcelain", "--untracked-files=no")
        when = int(git("log", "-1", "--format=%ct", "HEAD"))
    except (OSError, subprocess.CalledProcessError, ValueError):
        raise BomError("the sources are not a git checkout: the bill of materials needs the commit")
    return commit, not dirty, when


def linked_files(link_map):
    """The files of the toolchain the linker took anything from, by the link map: {path: [members]}
    of archives, [] for object files loaded whole. Files of the build itself are left out."""
    with open(link_map, errors="replace") as handle:
        text = handle.read()
    found = {}
    # "Archive member included to satisfy reference by file (symbol)": one line per member,
    # the archive and member first, indented lines follow.
    section = text.partition("Archive member included")[2]
    section = re.split(r"\n(?:Discarded input sections|Allocating common symbols|Memory Configuration)", section)[0]
    for line in section.splitlines()[1:]:
        match = re.match(r"^(/\S+)\((\S+)\)", line)
        if match:
            found.setdefault(os.path.realpath(match.group(1)), []).append(match.group(2))
    for match in re.finditer(r"^LOAD (/\S+\.o)$", text, re.MULTILINE):
        found.setdefault(os.path.realpath(match.group(1)), [])
    return found


# (package, version, architecture) of each file asked about, so far.
OWNERS = {}


def learn_packages(paths):
    """Asks dpkg at once which packages installed the files, and their versions: two queries for
    all of them, where one a file would take seconds."""
    paths = sorted(set(paths) - set(OWNERS))
    if not paths:
        return
    # A path no package owns makes dpkg-query exit 1, but it still names the others' owners.
    said = subprocess.run(["dpkg-query", "-S"] + paths, capture_output=True, text=True).stdout
    owner = {}
    for line in said.splitlines():
        packages, separator, path = line.partition(": /")
        if separator and "/" + path in paths and not line.startswith("diversion "):
            owner["/" + path] = packages.split(",")[0].split(":")[0].strip()
    if not owner:
        return
    versions = {}
    listed = subprocess.run(["dpkg-query", "-W", "-f=${Package} ${Version} ${Architecture}\n"]
                            + sorted(set(owner.values())), capture_output=True, text=True).stdout
    for line in listed.splitlines():
        fields = line.split()
        if len(fields) == 3:
            versions[fields[0]] = (fields[1], fields[2])
    for path, package in owner.items():
        if package in versions:
            OWNERS[path] = (package,) + versions[package]


def package_of(path):
    """(Debian package, version, architecture) that installed the file."""
    learn_packages([path])
    if path not in OWNERS:
        raise BomError("no Debian package owns %s, which went into the executables: the bill of materials "
                       "cannot name where it came from" % path)
    return OWNERS[path]


@functools.lru_cache(maxsize=None)
def distribution():
    """The Debian release this machine runs, as package URLs name it (debian-12)."""
    fields = {}
    try:
        with open(OS_RELEASE) as handle:
            for line in handle:
                key, _, value = line.strip().partition("=")
                fields[key] = value.strip('"')
    except OSError:
        raise BomError("%s is missing: the bill of materials cannot name the Debian release" % OS_RELEASE)
    release = fields.get("VERSION_ID") or fields.get("VERSION_CODENAME")
    if fields.get("ID") != "debian" or not release:
        raise BomError("this machine is not Debian (%s says %s): the toolchain's package URLs would be wrong"
                       % (OS_RELEASE, fields.get("PRETTY_NAME", "nothing")))
    return "debian-" + release


def purl(package, version, architecture):
    return "pkg:deb/debian/%s@%s?arch=%s&distro=%s" % (package, version.replace(":", "%3A"), architecture,
                                                       distribution())


def cache_entry(build_folder, name):
    with open(os.path.join(build_folder, "CMakeCache.txt")) as cache:
        for line in cache:
            if line.startswith(name + ":"):
                return line.split("=", 1)[1].strip()
    raise BomError("the build folder's CMakeCache.txt has no %s" % name)


def compilers(build_folder):
    """The compilers CMake found for the build: {language: path}."""
    found = {}
    for path in glob.glob(os.path.join(build_folder, "CMakeFiles", "*", "CMake*Compiler.cmake")):
        with open(path) as handle:
            for language, program in re.findall(r'^set\(CMAKE_(\w+)_COMPILER "([^"]+)"\)$', handle.read(), re.MULTILINE):
                found[language] = shutil.which(program) or program
    return found


def project_version(build_folder):
    return cache_entry(build_folder, "CMAKE_PROJECT_VERSION")


def properties(pairs):
    return [{"name": name, "value": value} for name, value in pairs]


def runtime_component(package, version, architecture, files):
    component = {"type": "library", "bom-ref": purl(package, version, architecture),
                 "name": package, "version": version,
                 "description": DESCRIPTIONS.get(package, "from the toolchain") + ", linked statically",
                 "purl": purl(package, version, architecture)}
    if package in LICENCES:
        component["licenses"] = [{"expression": LICENCES[package]}]
    component["properties"] = properties(
        (LINKED, "%s%s" % (os.path.basename(path), " (%d member%s)" % (len(members), "s"[len(members) == 1:])
                           if members else ""))
        for path, members in sorted(files.items()))
    return component


def tool_component(path):
    package, version, architecture = package_of(os.path.realpath(path))
    return {"type": "application", "name": package, "version": version,
            "purl": purl(package, version, architecture)}


def public_repository(url):
    """The repository's address as the bill may show it: no user name or password of a URL, an
    scp-like address (git@host:path) as ssh://, None for a local path or nothing."""
    url = (url or "").strip()
    scp = re.match(r"^([\w.-]+@)?([\w.-]+):(?!//)(.+)$", url)
    if scp:
        url = "ssh://%s%s/%s" % (scp.group(1) or "", scp.group(2), scp.group(3).lstrip("/"))
    parts = urllib.parse.urlsplit(url)
    if not parts.scheme or not parts.netloc:
        return None
    host = parts.hostname + (":%d" % parts.port if parts.port else "")
    if parts.scheme == "ssh" and parts.username and not parts.password:
        host = parts.username + "@" + host
    return urllib.parse.urlunsplit((parts.scheme, host, parts.path, "", ""))


def repository():
    """The repository of this checkout's commit: the URL of its remote 'origin', or None."""
    try:
        return public_repository(git("remote", "get-url", "origin"))
    except (OSError, subprocess.CalledProcessError):
        return None


def program_component(path, version):
    """A shipped program: its digest, licence, package URL and signature, all from the file."""
    name = os.path.basename(path)
    with open(path, "rb") as handle:
        data = handle.read()
    try:
        signature = authenticode.read(data)
    except authenticode.SignatureError as error:
        raise BomError("%s: %s" % (name, error))
    signed = [(SIGNED, "no")] if signature is None else [
        (SIGNED, "yes"), (SIGNER, "%s; certificate SHA-256 %s" % (authenticode.subject(signature.signer),
                                                                   authenticode.fingerprint(signature.signer)))]
    return {"type": "application", "bom-ref": name, "name": name, "version": version,
            "supplier": {"name": SUPPLIER},
            "licenses": [{"expression": PRODUCT_LICENCE}],
            "purl": "pkg:generic/%s/%s@%s" % (SUPPLIER.lower(), name, version),
            "hashes": [{"alg": "SHA-256", "content": hashlib.sha256(data).hexdigest()}],
            "properties": properties(signed)}, signature is not None


MEDIA_DESCRIPTIONS = {
    medium.ISO: "the disc image, ISO 9660 with Joliet and Rock Ridge names, written by xorriso: autorun.inf, "
                "the programs, this bill of materials and the installer folder as %s" % medium.INSTALLER_FOLDER,
    medium.ZIP: "the same tree as the disc image, as an archive written by Python's zipfile",
}


def media_components(label):
    """The disc image and the archive. Their digests are in SHA256SUMS, not here: the bill is on
    them, and cannot hold the digest of what holds it."""
    return [{"type": "file", "bom-ref": name, "name": name, "supplier": {"name": SUPPLIER},
             "description": MEDIA_DESCRIPTIONS[name], "properties": properties([(LABEL, label)])}
            for name in medium.MEDIA]


def make(build_folder, shipped_folder, label=None, repository_url=None):
    """The document for the programs of shipped_folder, built in build_folder with link maps; with
    a label, for a release with its disc image and archive too."""
    commit, clean, commit_time = source()
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    when = int(epoch) if epoch and epoch.isdigit() else commit_time
    version = project_version(build_folder)
    executables = sorted(name for name in os.listdir(shipped_folder) if name.endswith(".exe"))
    linked = {}
    for name in executables:
        link_map = os.path.join(build_folder, name[:-len(".exe")] + ".map")
        if not os.path.isfile(link_map):
            raise BomError("the build wrote no link map %s: what went into %s is not known" % (link_map, name))
        linked[name] = linked_files(link_map)
    # The tools that built, the one that signed, and those that made the media.
    builders = sorted(compilers(build_folder).values()) + [cache_entry(build_folder, entry) for entry in (
        "CMAKE_LINKER", "CMAKE_COMMAND", "CMAKE_MAKE_PROGRAM")]
    signer = [shutil.which("osslsigncode") or "osslsigncode"]
    media_makers = [shutil.which("xorriso") or "xorriso", sys.executable]
    learn_packages([path for files in linked.values() for path in files] +
                   [os.path.realpath(program) for program in builders + signer + media_makers])
    components, dependencies, runtime, signed = [], [], {}, False
    for name in executables:
        parts = {}
        for path, members in linked[name].items():
            package, package_version, architecture = package_of(path)
            key = (package, package_version, architecture)
            parts.setdefault(key, {})[path] = members
            runtime.setdefault(key, {})[path] = sorted(set(runtime.get(key, {}).get(path, []) + members))
        component, is_signed = program_component(os.path.join(shipped_folder, name), version)
        components.append(component)
        signed = signed or is_signed
        dependencies.append({"ref": name, "dependsOn": sorted(purl(*key) for key in parts)})
    components += [runtime_component(*key, files) for key, files in sorted(runtime.items())]
    if label is not None:
        components += media_components(label)
    dependencies.append({"ref": "product", "dependsOn": executables})
    dependencies += [{"ref": purl(*key)} for key in sorted(runtime)]
    tools = {}
    for program in builders + (signer if signed else []) + (media_makers if label is not None else []):
        tool = tool_component(program)
        tools.setdefault(tool["name"], tool)
    tools[GENERATOR] = {"type": "application", "supplier": {"name": SUPPLIER}, "name": GENERATOR,
                        "version": commit, "description": "the release tool of this source, which wrote this bill"}
    source_properties = [(COMMIT, commit), (TREE, CLEAN if clean else DIRTY)]
    if epoch:
        source_properties.append((EPOCH, epoch))
    if label is not None:
        source_properties.append((LABEL, label))
    product = {"type": "application", "bom-ref": "product", "name": PRODUCT, "version": version,
               "supplier": {"name": SUPPLIER},
               "description": "the launcher of %s's disc, stick and download, and its explanation for support"
                              % PRODUCT,
               "licenses": [{"expression": PRODUCT_LICENCE}],
               "purl": "pkg:generic/%s/%s@%s" % (SUPPLIER.lower(), PRODUCT.lower(), version),
               "pedigree": {"commits": [{"uid": commit}]},
               "properties": properties(source_properties)}
    if repository_url:
        product["externalReferences"] = [{"type": "vcs", "url": repository_url}]
    # The same inputs give the same serial number, so that two runs give the same bytes.
    serial = uuid.uuid5(uuid.NAMESPACE_URL, "bom:%s:%s:%s:%s" % (commit, clean, label, ",".join(
        component["hashes"][0]["content"] for component in components if "hashes" in component)))
    return {
        "bomFormat": "CycloneDX", "specVersion": "1.6", "serialNumber": serial.urn, "version": 1,
        "metadata": {
            "timestamp": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(when)),
            "lifecycles": [{"phase": "build"}],
            "tools": {"components": [tools[name] for name in sorted(tools)]},
            "authors": [{"name": SUPPLIER}],
            "component": product,
            "supplier": {"name": SUPPLIER}},
        "components": components,
        "dependencies": dependencies}


def write(path, document):
    with open(path, "w", encoding="utf-8", newline="\n") as handle:
        json.dump(document, handle, indent=2, ensure_ascii=False)
        handle.write("\n")


def validate(path):
    """Refuses a document the CycloneDX library finds invalid; the message names each fault."""
    environment = dict(os.environ, NODE_PATH=VALIDATOR_MODULES)
    try:
        result = subprocess.run(["node", VALIDATOR, path], capture_output=True, text=True, env=environment)
    except OSError:
        raise BomError("node is not installed: tools/install-deps --release installs it")
    if result.returncode == 2:
        raise BomError("the CycloneDX validator could not run (tools/install-deps --release installs it): %s"
                       % (result.stdout + result.stderr).strip())
    if result.returncode != 0:
        raise BomError("%s is not valid CycloneDX 1.6:\n%s" % (os.path.basename(path), result.stdout.rstrip()))
    return result.stdout.strip()


def shown(value, limit=100):
    text = json.dumps(value, ensure_ascii=False, sort_keys=False)
    return text if len(text) <= limit else text[:limit - 1] + "…"


def list_key(one, other):
    """The field that names each item of both lists once (name, bom-ref or ref), or None."""
    items = one + other
    for key in ("name", "bom-ref", "ref"):
        if items and all(isinstance(item, dict) and key in item for item in items) \
                and all(len({item[key] for item in side}) == len(side) for side in (one, other)):
            return key
    return None


def differences(shipped, rebuilt, where=""):
    """Every field in which the shipped bill differs from the rebuilt one, a line each, named by its
    path: lists of named items by their names (components[launcher.exe].version), others by value."""
    if isinstance(shipped, dict) and isinstance(rebuilt, dict):
        found = []
        for key in list(shipped) + [key for key in rebuilt if key not in shipped]:
            path = "%s.%s" % (where, key) if where else key
            if key not in rebuilt:
                found.append("%s: in the bill (%s), not in the rebuilt one" % (path, shown(shipped[key])))
            elif key not in shipped:
                found.append("%s: not in the bill; the rebuilt one has %s" % (path, shown(rebuilt[key])))
            else:
                found += differences(shipped[key], rebuilt[key], path)
        return found
    if isinstance(shipped, list) and isinstance(rebuilt, list) and shipped != rebuilt:
        key = list_key(shipped, rebuilt)
        if key:
            return keyed_differences(shipped, rebuilt, key, where)
        extra = [item for item in shipped if item not in rebuilt]
        missing = [item for item in rebuilt if item not in shipped]
        if not extra and not missing:
            return ["%s: the same items in another order" % where]
        return ["%s: %s in the bill, not in the rebuilt one" % (where, shown(item)) for item in extra] + \
            ["%s: %s in the rebuilt one, not in the bill" % (where, shown(item)) for item in missing]
    if shipped != rebuilt:
        return ["%s: %s in the bill, %s rebuilt" % (where, shown(shipped), shown(rebuilt))]
    return []


def keyed_differences(shipped, rebuilt, key, where):
    """Lists of items each named once by key, compared item by item: components[launcher.exe]."""
    by_name = {item[key]: item for item in rebuilt}
    found = []
    for item in shipped:
        path = "%s[%s]" % (where, item[key])
        if item[key] in by_name:
            found += differences(item, by_name.pop(item[key]), path)
        else:
            found.append("%s: in the bill, not in the rebuilt one" % path)
    found += ["%s[%s]: not in the bill; the rebuilt one has it" % (where, name) for name in by_name]
    if not found:
        found.append("%s: the same items in another order" % where)
    return found


def main():
    """Writes the bill for programs as this checkout's build makes them: what tools/verify-release
    compares a shipped bill with."""
    parser = argparse.ArgumentParser(description=main.__doc__)
    parser.add_argument("--build", required=True, help="the build folder, with its link maps")
    parser.add_argument("--programs", required=True, help="the folder of the programs as shipped")
    parser.add_argument("--label", help="the media's label, for a release with media")
    parser.add_argument("--repository", help="the repository the bill names")
    parser.add_argument("--output", required=True, help="the file to write")
    args = parser.parse_args()
    try:
        write(args.output, make(args.build, args.programs, args.label, args.repository))
    except BomError as error:
        print("bom.py: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
