"""What the Authenticode signature of a program says, said in full: who
signed it, the chain from that certificate to one trusted, and its RFC 3161
time stamp: present or not, when, by which authority, and whether the time
stamp's own signature holds.

osslsigncode verify judges the file's digest, the signature over it and the
signer's chain, but its exit code stays 0 when the time stamp's signature
fails; so the time stamp token is taken out of the signature here and checked
with `openssl ts -verify`, at the time it claims.

    certificates = authenticode.trusted([(path, "--cert " + path)])   # and the system's
    report = authenticode.inspect(path, certificates, scratch)  # a Report: lines, held or not
"""
import collections
import datetime
import hashlib
import os
import re
import subprocess

import pefile
from asn1crypto import cms, tsp  # noqa: F401 - tsp teaches cms the time stamp token's content
from cryptography import x509
from cryptography.hazmat.primitives.serialization import Encoding

SYSTEM_CERTIFICATES = "/etc/ssl/certs/ca-certificates.crt"
SYSTEM = "the system's authorities"
SECURITY = pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_SECURITY"]
# Where a signature keeps what is not signed: an RFC 3161 time stamp token, the older kind of
# countersignature, and a further (nested) signature.
TIME_STAMP_TOKEN = "1.3.6.1.4.1.311.3.3.1"
COUNTERSIGNATURE = "1.2.840.113549.1.9.6"
NESTED_SIGNATURE = "1.3.6.1.4.1.311.2.4.1"
PEM_CERTIFICATE = re.compile(rb"-----BEGIN CERTIFICATE-----.+?-----END CERTIFICATE-----", re.DOTALL)

# A certificate we trust and where it came from: a --cert file, or the system's authorities.
Trusted = collections.namedtuple("Trusted", "certificate origin")
TimeStamp = collections.namedtuple("TimeStamp", "token time authority certificates")
Signature = collections.namedtuple("Signature", "signer certificates value time_stamp unchecked")


class SignatureError(Exception):
    """The file's certificate table holds no signature this module can read."""


class Report:
    """What was found, a line each, and whether every line held."""

    def __init__(self):
        self.lines, self.holds = [], True
        self.signed, self.fingerprint, self.subject = False, None, None

    def good(self, text):
        self.lines.append((True, text))

    def bad(self, text):
        self.lines.append((False, text))
        self.holds = False


def certificates_in(path):
    """The certificates of a PEM file, as cryptography certificates."""
    with open(path, "rb") as handle:
        blocks = PEM_CERTIFICATE.findall(handle.read())
    return [x509.load_pem_x509_certificate(block) for block in blocks]


def trusted(cert_files):
    """The certificates of each (file, how to name it) given and of the system, each with where it
    came from."""
    found = [Trusted(certificate, origin) for path, origin in cert_files for certificate in certificates_in(path)]
    if os.path.isfile(SYSTEM_CERTIFICATES):
        found += [Trusted(certificate, SYSTEM) for certificate in certificates_in(SYSTEM_CERTIFICATES)]
    return found


def trust_file(certificates, folder):
    """One PEM file of the trusted certificates, for osslsigncode and openssl."""
    path = os.path.join(folder, "trusted.pem")
    with open(path, "wb") as handle:
        for entry in certificates:
            handle.write(entry.certificate.public_bytes(Encoding.PEM))
    return path


def subject(certificate):
    return certificate.subject.rfc4514_string() or "(no subject)"


def fingerprint(certificate):
    return hashlib.sha256(certificate.public_bytes(Encoding.DER)).hexdigest()


def certificate_table(data):
    """The signature blob of the file's one certificate table entry; None for an unsigned file."""
    try:
        pe = pefile.PE(data=data, fast_load=True)
    except pefile.PEFormatError as error:
        raise SignatureError("not a program (not a PE file: %s)" % error.value)
    directory = pe.OPTIONAL_HEADER.DATA_DIRECTORY[SECURITY]
    start, size = directory.VirtualAddress, directory.Size
    if not start and not size:
        return None
    entry = data[start:start + 8]
    if len(entry) < 8 or start + size != len(data):
        raise SignatureError("its certificate table is not at the end of the file")
    length = int.from_bytes(entry[:4], "little")
    if length < 8 or start + length > len(data) or (length + 7) & ~7 < size:
        raise SignatureError("its certificate table holds more than one entry, or a damaged one")
    return data[start + 8:start + length]


