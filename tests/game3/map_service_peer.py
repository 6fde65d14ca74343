#!/usr/bin/env python3
"""A small map-sharing service for the map client's tests, on 127.0.0.1, plus hostile variants chosen by the first path segment.

Usage: map_service_peer.py DUMP_DIR
Prints the listening port on one line, then serves until its standard input
closes (the test process ended) or a fixed lifetime has passed. Every request
is stored byte for byte, as received, in DUMP_DIR/request-<n>.bin (n counts
from 0) before it is answered.

Under /maps the service proper, with the account alice / "open sesame":
  GET  /maps/create_user.php?user=&pass=&email=&avatar=   (no Authorization)
       "OK" and the account is made, "EXISTS" when the name is taken
  GET  /maps/get_map_listing.php?sort=&filter_col=&filter=&desc=&page_size=&page=&playlist=
       one line "<key>=<decoded value>;..." of the query, then "<id>\t<name>" per
       map (names holding the filter when filter_col is 1), by id, descending when desc=1
  GET  /maps/get_map.php?mid=<id>    the stored bytes of the map, 404 when absent
  GET  /maps/<page>?ver=<v>          "WELCOME <user> <v>"
  POST /maps/upload_map.php          multipart form: the file part "data" is
       stored under a new id; the reply is "OK <id>\r\n"
Every request but create_user needs Basic authorisation of a known account
(else 401). A query whose keys are not exactly the expected ones in order,
or an Authorization sent with create_user, gets 400.

Hostile first segments (any rest of the path):
  /stall      header announcing 10 bytes, then nothing
  /silent     reads the request and never answers
  /early      announces 100 bytes, sends 10 and closes
  /garbage    bytes that are no HTTP reply, then closes
  /negative   Content-Length: -5
  /huge       Content-Length: 2000000000, then nothing
  /largest    Content-Length: 2147483647, then nothing
  /more       announces 5 bytes and sends 20
  /empty      200 with an empty body
  /reply?<hex> a 200 reply whose body is the given bytes
  /raw?<hex>  the given bytes as the whole reply, then closes
  /missing    404
"""

import base64
import os
import sys
import time
import urllib.parse

# The network tests' peer: its request store, reply helpers and lifetime
# (imported without leaving compiled files in the source tree).
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "os"))
import http_peer  # noqa: E402

LIFETIME_SECONDS = http_peer.LIFETIME_SECONDS


def decode(value):
    """A query value as the service reads it: percent-decoded bytes taken as
    Latin-1, then a backslash in front of a character dropped."""
    text = urllib.parse.unquote_to_bytes(value).decode("latin-1")
    out = []
    i = 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            i += 1
        out.append(text[i])
        i += 1
    return "".join(out)


def split_query(query):
    pairs = []
    for item in query.split("&") if query else []:
        key, _, value = item.partition("=")
        pairs.append((key, value))
    return pairs


def parse_multipart(content_type, body):
    """name -> (filename or None, bytes) of a multipart/form-data body."""
    marker = "boundary="
    at = content_type.find(marker)
    if at == -1:
        return None
    boundary = content_type[at + len(marker):].strip().strip('"').encode("latin-1")
    parts = {}
    for chunk in body.split(b"--" + boundary):
        if chunk.startswith(b"--") or not chunk.strip():
            continue
        if chunk.startswith(b"\r\n"):
            chunk = chunk[2:]
        head, sep, content = chunk.partition(b"\r\n\r\n")
        if not sep:
            return None
        if content.endswith(b"\r\n"):
            content = content[:-2]
        name = None
        filename = None
        for line in head.decode("latin-1").split("\r\n"):
            if line.lower().startswith("content-disposition:"):
                for field in line.split(";")[1:]:
                    key, _, value = field.strip().partition("=")
                    if key == "name":
                        name = value.strip('"')
                    elif key == "filename":
                        filename = value.strip('"')
        if name is None:
            return None
        parts[name] = (filename, content)
    return parts


class Peer(http_peer.Peer):
    def __init__(self, dump_dir):
        super().__init__(dump_dir)
        self.RequestHandlerClass = Handler
        self.users = {"alice": "open sesame"}
        self.maps = {}  # id -> (bytes, name)
        self.next_id = 100


