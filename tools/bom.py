"""The release's bill of materials, Pictavera.cdx.json (CycloneDX 1.6, JSON):
the product with its one version number and supplier, each shipped executable
with the SHA-256 of the file as shipped, what the linker put into each of them
from the toolchain (read from the link maps the build writes beside them, so
the list is what was linked, not what might have been), with the Debian
packages and versions those parts came from and their licences, the tools that
built (and signed) them, and the source: the commit and whether the tree was clean.

Two runs on the same sources and machine give the same bytes: the one time in
it is SOURCE_DATE_EPOCH when set, else the commit's time; keys keep one order.
validate() runs the CycloneDX project's own JSON validator (npm's
@cyclonedx/cyclonedx-library, at the version pinned in tools/bom/, installed by
tools/install-deps into build/bom/).

    document = bom.make(build_folder, shipped_folder, signed)   # a dict, or BomError raised
    bom.write(path, document); bom.validate(path)
"""
import glob
import hashlib
import json
import os
import re
import shutil
import subprocess
import time
import uuid

NAME = "Pictavera.cdx.json"
PRODUCT, SUPPLIER = "Pictavera", "Velmora"
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
VALIDATOR = os.path.join(ROOT, "tools", "bom", "validate.js")
VALIDATOR_MODULES = os.path.join(ROOT, "build", "bom", "node_modules")
# Our own property names, in the namespace of the maker.
COMMIT, TREE, EPOCH, SIGNED, LINKED = ("velmora:release:commit", "velmora:release:tree",
                                       "velmora:release:source-date-epoch", "velmora:release:signed",
                                       "velmora:release:linked-from")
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


def package_of(path):
    """(Debian package, version, architecture) that installed the file."""
    try:
        owner = subprocess.run(["dpkg-query", "-S", path], capture_output=True, text=True, check=True).stdout
        package = owner.split(":", 1)[0].split(",")[0].strip()
        version, architecture = subprocess.run(["dpkg-query", "-W", "-f=${Version} ${Architecture}", package],
                                               capture_output=True, text=True, check=True).stdout.split()
    except (OSError, subprocess.CalledProcessError, ValueError):
        raise BomError("no Debian package owns %s, which went into the executables: the bill of materials "
                       "cannot name where it came from" % path)
    return package, version, architecture


def purl(package, version, architecture):
    return "pkg:deb/debian/%s@%s?arch=%s" % (package, version.replace(":", "%3A"), architecture)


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


def sha256(path):
    with open(path, "rb") as handle:
        return hashlib.file_digest(handle, "sha256").hexdigest()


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


def make(build_folder, shipped_folder, signed):
    """The document for the executables of shipped_folder, built in build_folder with link maps."""
    commit, clean, commit_time = source()
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    when = int(epoch) if epoch and epoch.isdigit() else commit_time
    version = project_version(build_folder)
    executables = sorted(name for name in os.listdir(shipped_folder) if name.endswith(".exe"))
    components, dependencies, runtime = [], [], {}
    for name in executables:
        link_map = os.path.join(build_folder, name[:-len(".exe")] + ".map")
        if not os.path.isfile(link_map):
            raise BomError("the build wrote no link map %s: what went into %s is not known" % (link_map, name))
        parts = {}
        for path, members in linked_files(link_map).items():
            package, package_version, architecture = package_of(path)
            key = (package, package_version, architecture)
            parts.setdefault(key, {})[path] = members
            runtime.setdefault(key, {})[path] = sorted(set(runtime.get(key, {}).get(path, []) + members))
        components.append({
            "type": "application", "bom-ref": name, "name": name, "version": version,
            "supplier": {"name": SUPPLIER},
            "hashes": [{"alg": "SHA-256", "content": sha256(os.path.join(shipped_folder, name))}],
            "properties": properties([(SIGNED, "yes" if signed else "no")])})
        dependencies.append({"ref": name, "dependsOn": sorted(purl(*key) for key in parts)})
    components += [runtime_component(*key, files) for key, files in sorted(runtime.items())]
    dependencies.append({"ref": "product", "dependsOn": executables})
    dependencies += [{"ref": purl(*key)} for key in sorted(runtime)]
    tools = {}
    programs = sorted(compilers(build_folder).values()) + [cache_entry(build_folder, entry) for entry in (
        "CMAKE_LINKER", "CMAKE_COMMAND", "CMAKE_MAKE_PROGRAM")]
    if signed:
        programs.append(shutil.which("osslsigncode") or "osslsigncode")
    for program in programs:
        tool = tool_component(program)
        tools.setdefault(tool["name"], tool)
    source_properties = [(COMMIT, commit), (TREE, CLEAN if clean else DIRTY)]
    if epoch:
        source_properties.append((EPOCH, epoch))
    # The same inputs give the same serial number, so that two runs give the same bytes.
    serial = uuid.uuid5(uuid.NAMESPACE_URL, "bom:%s:%s:%s" % (commit, clean, ",".join(
        component["hashes"][0]["content"] for component in components if "hashes" in component)))
    return {
        "bomFormat": "CycloneDX", "specVersion": "1.6", "serialNumber": serial.urn, "version": 1,
        "metadata": {
            "timestamp": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(when)),
            "lifecycles": [{"phase": "build"}],
            "component": {
                "type": "application", "bom-ref": "product", "name": PRODUCT, "version": version,
                "supplier": {"name": SUPPLIER},
                "description": "the launcher of %s's disc, stick and download, and its explanation for support"
                               % PRODUCT,
                "pedigree": {"commits": [{"uid": commit}]},
                "properties": properties(source_properties)},
            "supplier": {"name": SUPPLIER},
            "tools": {"components": [tools[name] for name in sorted(tools)]}},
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
