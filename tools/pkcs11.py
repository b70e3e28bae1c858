"""Finds a signing key on a PKCS#11 token before anything is built, through the
token's own module loaded into this process: the module must load and answer,
the key URI must name exactly one token and one private key on it, and the PIN
must open the token. The PIN is read from its file here and handed to the
module directly, so it never passes through a command line, an environment or
a log; it is tried exactly once, because tokens lock after a few wrong PINs.

    key = find_key(module_path, key_uri, pin_file)   # a TokenKey, or TokenError raised
    key.matches(subject_public_key)                  # does a certificate belong to it?
"""
import ctypes
import os
import urllib.parse

import secret_file
from der import der_element

# What the PKCS#11 standard fixes: result codes, flags, classes, attribute and key types.
CKR_OK = 0x000
CKR_PIN_INCORRECT, CKR_PIN_INVALID, CKR_PIN_LEN_RANGE, CKR_PIN_EXPIRED, CKR_PIN_LOCKED = 0xA0, 0xA1, 0xA2, 0xA3, 0xA4
CKR_USER_ALREADY_LOGGED_IN, CKR_USER_PIN_NOT_INITIALIZED = 0x100, 0x102
CKR_CRYPTOKI_ALREADY_INITIALIZED = 0x191
CKF_SERIAL_SESSION = 0x4
CKF_PROTECTED_AUTHENTICATION_PATH, CKF_TOKEN_INITIALIZED = 0x100, 0x400
CKF_USER_PIN_FINAL_TRY, CKF_USER_PIN_LOCKED = 0x20000, 0x40000
CKU_USER = 1
CKO_PUBLIC_KEY, CKO_PRIVATE_KEY = 2, 3
CKA_CLASS, CKA_LABEL, CKA_KEY_TYPE, CKA_ID = 0x000, 0x003, 0x100, 0x102
CKA_MODULUS, CKA_EC_POINT = 0x120, 0x181
CKK_RSA, CKK_EC = 0x0, 0x3
KEY_TYPES = {CKK_RSA: "RSA", CKK_EC: "EC"}
UNAVAILABLE = ctypes.c_ulong(-1).value

# osslsigncode -readpass reads at most this many bytes of the PIN file.
PIN_FILE_LIMIT = 4095
# The URI attributes that name a token and a key, as OpenSSL's PKCS#11 engine reads them.
TOKEN_ATTRIBUTES = {"token": "label", "manufacturer": "manufacturerID", "model": "model", "serial": "serialNumber"}
KEY_ATTRIBUTES = {"object", "id", "type"}

CK_ULONG = ctypes.c_ulong
CK_RV = CK_ULONG


class CK_VERSION(ctypes.Structure):
    _fields_ = [("major", ctypes.c_ubyte), ("minor", ctypes.c_ubyte)]


class CK_TOKEN_INFO(ctypes.Structure):
    _fields_ = [("label", ctypes.c_char * 32), ("manufacturerID", ctypes.c_char * 32), ("model", ctypes.c_char * 16),
                ("serialNumber", ctypes.c_char * 16), ("flags", CK_ULONG)] \
        + [(name, CK_ULONG) for name in ("maxSessions", "sessions", "maxRwSessions", "rwSessions", "maxPinLen",
                                         "minPinLen", "totalPublicMemory", "freePublicMemory",
                                         "totalPrivateMemory", "freePrivateMemory")] \
        + [("hardwareVersion", CK_VERSION), ("firmwareVersion", CK_VERSION), ("utcTime", ctypes.c_char * 16)]


class CK_ATTRIBUTE(ctypes.Structure):
    _fields_ = [("type", CK_ULONG), ("pValue", ctypes.c_void_p), ("ulValueLen", CK_ULONG)]


# The functions used here, with their places in the module's function list (after its version).
FUNCTIONS = {
    "C_Initialize": (0, [ctypes.c_void_p]),
    "C_Finalize": (1, [ctypes.c_void_p]),
    "C_GetSlotList": (4, [ctypes.c_ubyte, ctypes.POINTER(CK_ULONG), ctypes.POINTER(CK_ULONG)]),
    "C_GetTokenInfo": (6, [CK_ULONG, ctypes.POINTER(CK_TOKEN_INFO)]),
    "C_OpenSession": (12, [CK_ULONG, CK_ULONG, ctypes.c_void_p, ctypes.c_void_p, ctypes.POINTER(CK_ULONG)]),
    "C_CloseSession": (13, [CK_ULONG]),
    "C_Login": (18, [CK_ULONG, CK_ULONG, ctypes.c_char_p, CK_ULONG]),
    "C_Logout": (19, [CK_ULONG]),
    "C_GetAttributeValue": (24, [CK_ULONG, CK_ULONG, ctypes.POINTER(CK_ATTRIBUTE), CK_ULONG]),
    "C_FindObjectsInit": (26, [CK_ULONG, ctypes.POINTER(CK_ATTRIBUTE), CK_ULONG]),
    "C_FindObjects": (27, [CK_ULONG, ctypes.POINTER(CK_ULONG), CK_ULONG, ctypes.POINTER(CK_ULONG)]),
    "C_FindObjectsFinal": (28, [CK_ULONG]),
}
FUNCTION_LIST_LENGTH = 29


