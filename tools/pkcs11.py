"""Finds a signing key on a PKCS#11 token before anything is built, through the
token's own module loaded into this process (with PyKCS11): the module must load
and answer, the key URI must name exactly one token and one private key on it,
and the PIN must open the token. The PIN is read from its file here and handed
to the module directly, so it never passes through a command line, an
environment or a log; it is tried exactly once, because tokens lock after a
few wrong PINs, and not at all on a token that reports its last try, a locked
PIN or a PIN pad of its own.

    key = find_key(module_path, key_uri, pin_file)   # a TokenKey, or TokenError raised
    key.matches(certificate_public_key)              # does a certificate belong to it?
"""
import contextlib
import os
import tempfile
import urllib.parse

import PyKCS11
from cryptography.hazmat.primitives.asymmetric import ec, rsa
from cryptography.hazmat.primitives.serialization import Encoding, PublicFormat
from PyKCS11 import (CKA_CLASS, CKA_EC_POINT, CKA_ID, CKA_KEY_TYPE, CKA_LABEL, CKA_MODULUS, CKF_SERIAL_SESSION,
                     CKF_TOKEN_INITIALIZED, CKK_EC, CKK_RSA, CKO_PRIVATE_KEY, CKO_PUBLIC_KEY, CKR_PIN_INCORRECT,
                     CKR_PIN_INVALID, CKR_PIN_LEN_RANGE, CKR_USER_ALREADY_LOGGED_IN, CKU_USER)

import secret_file

# The token's states in which no PIN is tried (PKCS#11's token flags).
CKF_PROTECTED_AUTHENTICATION_PATH, CKF_USER_PIN_FINAL_TRY, CKF_USER_PIN_LOCKED = 0x100, 0x20000, 0x40000
KEY_TYPES = {CKK_RSA: "RSA", CKK_EC: "EC"}
# PyKCS11's own codes for a module that does not load, or lacks the one entry point.
NOT_LOADED, NO_FUNCTION_LIST = -1, -4

# osslsigncode -readpass reads at most this many bytes of the PIN file.
PIN_FILE_LIMIT = 4095
# The URI attributes that name a token and a key, as OpenSSL's PKCS#11 engine reads them.
TOKEN_ATTRIBUTES = {"token": "label", "manufacturer": "manufacturerID", "model": "model", "serial": "serialNumber"}
KEY_ATTRIBUTES = {"object", "id", "type"}


class TokenError(Exception):
    """The token, the key or the PIN is not as the release needs it; the message says how."""


class TokenKey:
    """The key the URI names: where it is, and its public part to match a certificate against."""

    def __init__(self, token, label, key_id, key_type, public):
        self.token, self.label, self.key_id, self.key_type = token, label, key_id, key_type
        self.public = public  # RSA: the modulus; EC: the point as the module gives it; None: unknown

    def matches(self, public_key):
        """Whether a certificate's public key (a cryptography key) is this key's: None when this
        key's public part is not known here."""
        if self.public is None:
            return None
        if self.key_type == "RSA":
            return isinstance(public_key, rsa.RSAPublicKey) \
                and public_key.public_numbers().n == int.from_bytes(self.public, "big")
        if not isinstance(public_key, ec.EllipticCurvePublicKey):
            return False
        point = public_key.public_bytes(Encoding.X962, PublicFormat.UncompressedPoint)
        # Modules give the point bare or, as the standard says, as a DER OCTET STRING.
        return self.public in (point, octet_string(point))


