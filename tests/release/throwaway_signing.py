"""Throwaway code-signing certificates made with openssl when a test runs, and
signing with osslsigncode. No private key outlives the test's folder."""
import os
import subprocess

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


def make_certificate(folder, name="signer", expired=False):
    """Writes NAME.p12 (key and certificate) and NAME.password into folder; returns both paths."""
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
    run(["openssl", "pkcs12", "-export", "-out", p12, "-inkey", "key.pem", "-in", "certificate.pem",
         "-passout", "file:" + password_file], work)
    return p12, password_file


def sign(exe, signed, p12, password_file):
    run(["osslsigncode", "sign", "-pkcs12", p12, "-readpass", password_file, "-h", "sha256",
         "-in", exe, "-out", signed])
