"""Throwaway code-signing certificates made with openssl when a test runs,
signing with osslsigncode, and a local RFC 3161 time-stamp server. No private
key outlives the test's folder."""
import http.server
import os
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
"""


def run(command, folder=None):
    subprocess.run(command, cwd=folder, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_certificate(folder, name="signer", expired=False, extra_certificates=None):
    """Writes NAME.p12 (key, certificate and any extra certificates, a PEM file) and NAME.password
    into folder; returns both paths."""
    os.makedirs(folder, exist_ok=True)
    work = os.path.join(folder, name + ".ca")
    os.makedirs(work)
    with open(os.path.join(work, "ca.cnf"), "w") as config:
        config.write(CA_CONFIG)
    open(os.path.join(work, "index.txt"), "w").close()
    with open(os.path.join(work, "serial"), "w") as serial:
        serial.write("01\n")
    run(["openssl", "req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", "key.pem", "-out", "request.pem",
         "-subj", "/CN=Throwaway test signer (%s)" % name], work)
    dates = ["-startdate", "20200101000000Z", "-enddate", "20200201000000Z"] if expired else ["-days", "2"]
    run(["openssl", "ca", "-batch", "-config", "ca.cnf", "-selfsign", "-keyfile", "key.pem", "-in", "request.pem",
         "-out", "certificate.pem", "-extensions", "code_signing"] + dates, work)
    password_file = os.path.join(folder, name + ".password")
    with open(password_file, "w") as handle:
        handle.write(PASSWORD + "\n")
    p12 = os.path.join(folder, name + ".p12")
    extra = ["-certfile", extra_certificates] if extra_certificates else []
    run(["openssl", "pkcs12", "-export", "-out", p12, "-inkey", "key.pem", "-in", "certificate.pem",
         "-passout", "file:" + password_file] + extra, work)
    return p12, password_file


def sign(exe, signed, p12, password_file):
    run(["osslsigncode", "sign", "-pkcs12", p12, "-readpass", password_file, "-h", "sha256",
         "-in", exe, "-out", signed])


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


class TimeStampServer:
    """An RFC 3161 server on 127.0.0.1 that answers with `openssl ts -reply`, signed by its own
    self-signed certificate (self.certificate). Counts the requests it answered."""

    def __init__(self, folder):
        self.folder = folder
        self.requests = 0
        os.makedirs(folder)
        with open(os.path.join(folder, "tsa.cnf"), "w") as config:
            config.write(TSA_CONFIG)
        with open(os.path.join(folder, "serial"), "w") as serial:
            serial.write("01\n")
        run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "tsa.key", "-out", "tsa.pem",
             "-days", "2", "-subj", "/CN=Throwaway time-stamp server", "-config", "tsa.cnf",
             "-extensions", "time_stamping"], folder)
        self.certificate = os.path.join(folder, "tsa.pem")
        server = self

        class Answer(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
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