def loaded(certificate_choice):
    return x509.load_der_x509_certificate(certificate_choice.chosen.dump())


def signer_of(signed_data, certificates):
    """The certificate that made the one SignerInfo of a SignedData, and that SignerInfo."""
    infos = signed_data["signer_infos"]
    if len(infos) != 1:
        raise SignatureError("its signature has %d signers, not one" % len(infos))
    info = infos[0]
    sid = info["sid"]
    if sid.name != "issuer_and_serial_number":
        raise SignatureError("its signer is named by a key identifier, which this tool does not read")
    wanted = sid.chosen
    for certificate in certificates:
        if certificate.serial_number == wanted["serial_number"].native and \
                certificate.issuer.public_bytes() == wanted["issuer"].dump():
            return certificate, info
    raise SignatureError("its signature does not carry the signer's certificate")


def read(data):
    """The Signature of a program's bytes; None when it is not signed; SignatureError when unreadable."""
    blob = certificate_table(data)
    if blob is None:
        return None
    try:
        content = cms.ContentInfo.load(blob)
        signed_data = content["content"]
        certificates = [loaded(choice) for choice in signed_data["certificates"] or []]
        signer, info = signer_of(signed_data, certificates)
        time_stamp, unchecked = None, []
        for attribute in info["unsigned_attrs"] or []:
            kind = attribute["type"].dotted
            if kind == TIME_STAMP_TOKEN:
                time_stamp = read_time_stamp(attribute["values"][0])
            elif kind == COUNTERSIGNATURE:
                unchecked.append("an older (not RFC 3161) countersignature")
            elif kind == NESTED_SIGNATURE:
                unchecked.append("a second, nested signature")
            else:
                unchecked.append("an unsigned attribute %s" % kind)
        return Signature(signer, certificates, info["signature"].native, time_stamp, unchecked)
    except (ValueError, KeyError, TypeError, AttributeError) as error:
        raise SignatureError("its signature cannot be read (%s)" % error)


def read_time_stamp(token):
    """The RFC 3161 token of a signature: its time, the authority's certificate and those it carries."""
    signed_data = token["content"]
    certificates = [loaded(choice) for choice in signed_data["certificates"] or []]
    info = signed_data["encap_content_info"]["content"].parsed
    try:
        authority = signer_of(signed_data, certificates)[0]
    except SignatureError:
        authority = None
    return TimeStamp(token.dump(), info["gen_time"].native, authority, certificates)


def chain(first, carried, certificates):
    """(the certificates from first up to the highest trusted one, where that one came from), by
    names; the origin is None when no certificate on the way is trusted. A signing certificate
    given with --cert is trusted itself, but the chain still goes on to its authority's root."""
    trusted_by_der = {entry.certificate.public_bytes(Encoding.DER): entry.origin for entry in certificates}
    candidates = [entry.certificate for entry in certificates] + list(carried)
    path = [first]
    while len(path) < 10 and path[-1].subject != path[-1].issuer:
        issuers = [candidate for candidate in candidates
                   if candidate.subject == path[-1].issuer and candidate not in path]
        if not issuers:
            break
        path.append(issuers[0])
    trusted_at = [index for index, certificate in enumerate(path)
                  if certificate.public_bytes(Encoding.DER) in trusted_by_der]
    if not trusted_at:
        return path, None
    top = path[trusted_at[-1]]
    return path[:trusted_at[-1] + 1], trusted_by_der[top.public_bytes(Encoding.DER)]


def chain_text(path, origin):
    names = " < ".join(subject(certificate) for certificate in path)
    return "%s, trusted (%s)" % (names, origin) if origin else \
        "%s, which ends in no trusted certificate" % names


