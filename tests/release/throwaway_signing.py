"""Throwaway code-signing certificates made with openssl when a test runs,
signing with osslsigncode, a local RFC 3161 time-stamp server, and a software
PKCS#11 token (SoftHSM2) holding throwaway keys. No private key, PIN or token
outlives the test's folder."""
import http.server
import os
import secrets
import subprocess
import threading

PASSWORD = "throwaway-password"

# A self-signed certificate with chosen dates needs `openssl ca`: `req -x509`
# of OpenSSL 3.0 starts every certificate now.
CA_CONFIG = """[ca]
default_ca = throwaway
[throwaway]
database = index.txt
new_certs_dir = .
serial = serial
default_md = sha256
policy = anything
unique_subject = no
[anything]
commonName = supplied
[code_signing]
basicConstraints = CA:FALSE
keyUsage = digitalSignature
extendedKeyUsage = codeSigning
[authority]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
[time_stamping]
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = critical, timeStamping
"""


def run(command, folder=None):
    subprocess.run(command, cwd=folder, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def ca_folder(folder):
    """A folder in which `openssl ca` keeps its records."""
    os.makedirs(folder)
    with open(os.path.join(folder, "ca.cnf"), "w") as config:
        config.write(CA_CONFIG)
    open(os.path.join(folder, "index.txt"), "w").close()
    with open(os.path.join(folder, "serial"), "w") as serial:
        serial.write("%s\n" % secrets.token_hex(8))
    return folder


def issue(work, name, key, extensions, expired=False, issuer=None):
    """Certifies the key (a PEM file) for CN=name, signed by issuer ((certificate, key)) or by
    itself; returns the certificate's path."""
    request, certificate = os.path.join(work, name + ".csr"), os.path.join(work, name + ".pem")
    run(["openssl", "req", "-new", "-key", key, "-out", request, "-subj", "/CN=%s" % name], work)
    dates = ["-startdate", "20200101000000Z", "-enddate", "20200201000000Z"] if expired else ["-days", "2"]
    signer = ["-cert", issuer[0], "-keyfile", issuer[1]] if issuer else ["-selfsign", "-keyfile", key]
    run(["openssl", "ca", "-batch", "-config", "ca.cnf", "-in", request, "-out", certificate, "-notext",
         "-extensions", extensions] + signer + dates, work)
    return certificate


def make_key(path, algorithm="RSA"):
    options = ["-pkeyopt", "rsa_keygen_bits:2048"] if algorithm == "RSA" else ["-pkeyopt", "ec_paramgen_curve:P-256"]
    run(["openssl", "genpkey", "-algorithm", algorithm, "-out", path] + options)
    return path


def make_certificate(folder, name="signer", expired=False, extra_certificates=None, authority=None):
    """Writes NAME.p12 (key, certificate and any extra certificates, a PEM file) and NAME.password
    into folder; returns both paths. The certificate is self-signed, or issued by the Authority
    given; either way it is also left in folder as NAME.pem."""
    os.makedirs(folder, exist_ok=True)
    work = ca_folder(os.path.join(folder, name + ".ca"))
    key = make_key(os.path.join(work, "key.pem"))
    subject = "Throwaway test signer (%s)" % name
    if authority:
        certificate = authority.issue(subject, key, expired=expired)
    else:
        certificate = issue(work, subject, key, "code_signing", expired)
    with open(certificate) as source, open(os.path.join(folder, name + ".pem"), "w") as target:
        target.write(source.read())
    password_file = os.path.join(folder, name + ".password")
    # Readable by its owner only, as tools/release requires of a secret's file.
    with open(os.open(password_file, os.O_WRONLY | os.O_CREAT, 0o600), "w") as handle:
        handle.write(PASSWORD + "\n")
    p12 = os.path.join(folder, name + ".p12")
    extra = ["-certfile", extra_certificates] if extra_certificates else []
    run(["openssl", "pkcs12", "-export", "-out", p12, "-inkey", key, "-in", certificate,
         "-passout", "file:" + password_file] + extra, work)
    return p12, password_file


def sign(exe, signed, p12, password_file, timestamp=None):
    run(["osslsigncode", "sign", "-pkcs12", p12, "-readpass", password_file, "-h", "sha256"]
        + (["-ts", timestamp] if timestamp else []) + ["-in", exe, "-out", signed])


TSA_CONFIG = """[req]
distinguished_name = name
[name]
[time_stamping]
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = critical, timeStamping
[tsa]
default_tsa = throwaway
[throwaway]
serial = serial
signer_cert = tsa.pem
signer_key = tsa.key
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256, sha1
ess_cert_id_alg = sha256
"""


class Authority:
    """A throwaway root and intermediate certificate authority, as a public one has: the
    intermediate issues code-signing and time-stamping certificates."""

    def __init__(self, folder):
        self.work = ca_folder(folder)
        root_key = make_key(os.path.join(folder, "root.key"))
        self.root = issue(self.work, "Throwaway root", root_key, "authority")
        intermediate_key = make_key(os.path.join(folder, "intermediate.key"))
        self.intermediate = issue(self.work, "Throwaway intermediate", intermediate_key, "authority",
                                  issuer=(self.root, root_key))
        self.issuer = (self.intermediate, intermediate_key)

    def issue(self, name, key, extensions="code_signing", expired=False):
        return issue(self.work, name, key, extensions, expired, self.issuer)


class TimeStampServer:
    """An RFC 3161 server on 127.0.0.1 that answers with `openssl ts -reply`, signed by a certificate
    (self.certificate) of the authority given or, without, its own self-signed one. Counts the
    requests it answered; after `answers` of them (when given) it answers every request with
    HTTP 503, as a server that went down."""

    def __init__(self, folder, authority=None, answers=None, name="Throwaway time-stamp server"):
        self.folder = folder
        self.requests = 0
        os.makedirs(folder)
        with open(os.path.join(folder, "tsa.cnf"), "w") as config:
            config.write(TSA_CONFIG)
        with open(os.path.join(folder, "serial"), "w") as serial:
            serial.write("01\n")
        if authority:
            key = make_key(os.path.join(folder, "tsa.key"))
            os.rename(authority.issue(name, key, "time_stamping"),
                      os.path.join(folder, "tsa.pem"))
        else:
            run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "tsa.key", "-out", "tsa.pem",
                 "-days", "2", "-subj", "/CN=" + name, "-config", "tsa.cnf",
                 "-extensions", "time_stamping"], folder)
        self.certificate = os.path.join(folder, "tsa.pem")
        server = self

        class Answer(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                if answers is not None and server.requests >= answers:
                    self.send_error(503, "gone")
                    return
                with open(os.path.join(folder, "query.der"), "wb") as query:
                    query.write(self.rfile.read(int(self.headers["Content-Length"])))
                run(["openssl", "ts", "-reply", "-config", "tsa.cnf", "-queryfile", "query.der",
                     "-out", "reply.der"], folder)
                with open(os.path.join(folder, "reply.der"), "rb") as reply:
                    answer = reply.read()
                server.requests += 1
                self.send_response(200)
                self.send_header("Content-Type", "application/timestamp-reply")
                self.send_header("Content-Length", str(len(answer)))
                self.end_headers()
                self.wfile.write(answer)

            def log_message(self, *arguments):
                pass

        self.http = http.server.HTTPServer(("127.0.0.1", 0), Answer)
        self.url = "http://127.0.0.1:%d/" % self.http.server_address[1]
        threading.Thread(target=self.http.serve_forever, daemon=True).start()

    def close(self):
        self.http.shutdown()
        self.http.server_close()


SOFTHSM_MODULE = "/usr/lib/softhsm/libsofthsm2.so"


class SoftToken:
    """A SoftHSM2 token in folder, its random PIN in a file only its owner reads (self.pin_file),
    and keys imported onto it. Point SOFTHSM2_CONF at self.config in every process that uses it.
    The PINs reach the setup tools through their environment (env:NAME), never a command line."""

    def __init__(self, folder, label):
        self.folder, self.label = folder, label
        self.pin = "".join(secrets.choice("0123456789") for _ in range(12))
        os.makedirs(os.path.join(folder, "tokens"))
        self.config = os.path.join(folder, "softhsm2.conf")
        with open(self.config, "w") as config:
            config.write("directories.tokendir = %s\nobjectstore.backend = file\nlog.level = ERROR\n"
                         % os.path.join(folder, "tokens"))
        self.pin_file = os.path.join(folder, "pin")
        with open(os.open(self.pin_file, os.O_WRONLY | os.O_CREAT, 0o600), "w") as handle:
            handle.write(self.pin + "\n")
        self.environment = dict(os.environ, SOFTHSM2_CONF=self.config, TOKEN_PIN=self.pin,
                                TOKEN_SO_PIN=secrets.token_hex(8))
        self.tool("--init-token", "--slot-index", "0", "--label", label, "--so-pin", "env:TOKEN_SO_PIN")
        self.tool("--token-label", label, "--init-pin", "--login", "--login-type", "so", "--so-pin",
                  "env:TOKEN_SO_PIN", "--new-pin", "env:TOKEN_PIN")

    def tool(self, *arguments):
        subprocess.run(["pkcs11-tool", "--module", SOFTHSM_MODULE] + list(arguments), env=self.environment,
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def import_key(self, key, key_id, label):
        """Puts the private key of the PEM file key on the token, with its public key beside it, and
        deletes the file. Returns the key's URI."""
        for kind, options in (("privkey", []), ("pubkey", ["-pubout"])):
            der = key + "." + kind
            run(["openssl", "pkey", "-in", key, "-outform", "DER", "-out", der] + options)
            self.tool("--token-label", self.label, "--login", "--pin", "env:TOKEN_PIN", "--write-object", der,
                      "--type", kind, "--id", key_id, "--label", label)
            os.remove(der)
        os.remove(key)
        return "pkcs11:token=%s;object=%s" % (self.label.replace(" ", "%20"), label)
