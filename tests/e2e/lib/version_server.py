#!/usr/bin/env python3
"""A version file served over HTTPS on 127.0.0.1 for the update check's end-to-end test.

Usage: version_server.py CERT KEY MODE_FILE REQUEST_LOG PORT_FILE
Each request reads MODE_FILE to choose its answer, appends its path to REQUEST_LOG,
and the port chosen is written to PORT_FILE. Modes: "body:TEXT" (200 with TEXT),
"status:N" (N with a short body), "silent" (never answers), "huge" (10 MB body),
"redirect-http" (302 to a plain http address), "trickle" (a 200-byte answer sent one
byte every 3 seconds).
"""
import http.server
import socketserver
import ssl
import sys
import time

cert, key, mode_file, request_log, port_file = sys.argv[1:6]


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        with open(request_log, "a") as log:
            log.write(self.path + "\n")
        with open(mode_file) as f:
            mode = f.read().strip("\n")
        if mode == "silent":
            time.sleep(30)
            return
        if mode == "trickle":
            self.send_response(200)
            self.send_header("Content-Length", "200")
            self.end_headers()
            try:
                for byte in b"9.9\n" + b"x" * 196:
                    time.sleep(3)
                    self.wfile.write(bytes([byte]))
                    self.wfile.flush()
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                pass
            return
        if mode == "redirect-http":
            self.send_response(302)
            self.send_header("Location", "http://127.0.0.1:9/latest.txt")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if mode == "huge":
            size = 10 * 1024 * 1024
            self.send_response(200)
            self.send_header("Content-Length", str(size))
            self.end_headers()
            chunk = (b"9.9\n" + b"x" * 1020) * 64
            try:
                sent = 0
                while sent < size:
                    self.wfile.write(chunk)
                    sent += len(chunk)
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                pass
            return
        status, body = 200, b""
        if mode.startswith("status:"):
            status, body = int(mode[7:]), b"no version here\n"
        elif mode.startswith("body:"):
            body = mode[5:].encode()
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


server = Server(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
with open(port_file, "w") as f:
    f.write(str(server.server_address[1]))
server.serve_forever()