class Handler(http_peer.Handler):
    def account(self):
        """The user name of a valid Basic authorisation, else None."""
        header = self.headers.get("Authorization")
        if not header or not header.startswith("Basic "):
            return None
        try:
            user, _, password = base64.b64decode(header[6:]).decode("latin-1").partition(":")
        except ValueError:
            return None
        return user if self.server.users.get(user) == password else None

    def hostile(self, segment, rest):
        if segment == "stall":
            self.send_raw(b"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n")
            time.sleep(LIFETIME_SECONDS)
        elif segment == "silent":
            time.sleep(LIFETIME_SECONDS)
        elif segment == "early":
            self.send_raw(b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789")
        elif segment == "garbage":
            self.send_raw(bytes(range(256)) * 4)
        elif segment == "negative":
            self.send_raw(b"HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nabcde")
        elif segment == "huge":
            self.send_raw(b"HTTP/1.1 200 OK\r\nContent-Length: 2000000000\r\n\r\n")
            time.sleep(2)
        elif segment == "largest":
            self.send_raw(b"HTTP/1.1 200 OK\r\nContent-Length: 2147483647\r\n\r\n")
            time.sleep(2)
        elif segment == "more":
            self.send_raw(b"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n" + b"abcdefghijklmnopqrst")
            time.sleep(1)
        elif segment == "empty":
            self.reply(200, b"")
        elif segment == "reply":
            self.reply(200, bytes.fromhex(rest.partition("?")[2]))
        elif segment == "raw":
            self.send_raw(bytes.fromhex(rest.partition("?")[2]))
        else:
            self.reply(404, b"not found")

    def query_of(self, query, keys):
        pairs = split_query(query)
        if [k for k, _ in pairs] != keys:
            return None
        return {k: decode(v) for k, v in pairs}

    def service_get(self, page, query):
        if page == "create_user.php":
            q = self.query_of(query, ["user", "pass", "email", "avatar"])
            if q is None or self.headers.get("Authorization") is not None:
                self.reply(400, b"bad request")
            elif q["user"] in self.server.users:
                self.reply(200, b"EXISTS")
            else:
                self.server.users[q["user"]] = q["pass"]
                self.reply(200, b"OK")
            return
        user = self.account()
        if user is None:
            self.reply(401, b"unauthorised", [("WWW-Authenticate", 'Basic realm="maps"')])
            return
        if page == "get_map_listing.php":
            keys = ["sort", "filter_col", "filter", "desc", "page_size", "page", "playlist"]
            q = self.query_of(query, keys)
            if q is None:
                self.reply(400, b"bad query")
                return
            lines = [";".join("%s=%s" % (k, q[k]) for k in keys)]
            ids = sorted(self.server.maps, reverse=q["desc"] == "1")
            for mid in ids:
                name = self.server.maps[mid][1]
                if q["filter_col"] != "1" or q["filter"] in name:
                    lines.append("%d\t%s" % (mid, name))
            self.reply(200, ("\n".join(lines) + "\n").encode("latin-1"))
        elif page == "get_map.php":
            q = self.query_of(query, ["mid"])
            if q is None:
                self.reply(400, b"bad query")
                return
            entry = self.server.maps.get(int(q["mid"])) if q["mid"].isdigit() else None
            if entry is None:
                self.reply(404, b"no such map")
            else:
                self.reply(200, entry[0])
        else:
            q = self.query_of(query, ["ver"])
            if q is None:
                self.reply(404, b"not found")
            else:
                self.reply(200, ("WELCOME %s %s" % (user, q["ver"])).encode("latin-1"))

    def do_GET(self):
        self.server.store(bytes(self.raw))
        path, _, query = self.path.partition("?")
        segment, _, page = path.lstrip("/").partition("/")
        if segment == "maps":
            self.service_get(page, query)
        else:
            self.hostile(segment, self.path)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = b""
        try:
            body = self.rfile.read(length)
        except OSError:
            pass
        self.server.store(bytes(self.raw))
        if self.path != "/maps/upload_map.php":
            self.reply(404, b"not found")
            return
        if self.account() is None:
            self.reply(401, b"unauthorised")
            return
        parts = parse_multipart(self.headers.get("Content-Type", ""), body)
        if parts is None or "data" not in parts or parts["data"][0] != "data":
            self.reply(400, b"ERROR no map")
            return
        name = parts.get("name", (None, b""))[1].decode("latin-1")
        with self.server.lock:
            mid = self.server.next_id
            self.server.next_id += 1
            self.server.maps[mid] = (parts["data"][1], name)
        self.reply(200, ("OK %d\r\n" % mid).encode("ascii"))


if __name__ == "__main__":
    http_peer.main(Peer)