def stamp_problem(signature, trust, scratch, name):
    """Why the time stamp's own signature does not hold, or None: openssl ts -verify, at the
    time it claims, of the token over the signature's value."""
    token, value = os.path.join(scratch, name + ".tst"), os.path.join(scratch, name + ".value")
    carried = os.path.join(scratch, name + ".carried.pem")
    with open(token, "wb") as handle:
        handle.write(signature.time_stamp.token)
    with open(value, "wb") as handle:
        handle.write(signature.value)
    # The intermediate certificates may travel in the signature rather than in the token.
    with open(carried, "wb") as handle:
        for certificate in signature.certificates + signature.time_stamp.certificates:
            handle.write(certificate.public_bytes(Encoding.PEM))
    when = int(signature.time_stamp.time.timestamp())
    result = subprocess.run(["openssl", "ts", "-verify", "-token_in", "-in", token, "-data", value,
                             "-CAfile", trust, "-untrusted", carried, "-attime", str(when)],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode == 0:
        return None
    reasons = re.findall(r"Verify error: ?([^\n]+)", result.stdout) or re.findall(r":([^:\n]+)\n", result.stdout)
    return "; ".join(dict.fromkeys(reasons)) or "openssl gave no reason"


def osslsigncode_problem(path, trust):
    """Why osslsigncode does not accept the file's digest, the signature over it or the signer's
    chain, or None."""
    result = subprocess.run(["osslsigncode", "verify", "-CAfile", trust, "-TSA-CAfile", trust, "-in", path],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode == 0:
        return None
    said = result.stdout
    if "MISMATCH" in said:
        return "the file's digest is not the signed one: the file was changed after it was signed"
    errors = list(dict.fromkeys(re.findall(r"Verify error: ?([^\n]+)", said)))
    if errors:
        return "%s; is the signer's root among --cert and the system's authorities?" % "; ".join(errors)
    lines = [line.strip() for line in said.splitlines() if line.strip()]
    return lines[-1] if lines else "osslsigncode gave no reason"


def when(moment):
    return moment.astimezone(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M:%S UTC")


def inspect(path, certificates, scratch, trust=None):
    """The Report of the program at path: signed or not; the signer, its certificate's fingerprint
    and chain; osslsigncode's verdict; the time stamp and its own verification."""
    report, name = Report(), os.path.basename(path)
    with open(path, "rb") as handle:
        data = handle.read()
    try:
        signature = read(data)
    except SignatureError as error:
        report.bad(str(error))
        return report
    if signature is None:
        report.good("not signed")
        return report
    trust = trust or trust_file(certificates, scratch)
    report.signed, report.fingerprint = True, fingerprint(signature.signer)
    report.subject = subject(signature.signer)
    report.good("signed by %s (certificate SHA-256 %s)" % (report.subject, report.fingerprint))
    path_up, origin = chain(signature.signer, signature.certificates, certificates)
    (report.good if origin else report.bad)("chain: " + chain_text(path_up, origin))
    problem = osslsigncode_problem(path, trust)
    if problem:
        report.bad("the signature does not verify: " + problem)
    else:
        report.good("the signature verifies (osslsigncode: the file's digest, the signature, the chain)")
    for what in signature.unchecked:
        report.bad("carries %s, which tools/release never makes and this tool does not check" % what)
    stamp = signature.time_stamp
    if stamp is None:
        report.good("no time stamp: the signature stops verifying when the signing certificate expires on %s"
                    % when(signature.signer.not_valid_after.replace(tzinfo=datetime.timezone.utc)))
        return report
    authority = subject(stamp.authority) if stamp.authority else "an authority whose certificate it does not carry"
    problem = stamp_problem(signature, trust, scratch, name)
    if problem:
        report.bad("time stamp of %s by %s: its signature does not verify: %s (is the time-stamp authority "
                   "among --cert and the system's authorities?)" % (when(stamp.time), authority, problem))
        return report
    report.good("time stamp of %s by %s: its signature verifies" % (when(stamp.time), authority))
    if stamp.authority:
        stamp_path, stamp_origin = chain(stamp.authority, stamp.certificates + signature.certificates, certificates)
        report.good("time stamp's chain: " + chain_text(stamp_path, stamp_origin))
    valid_from = signature.signer.not_valid_before.replace(tzinfo=datetime.timezone.utc)
    valid_to = signature.signer.not_valid_after.replace(tzinfo=datetime.timezone.utc)
    if not valid_from <= stamp.time <= valid_to:
        report.bad("the time stamp's time lies outside the signing certificate's validity (%s to %s)"
                   % (when(valid_from), when(valid_to)))
    return report