class TokenError(Exception):
    """The token, the key or the PIN is not as the release needs it; the message says how."""


class TokenKey:
    """The key the URI names: where it is, and its public part to match a certificate against."""

    def __init__(self, token, label, key_id, key_type, public):
        self.token, self.label, self.key_id, self.key_type = token, label, key_id, key_type
        self.public = public  # RSA: the modulus; EC: the point as the module gives it; None: unknown

    def matches(self, subject_public_key):
        """Whether a certificate's subjectPublicKey (the BIT STRING's bytes, DER) is this key's:
        None when this key's public part is not known here."""
        if self.public is None:
            return None
        try:
            if self.key_type == "RSA":
                # RSAPublicKey: SEQUENCE { modulus INTEGER, publicExponent INTEGER }
                _, numbers, _ = der_element(subject_public_key, 0)
                _, modulus_start, modulus_end = der_element(subject_public_key, numbers)
                return subject_public_key[modulus_start:modulus_end].lstrip(b"\0") == self.public.lstrip(b"\0")
            # Modules give the point bare or, as the standard says, wrapped in an OCTET STRING.
            return self.public in (subject_public_key, der_header(0x04, len(subject_public_key)) + subject_public_key)
        except (IndexError, ValueError):
            return False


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


class Module:
    """A PKCS#11 module loaded into this process, its functions by name."""

    def __init__(self, path):
        if not os.path.isfile(path):
            raise TokenError("PKCS#11 module %s not found" % path)
        try:
            library = ctypes.CDLL(path)
            get_function_list = library.C_GetFunctionList
        except OSError as error:
            raise TokenError("%s is not a PKCS#11 module: it does not load (%s)" % (path, error))
        except AttributeError:
            raise TokenError("%s is not a PKCS#11 module: it has no C_GetFunctionList" % path)
        table = ctypes.POINTER(ctypes.c_void_p)()
        get_function_list.restype = CK_RV
        get_function_list.argtypes = [ctypes.POINTER(ctypes.POINTER(ctypes.c_void_p))]
        if get_function_list(ctypes.byref(table)) != CKR_OK or not table:
            raise TokenError("%s is not a PKCS#11 module: C_GetFunctionList failed" % path)
        # The list opens with the two version bytes, padded to a pointer; the functions follow.
        functions = ctypes.cast(table, ctypes.POINTER(ctypes.c_void_p * (FUNCTION_LIST_LENGTH + 1))).contents
        self.path = path
        for name, (index, argument_types) in FUNCTIONS.items():
            if not functions[index + 1]:
                raise TokenError("%s is not a usable PKCS#11 module: it lacks %s" % (path, name))
            setattr(self, name, ctypes.CFUNCTYPE(CK_RV, *argument_types)(functions[index + 1]))

    def call(self, name, *arguments, allowed=(CKR_OK,)):
        result = getattr(self, name)(*arguments)
        if result not in allowed:
            raise TokenError("%s: %s failed with %s" % (self.path, name, result_name(result)))
        return result


def result_name(result):
    names = {value: name for name, value in globals().items() if name.startswith("CKR_")}
    return names.get(result, "CKR 0x%x" % result)


def text(field):
    return field.rstrip(b" \0")


def matching_tokens(module, fields):
    """The one (slot, token info) of an initialised token whose label, maker, model and serial match."""
    count = CK_ULONG()
    module.call("C_GetSlotList", 1, None, ctypes.byref(count))
    slots = (CK_ULONG * max(count.value, 1))()
    module.call("C_GetSlotList", 1, slots, ctypes.byref(count))
    tokens = []
    for slot in slots[:count.value]:
        info = CK_TOKEN_INFO()
        module.call("C_GetTokenInfo", slot, ctypes.byref(info))
        if info.flags & CKF_TOKEN_INITIALIZED:
            tokens.append((slot, info))
    wanted = {TOKEN_ATTRIBUTES[name]: value for name, value in fields.items() if name in TOKEN_ATTRIBUTES}
    found = [(slot, info) for slot, info in tokens
             if all(text(getattr(info, field)) == value for field, value in wanted.items())]
    if len(found) != 1:
        labels = ", ".join(repr(text(info.label).decode(errors="replace")) for _, info in tokens) or "none"
        raise TokenError("the key URI names %s token on %s (tokens present: %s)%s"
                        % ("no" if not found else "more than one", module.path, labels,
                           "; add token= or serial=" if found else ""))
    return found[0]


def attribute(module, session, handle, kind):
    """The value of one attribute of an object, as bytes; None when the object has none to show."""
    template = CK_ATTRIBUTE(kind, None, 0)
    if module.C_GetAttributeValue(session, handle, ctypes.byref(template), 1) != CKR_OK \
            or template.ulValueLen == UNAVAILABLE:
        return None
    value = ctypes.create_string_buffer(template.ulValueLen)
    template.pValue = ctypes.cast(value, ctypes.c_void_p)
    module.call("C_GetAttributeValue", session, handle, ctypes.byref(template), 1)
    return value.raw[:template.ulValueLen]


