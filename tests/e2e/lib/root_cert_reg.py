#!/usr/bin/env python3
"""Writes a .reg file that adds a certificate (DER file) to the local machine's
trusted roots, as Windows keeps them: a key named by the certificate's SHA-1 under
SystemCertificates\\Root\\Certificates, whose Blob is the serialized certificate
(property 32, the encoded certificate, behind a header of id, 1 and length).

Usage: root_cert_reg.py CERT.der OUT.reg
"""
import hashlib
import struct
import sys

der = open(sys.argv[1], "rb").read()
thumb = hashlib.sha1(der).hexdigest().upper()
blob = struct.pack("<III", 32, 1, len(der)) + der
hexes = ",".join("%02x" % b for b in blob)
with open(sys.argv[2], "w", newline="\r\n") as out:
    out.write("REGEDIT4\n\n")
    out.write("[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\%s]\n" % thumb)
    out.write('"Blob"=hex:%s\n' % hexes)