def octet_string(content):
    """content as a DER OCTET STRING."""
    if len(content) < 0x80:
        return bytes([0x04, len(content)]) + content
    size = len(content).to_bytes((len(content).bit_length() + 7) // 8, "big")
    return bytes([0x04, 0x80 | len(size)]) + size + content


def parse_key_uri(uri):
    """{attribute: bytes} of a PKCS#11 URI (RFC 7512) that names a private key.
    Refuses a PIN in the URI and any attribute the engine would not read the same way."""
    if not uri.startswith("pkcs11:"):
        raise TokenError("the key URI %r does not start with pkcs11:" % uri)
    path, _, query = uri[len("pkcs11:"):].partition("?")
    fields = {}
    for part in [part for part in path.split(";") if part] + [part for part in query.split("&") if part]:
        name, equals, value = part.partition("=")
        if name in ("pin-value", "pin-source"):
            raise TokenError("the key URI carries a PIN (%s): the PIN comes from --pin-file only, to stay out "
                             "of command lines" % name)
        if not equals or name not in set(TOKEN_ATTRIBUTES) | KEY_ATTRIBUTES or name in fields:
            raise TokenError("the key URI's attribute %r is not one of %s, or is given twice"
                            % (name, ", ".join(sorted(set(TOKEN_ATTRIBUTES) | KEY_ATTRIBUTES))))
        fields[name] = urllib.parse.unquote_to_bytes(value)
    if fields.get("type", b"private") != b"private":
        raise TokenError("the key URI names type=%s; a signing key is type=private" % fields["type"].decode())
    if "object" not in fields and "id" not in fields:
        raise TokenError("the key URI names no key: give object=LABEL or id=ID")
    return fields


def read_pin(pin_file):
    """The PIN, as osslsigncode -readpass reads the same file: its bytes without trailing line
    ends or a leading UTF-8 byte-order mark. Refuses a file open to others than its owner."""
    try:
        problem = secret_file.openness(pin_file, "PIN file")
    except OSError:
        raise TokenError("PIN file %s not found" % pin_file)
    if problem:
        raise TokenError(problem)
    with open(pin_file, "rb") as handle:
        data = handle.read(PIN_FILE_LIMIT + 1)
    if len(data) > PIN_FILE_LIMIT:
        raise TokenError("PIN file %s is longer than any PIN" % pin_file)
    pin = data.rstrip(b"\r\n")
    if pin.startswith(b"\xef\xbb\xbf"):
        pin = pin[3:]
    if not pin or b"\n" in pin or b"\r" in pin:
        raise TokenError("PIN file %s must hold the PIN on one line" % pin_file)
    return pin


@contextlib.contextmanager
def stderr_captured(said):
    """What the module loader writes to standard error (file descriptor 2) goes into said[0]
    instead: its reason belongs in our message, not before it."""
    with tempfile.TemporaryFile() as capture:
        saved = os.dup(2)
        os.dup2(capture.fileno(), 2)
        try:
            yield
        finally:
            os.dup2(saved, 2)
            os.close(saved)
            capture.seek(0)
            said.append(capture.read().decode(errors="replace"))


def load(path):
    """The module loaded and initialised, or TokenError saying why not."""
    if not os.path.isfile(path):
        raise TokenError("PKCS#11 module %s not found" % path)
    library, said = PyKCS11.PyKCS11Lib(), []
    try:
        with stderr_captured(said):
            library.load(path)
    except PyKCS11.PyKCS11Error as error:
        if error.value == NO_FUNCTION_LIST:
            raise TokenError("%s is not a PKCS#11 module: it has no C_GetFunctionList" % path)
        # The loader's line reads "file:line:function() reason".
        reason = said[0].strip().split(") ", 1)[-1] if said and said[0].strip() else str(error)
        if error.value == NOT_LOADED:
            raise TokenError("%s is not a PKCS#11 module: it does not load (%s)" % (path, reason))
        raise TokenError("%s is not a usable PKCS#11 module: %s" % (path, error))
    return library


def text(field):
    return field.rstrip(" \0").encode("utf-8")


def matching_tokens(library, path, fields):
    """The one (slot, token info) of an initialised token whose label, maker, model and serial match."""
    tokens = []
    for slot in library.getSlotList(tokenPresent=True):
        info = library.getTokenInfo(slot)
        if info.flags & CKF_TOKEN_INITIALIZED:
            tokens.append((slot, info))
    wanted = {TOKEN_ATTRIBUTES[name]: value for name, value in fields.items() if name in TOKEN_ATTRIBUTES}
    found = [(slot, info) for slot, info in tokens
             if all(text(getattr(info, field)) == value for field, value in wanted.items())]
    if len(found) != 1:
        labels = ", ".join(repr(text(info.label).decode(errors="replace")) for _, info in tokens) or "none"
        raise TokenError("the key URI names %s token on %s (tokens present: %s)%s"
                        % ("no" if not found else "more than one", path, labels,
                           "; add token= or serial=" if found else ""))
    return found[0]


def log_in_once(session, info, pin):
    """One C_Login with the PIN; a wrong PIN stops here, never tried again."""
    token = text(info.label).decode(errors="replace")
    if info.flags & CKF_USER_PIN_LOCKED:
        raise TokenError("token %r is locked after too many wrong PINs; unlock it with its SO PIN first" % token)
    if info.flags & CKF_USER_PIN_FINAL_TRY:
        raise TokenError("token %r locks at the next wrong PIN: not trying one here; check the PIN with the "
                        "token's own tools" % token)
    if info.flags & CKF_PROTECTED_AUTHENTICATION_PATH:
        raise TokenError("token %r takes its PIN on its own keypad; tools/release signs only with a PIN from "
                        "--pin-file" % token)
    try:
        session.login(pin, CKU_USER)
    except PyKCS11.PyKCS11Error as error:
        if error.value in (CKR_PIN_INCORRECT, CKR_PIN_INVALID, CKR_PIN_LEN_RANGE):
            raise TokenError("the PIN in the PIN file is wrong for token %r (%s). It was tried once and not "
                            "again: tokens lock after a few wrong PINs" % (token, PyKCS11.CKR[error.value]))
        if error.value != CKR_USER_ALREADY_LOGGED_IN:
            raise TokenError("logging in to token %r failed with %s" % (token, error))
        return False
    return True


def find_key(module_path, uri, pin_file):
    """The one private key the URI names on the module's token, after one login with the PIN."""
    fields = parse_key_uri(uri)
    pin = read_pin(pin_file)
    library = load(module_path)
    try:
        slot, info = matching_tokens(library, module_path, fields)
        session = library.openSession(slot, CKF_SERIAL_SESSION)
        try:
            logged_in = log_in_once(session, info, pin)
            try:
                return private_key(session, info, fields)
            finally:
                if logged_in:
                    session.logout()
        finally:
            session.closeSession()
    except PyKCS11.PyKCS11Error as error:
        raise TokenError("%s: the token did not answer as PKCS#11 says (%s)" % (module_path, error))
    finally:
        library.lib.C_Finalize()


def attribute(session, handle, kind):
    """The value of one attribute of an object, as bytes; None when the object has none to show."""
    value = session.getAttributeValue(handle, [kind], allAsBinary=True)[0]
    return None if value is None else bytes(value)


def private_key(session, info, fields):
    token = text(info.label).decode(errors="replace")
    match = [(CKA_CLASS, CKO_PRIVATE_KEY)]
    if "object" in fields:
        match.append((CKA_LABEL, fields["object"].decode("utf-8", "surrogateescape")))
    if "id" in fields:
        match.append((CKA_ID, fields["id"]))
    handles = session.findObjects(match)
    if len(handles) != 1:
        keys = session.findObjects([(CKA_CLASS, CKO_PRIVATE_KEY)])
        present = ", ".join("object=%s;id=%s" % (urllib.parse.quote(attribute(session, key, CKA_LABEL) or b""),
                                                 urllib.parse.quote(attribute(session, key, CKA_ID) or b""))
                            for key in keys) or "none"
        raise TokenError("the key URI names %s private key on token %r (private keys there: %s)"
                        % ("no" if not handles else "more than one", token, present))
    handle = handles[0]
    label = (attribute(session, handle, CKA_LABEL) or b"").decode(errors="replace")
    key_id = attribute(session, handle, CKA_ID) or b""
    key_type = session.getAttributeValue(handle, [CKA_KEY_TYPE])[0]
    public = None
    if key_type == CKK_RSA:
        public = attribute(session, handle, CKA_MODULUS)
    elif key_type == CKK_EC:
        # A private EC key does not show its point; the public key with the same ID does.
        partners = session.findObjects([(CKA_CLASS, CKO_PUBLIC_KEY), (CKA_ID, key_id)])
        public = attribute(session, partners[0], CKA_EC_POINT) if len(partners) == 1 else None
    return TokenKey(token, label, key_id, KEY_TYPES.get(key_type, "of type %s" % key_type), public)
