#!/usr/bin/env python3
"""Runs vantle-cli's JSON forms over every test image and checks each document against
docs/schema/vantle.schema.json: the images the test image maker writes (well-formed and
malformed), the committed fuzz corpus (hostile inputs) and a file that is no PE image.

usage: check_schema.py VANTLE_CLI MAKE_TEST_IMAGES SCHEMA CORPUS_DIR...
"""

import json
import os
import subprocess
import sys
import tempfile
import threading
from concurrent.futures import ThreadPoolExecutor

import jsonschema

# Every view command with --format json, and the extra arguments it takes.
VIEW_COMMANDS = [
    ["info"], ["dos-header"], ["file-header"], ["optional-header"], ["data-directories"],
    ["debug-directory"], ["sections"], ["imports"], ["imports", "--descriptor", "0", "--first-thunk"],
    ["bound-imports"], ["bound-imports", "--descriptor", "0"], ["exports"], ["delay-imports"],
    ["delay-imports", "--descriptor", "0"], ["relocations"], ["relocations", "--block", "0"], ["tls"],
    ["load-config"], ["mitigations"], ["hashes"], ["rich-header"], ["signature"], ["exceptions"],
    ["exceptions", "--function", "0"], ["clr"], ["resources"], ["version-info"], ["manifest"],
    ["address", "--rva", "1000"],
    ["address", "--va", "0"], ["address", "--raw", "FFFFFFFF"],
]


def strict_loads(text):
    def no_constant(name):
        raise ValueError("not JSON: " + name)
    return json.loads(text, parse_constant=no_constant)


def sign(tmp, image):
    """A copy of `image` signed with a throwaway certificate, so that the signature view has a
    signature to describe (its chain is not trusted)."""
    kit = os.path.join(tmp, "signing")
    os.mkdir(kit)
    key, cert, out = (os.path.join(kit, n) for n in ("key.pem", "cert.pem", "signed"))
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=Vantle schema test",
                    "-days", "2", "-keyout", key, "-out", cert], check=True, capture_output=True)
    subprocess.run(["osslsigncode", "sign", "-certs", cert, "-key", key, "-h", "sha256", "-in", image,
                    "-out", out], check=True, capture_output=True)
    signed = os.path.join(tmp, "signed-" + os.path.basename(image))
    os.rename(out, signed)
    return signed


def main():
    cli, make_images, schema_path, *corpora = sys.argv[1:]
    with open(schema_path, encoding="utf-8") as f:
        validator = jsonschema.Draft7Validator(json.load(f))
    failures = []
    checked = 0
    lock = threading.Lock()
    pool = ThreadPoolExecutor(max_workers=4)

    def check(args, allowed=(0, 1, 2)):
        run = subprocess.run([cli] + args, capture_output=True)
        with lock:
            return check_locked(args, allowed, run)

    def check_later(args, allowed=(0, 1, 2)):
        pool.submit(lambda: check(args, allowed))

    def check_locked(args, allowed, run):
        nonlocal checked
        if run.returncode == 64 and 64 in allowed and not run.stdout:
            return None  # a usage error (no such descriptor row): nothing on stdout
        if run.returncode not in allowed:
            failures.append(f"{args}: exit {run.returncode}: {run.stderr.decode(errors='replace')}")
            return None
        if not run.stdout.endswith(b"\n") or run.stdout.count(b"\n") != 1:
            failures.append(f"{args}: not one document on one line")
            return None
        try:
            document = strict_loads(run.stdout.decode("utf-8"))
        except (UnicodeDecodeError, ValueError) as e:
            failures.append(f"{args}: invalid JSON: {e}")
            return None
        errors = sorted(validator.iter_errors(document), key=lambda e: list(e.path))
        for e in errors[:3]:
            failures.append(f"{args}: {list(e.path)}: {e.message[:300]}")
        checked += 1
        return document

    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([make_images, tmp], check=True)
        sign(tmp, os.path.join(tmp, "pe32-imports"))
        images = sorted(os.path.join(tmp, n) for n in os.listdir(tmp) if not n.startswith("signing"))
        not_pe = os.path.join(tmp, "not-pe.txt")
        with open(not_pe, "w") as f:
            f.write("plain text\n")
        for image in images:
            check_later(["json", image])
            for view in VIEW_COMMANDS:
                check_later(["--format", "json", view[0], image] + view[1:], allowed=(0, 1, 2, 64))
        document = check(["json", not_pe])
        if document is not None and document.get("error", {}).get("kind") != "not_pe":
            failures.append("a text file gives no not_pe error")
        document = check(["json", os.path.join(tmp, "missing")])
        if document is not None and document.get("error", {}).get("kind") != "cannot_open":
            failures.append("a missing file gives no cannot_open error")
        for stamp in ["0", "4F", "7FFFFFFF", "80000000", "FFFFFFFF"]:
            check_later(["--format", "json", "timestamp", stamp])
        check(["--format", "json", "timestamp", "--date", "2012-5-6", "--time", "9:05:07"])
        for corpus in corpora:
            for name in sorted(os.listdir(corpus)):
                path = os.path.join(corpus, name)
                if os.path.isfile(path):
                    check_later(["json", path, "--views", "all"])
        pool.shutdown(wait=True)

    for failure in failures[:40]:
        print(failure)
    print(f"{checked} documents checked, {len(failures)} failures")
    return 1 if failures or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
