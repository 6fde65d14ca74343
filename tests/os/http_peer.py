#!/usr/bin/env python3
"""HTTP test peer: a real HTTP server on 127.0.0.1 with well-behaved and hostile replies, chosen by path.

Usage: http_peer.py DUMP_DIR
Prints the listening port on one line, then serves until its standard input
closes (the test process ended) or a fixed lifetime has passed. Every request
is stored byte for byte, as received, in DUMP_DIR/request-<n>.bin (n counts
from 0) before it is answered.

Paths:
  GET  /data/<n>     n deterministic bytes; a "Range: bytes=a-b" header gives 206
  GET  /private/<n>  as /data/<n>, but only with Basic authorisation alice:open sesame
  GET  /redirect     302 to /data/3
  GET  /raw?<hex>    the given bytes as the whole reply, then close
  GET  /trickle?<hex> as /raw, one byte every 5 ms
  GET  /slow-body    header with Content-Length 3 at once, the body a second later
  GET  /silent       reads the request and never answers
  GET  /huge-header  a header line that never ends
  POST /upload       stores the body with the request (and any bytes sent
                     beyond its Content-Length), answers "ok"
"""

import base64
import http.server
import os
import sys
import threading
import time

LIFETIME_SECONDS = 300
EXPECTED_AUTH = "Basic " + base64.b64encode(b"alice:open sesame").decode("ascii")


def data_bytes(n):
    return bytes((i * 7 + 1) % 256 for i in range(n))


class TeeReader:
    """Passes reads through and keeps a copy of every byte read."""

    def __init__(self, inner, sink):
        self.inner = inner
        self.sink = sink

    def readline(self, size=-1):
        line = self.inner.readline(size)
        self.sink.extend(line)
        return line

    def read(self, size=-1):
        data = self.inner.read(size)
        self.sink.extend(data)
        return data

    def read1(self, size=-1):
        data = self.inner.read1(size)
        self.sink.extend(data)
        return data

    def close(self):
        self.inner.close()


class Peer(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, dump_dir):
        super().__init__(("127.0.0.1", 0), Handler)
        self.dump_dir = dump_dir
        self.count = 0
        self.lock = threading.Lock()

    def store(self, raw):
        with self.lock:
            n = self.count
            self.count += 1
        path = os.path.join(self.dump_dir, "request-%d.bin" % n)
        with open(path + ".tmp", "wb") as f:
            f.write(raw)
        os.rename(path + ".tmp", path)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"  # every reply ends with the connection

    def setup(self):
        super().setup()
        self.connection.settimeout(10)
        self.raw = bytearray()
        self.rfile = TeeReader(self.rfile, self.raw)

    def log_message(self, *args):
        pass

    def send_raw(self, data):
        try:
            self.wfile.write(data)
        except OSError:
            pass

    def reply(self, code, body, headers=()):
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.send_raw(body)

    def serve_data(self, n):
        body = data_bytes(n)
        wanted = self.headers.get("Range")
        if wanted and wanted.startswith("bytes="):
            first, last = (int(v) for v in wanted[len("bytes="):].split("-"))
            part = body[first:last + 1]
            self.reply(206, part, [("Content-Range", "bytes %d-%d/%d" % (first, last, n))])
        else:
            self.reply(200, body)

    def do_GET(self):
        self.server.store(bytes(self.raw))
        path = self.path
        if path.startswith("/data/"):
            self.serve_data(int(path[len("/data/"):]))
        elif path.startswith("/private/"):
            if self.headers.get("Authorization") != EXPECTED_AUTH:
                self.reply(401, b"unauthorised", [("WWW-Authenticate", 'Basic realm="maps"')])
            else:
                self.serve_data(int(path[len("/private/"):]))
        elif path == "/redirect":
            self.reply(302, b"", [("Location", "/data/3")])
        elif path.startswith("/raw?"):
            self.send_raw(bytes.fromhex(path[len("/raw?"):]))
        elif path.startswith("/trickle?"):
            for b in bytes.fromhex(path[len("/trickle?"):]):
                self.send_raw(bytes([b]))
                time.sleep(0.005)
        elif path == "/slow-body":
            self.send_raw(b"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n")
            time.sleep(1.0)
            self.send_raw(b"xyz")
        elif path == "/silent":
            time.sleep(LIFETIME_SECONDS)
        elif path == "/huge-header":
            self.send_raw(b"HTTP/1.1 200 OK\r\nX-Filler: ")
            chunk = b"a" * 65536
            try:
                for _ in range(64):
                    self.wfile.write(chunk)
            except OSError:
                pass
        else:
            self.reply(404, b"not found")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        try:
            self.rfile.read(length)
            # Keep whatever the client sends beyond the announced length as well.
            self.connection.settimeout(0.3)
            while self.rfile.read1(65536):
                pass
        except OSError:
            pass
        self.server.store(bytes(self.raw))
        if self.path == "/upload":
            self.reply(200, b"ok")
        else:
            self.reply(404, b"not found")


def end_with_parent():
    # The test holds our standard input open for as long as it lives.
    sys.stdin.buffer.read()
    os._exit(0)


def main(peer_class=Peer):
    peer = peer_class(sys.argv[1])
    threading.Thread(target=end_with_parent, daemon=True).start()
    lifetime = threading.Timer(LIFETIME_SECONDS, lambda: os._exit(0))
    lifetime.daemon = True
    lifetime.start()
    print(peer.server_address[1], flush=True)
    peer.serve_forever()


if __name__ == "__main__":
    main()