def find_objects(module, session, match):
    """Handles of the objects whose attributes equal those in match ({type: bytes})."""
    values = [ctypes.create_string_buffer(value, len(value)) for value in match.values()]
    template = (CK_ATTRIBUTE * len(match))(*[CK_ATTRIBUTE(kind, ctypes.cast(value, ctypes.c_void_p), len(value.raw))
                                              for kind, value in zip(match, values)])
    module.call("C_FindObjectsInit", session, template, len(match))
    handles, batch, count = [], (CK_ULONG * 16)(), CK_ULONG()
    try:
        while True:
            module.call("C_FindObjects", session, batch, 16, ctypes.byref(count))
            if not count.value:
                return handles
            handles += batch[:count.value]
    finally:
        module.call("C_FindObjectsFinal", session)


def ulong_bytes(value):
    return bytes(CK_ULONG(value))


def log_in_once(module, session, info, pin):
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
    result = module.C_Login(session, CKU_USER, pin, len(pin))
    if result in (CKR_PIN_INCORRECT, CKR_PIN_INVALID, CKR_PIN_LEN_RANGE):
        raise TokenError("the PIN in the PIN file is wrong for token %r (%s). It was tried once and not again: "
                        "tokens lock after a few wrong PINs" % (token, result_name(result)))
    if result not in (CKR_OK, CKR_USER_ALREADY_LOGGED_IN):
        raise TokenError("logging in to token %r failed with %s" % (token, result_name(result)))


def find_key(module_path, uri, pin_file):
    """The one private key the URI names on the module's token, after one login with the PIN."""
    fields = parse_key_uri(uri)
    pin = read_pin(pin_file)
    module = Module(module_path)
    module.call("C_Initialize", None, allowed=(CKR_OK, CKR_CRYPTOKI_ALREADY_INITIALIZED))
    try:
        slot, info = matching_tokens(module, fields)
        session = CK_ULONG()
        module.call("C_OpenSession", slot, CKF_SERIAL_SESSION, None, None, ctypes.byref(session))
        try:
            log_in_once(module, session, info, pin)
            return private_key(module, session, info, fields)
        finally:
            module.C_Logout(session)
            module.C_CloseSession(session)
    finally:
        module.C_Finalize(None)


def private_key(module, session, info, fields):
    token = text(info.label).decode(errors="replace")
    match = {CKA_CLASS: ulong_bytes(CKO_PRIVATE_KEY)}
    if "object" in fields:
        match[CKA_LABEL] = fields["object"]
    if "id" in fields:
        match[CKA_ID] = fields["id"]
    handles = find_objects(module, session, match)
    if len(handles) != 1:
        keys = find_objects(module, session, {CKA_CLASS: ulong_bytes(CKO_PRIVATE_KEY)})
        present = ", ".join("object=%s;id=%s" % (urllib.parse.quote(attribute(module, session, key, CKA_LABEL) or b""),
                                                 urllib.parse.quote(attribute(module, session, key, CKA_ID) or b""))
                            for key in keys) or "none"
        raise TokenError("the key URI names %s private key on token %r (private keys there: %s)"
                        % ("no" if not handles else "more than one", token, present))
    handle = handles[0]
    label = (attribute(module, session, handle, CKA_LABEL) or b"").decode(errors="replace")
    key_id = attribute(module, session, handle, CKA_ID) or b""
    kind = attribute(module, session, handle, CKA_KEY_TYPE)
    key_type = CK_ULONG.from_buffer_copy(kind).value if kind and len(kind) == ctypes.sizeof(CK_ULONG) else None
    public = None
    if key_type == CKK_RSA:
        public = attribute(module, session, handle, CKA_MODULUS)
    elif key_type == CKK_EC:
        # A private EC key does not show its point; the public key with the same ID does.
        partners = find_objects(module, session, {CKA_CLASS: ulong_bytes(CKO_PUBLIC_KEY), CKA_ID: key_id})
        point = attribute(module, session, partners[0], CKA_EC_POINT) if len(partners) == 1 else None
        public = point
    return TokenKey(token, label, key_id, KEY_TYPES.get(key_type, "of type %s" % key_type), public)


def der_header(tag, length):
    if length < 0x80:
        return bytes([tag, length])
    size = length.to_bytes((length.bit_length() + 7) // 8, "big")
    return bytes([tag, 0x80 | len(size)]) + size


def subject_public_key(spki):
    """The key bytes of a DER SubjectPublicKeyInfo: the content of its BIT STRING."""
    _, content, _ = der_element(spki, 0)
    _, _, after_algorithm = der_element(spki, content)
    tag, bits, end = der_element(spki, after_algorithm)
    if tag != 0x03 or spki[bits] != 0:
        raise ValueError("no public key bits")
    return spki[bits + 1:end]
