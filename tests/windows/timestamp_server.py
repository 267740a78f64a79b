# SPDX-License-Identifier: MIT
"""An RFC 3161 timestamp authority on loopback, for the signing test: each request that
osslsigncode posts is answered by `openssl ts -reply` with the test's own TSA certificate.

    timestamp_server.py PORT_FILE CONFIG
      writes the port it listens on to PORT_FILE, then serves until it is killed; CONFIG is the
      openssl configuration whose [tsa] section names the TSA's certificate and key
"""
import http.server
import subprocess
import sys
import tempfile
from pathlib import Path


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        query = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        with tempfile.TemporaryDirectory() as folder:
            request, reply = Path(folder, "request.tsq"), Path(folder, "reply.tsr")
            request.write_bytes(query)
            answered = subprocess.run(
                ["openssl", "ts", "-reply", "-config", sys.argv[2], "-queryfile", str(request),
                 "-out", str(reply)], capture_output=True)
            if answered.returncode != 0:
                sys.stderr.write(answered.stderr.decode(errors="replace"))
                self.send_error(500)
                return
            body = reply.read_bytes()
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *_):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
port_file = Path(sys.argv[1])
port_file.with_suffix(".part").write_text(str(server.server_address[1]))
port_file.with_suffix(".part").rename(port_file)
server.serve_forever()
