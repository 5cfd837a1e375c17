#!/usr/bin/env python3
"""Loopback HTTP and HTTPS peer for the HTTP client's tests and benchmarks.

  http_peer.py certs DIR [--rsa]
      Makes a test CA (ca.pem), a second CA that nobody trusts, and server
      certificates good/wrongname/untrusted/expired (NAME.pem, NAME.key).
  http_peer.py serve --dir DIR [--tls NAME=CERT,KEY]... [--files DIR]
      Listens on 127.0.0.1 (port 0 each) and prints one JSON line with the
      ports: {"http": P, "tls": {"NAME": P, ...}}. Every accepted connection
      appends "accept NAME" to DIR/events; every request's raw bytes go to
      DIR/request-N.bin. Ends when standard input closes, or after 600 s.

Replies are chosen by the request path; see SCENARIOS below.
"""
import json
import os
import socket
import socketserver
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

LOCK = threading.Lock()
STATE = {"requests": 0, "dir": ".", "files": None, "ports": {}}


def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def make_certs(folder, rsa):
    os.makedirs(folder, exist_ok=True)
    key = ["-newkey", "rsa:2048"] if rsa else ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256"]
    for ca in ("ca", "otherca"):
        openssl("req", "-x509", *key, "-nodes", "-keyout", ca + ".key", "-out", ca + ".pem",
                "-days", "3650", "-subj", "/CN=tstd test " + ca, "-sha256",
                "-addext", "basicConstraints=critical,CA:TRUE",
                "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=folder)
    with open(os.path.join(folder, "ca.cnf"), "w") as f:
        f.write("[ca]\ndefault_ca = test\n[test]\ndir = .\ndatabase = index.txt\n"
                "new_certs_dir = .\nserial = serial\ncertificate = ca.pem\nprivate_key = ca.key\n"
                "default_md = sha256\npolicy = anything\ncopy_extensions = none\n"
                "unique_subject = no\n[anything]\ncommonName = supplied\n")
    open(os.path.join(folder, "index.txt"), "w").close()
    with open(os.path.join(folder, "serial"), "w") as f:
        f.write("1000\n")
    leaves = {"good": ("localhost", "ca"), "wrongname": ("other.invalid", "ca"),
              "untrusted": ("localhost", "otherca"), "expired": ("localhost", "ca")}
    for name, (host, ca) in leaves.items():
        with open(os.path.join(folder, name + ".ext"), "w") as f:
            f.write("subjectAltName = DNS:%s\nbasicConstraints = CA:FALSE\n"
                    "keyUsage = critical,digitalSignature,keyEncipherment\n"
                    "extendedKeyUsage = serverAuth\n" % host)
        openssl("req", "-new", *key, "-nodes", "-keyout", name + ".key", "-out", name + ".csr",
                "-subj", "/CN=" + host, cwd=folder)
        if name == "expired":
            # Signed by the trusted CA, valid for one day long ago.
            openssl("ca", "-batch", "-config", "ca.cnf", "-in", name + ".csr", "-out", name + ".pem",
                    "-startdate", "20200101000000Z", "-enddate", "20200102000000Z",
                    "-extfile", name + ".ext", "-notext", cwd=folder)
        else:
            openssl("x509", "-req", "-in", name + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key",
                    "-CAcreateserial", "-out", name + ".pem", "-days", "30", "-sha256",
                    "-extfile", name + ".ext", cwd=folder)


def pattern(n):
    """n deterministic bytes: i mod 251."""
    block = bytes(i % 251 for i in range(251))
    return (block * (n // 251 + 1))[:n]


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        part = conn.recv(65536)
        if not part:
            return data, None
        data += part
        if len(data) > 4 << 20:
            return data, None
    head, _, body = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip() or b"0")
    while len(body) < length:
        part = conn.recv(min(1 << 20, length - len(body)))
        if not part:
            break
        body += part
    raw = head + b"\r\n\r\n" + body
    target = head.split(b"\r\n", 1)[0].split(b" ")
    return raw, target[1].decode("latin-1") if len(target) > 1 else ""


def record(raw):
    with LOCK:
        STATE["requests"] += 1
        n = STATE["requests"]
    with open(os.path.join(STATE["dir"], "request-%d.bin" % n), "wb") as f:
        f.write(raw)


def event(text):
    with LOCK:
        with open(os.path.join(STATE["dir"], "events"), "a") as f:
            f.write(text + "\n")


def reply(conn, status, body=b"", headers=()):
    head = "HTTP/1.1 %d Test\r\n" % status
    for h in headers:
        head += h + "\r\n"
    conn.sendall(head.encode("latin-1") + b"\r\n" + body)


def chunked(parts, trailer=b""):
    out = b""
    for p in parts:
        out += b"%x\r\n" % len(p) + p + b"\r\n"
    return out + b"0\r\n" + trailer + b"\r\n"


def serve_request(conn, path, listener):
    url = urllib.parse.urlsplit(path)
    query = dict(urllib.parse.parse_qsl(url.query))
    parts = url.path.strip("/").split("/")
    # "/sub/..." serves what "/..." does, so relative redirects have a folder.
    if parts[0] == "sub":
        parts = parts[1:] or [""]
    kind = parts[0]
    arg = parts[1] if len(parts) > 1 else ""
    if kind == "len":
        n = int(arg)
        reply(conn, 200, pattern(n), ["Content-Length: %d" % n])
    elif kind == "lower":
        n = int(arg)
        reply(conn, 200, pattern(n), ["content-length: %d" % n])
    elif kind == "close":
        reply(conn, 200, pattern(int(arg)))
    elif kind == "chunked":
        if arg == "ext":
            conn.sendall(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, CHUNKED\r\n\r\n"
                         b"5;name=value\r\nhello\r\n0\r\n\r\n")
        elif arg == "trailer":
            reply(conn, 200, chunked([b"abc", b"defgh"], b"X-Check: 1\r\nX-More: 2\r\n"),
                  ["Transfer-Encoding: chunked"])
        elif arg == "big":
            n = int(parts[2])
            data = pattern(n)
            pieces = [data[i:i + 1000] for i in range(0, n, 1000)]
            reply(conn, 200, chunked(pieces), ["Transfer-Encoding: chunked"])
        elif arg == "overflow":
            reply(conn, 200, b"8000000000000000\r\nxx", ["Transfer-Encoding: chunked"])
        elif arg == "cut":
            reply(conn, 200, b"a\r\n01234", ["Transfer-Encoding: chunked"])
        elif arg == "nolf":
            reply(conn, 200, b"5\r\nhelloXXXXXXXXXXXX", ["Transfer-Encoding: chunked"])
    elif kind == "status":
        reply(conn, int(arg), b"", ["Content-Length: 0"])
    elif kind == "http10":
        conn.sendall(b"HTTP/1.0 200\r\nContent-Length: 2\r\n\r\nok")
    elif kind == "chain":
        n = int(arg)
        if n > 0:
            reply(conn, 302, b"", ["Location: /chain/%d" % (n - 1), "Content-Length: 0"])
        else:
            reply(conn, 200, b"done", ["Content-Length: 4"])
    elif kind == "to":
        loc = query.get("loc", "")
        loc = loc.replace("{http}", str(STATE["ports"].get("http", 0)))
        for name, port in STATE["ports"].get("tls", {}).items():
            loc = loc.replace("{%s}" % name, str(port))
        reply(conn, int(query.get("code", "302")), b"", ["Location: " + loc, "Content-Length: 0"])
    elif kind == "nolocation":
        reply(conn, 302, b"", ["Content-Length: 0"])
    elif kind == "short":
        n = int(arg)
        reply(conn, 200, pattern(n)[:n // 2], ["Content-Length: %d" % n])
    elif kind == "stall":
        conn.settimeout(float(query.get("s", "30")))
        try:
            conn.recv(1)
        except OSError:
            pass
    elif kind == "slowbody":
        reply(conn, 200, b"12345", ["Content-Length: 10"])
        time.sleep(int(arg) / 1000.0)
        conn.sendall(b"67890")
    elif kind == "drip":
        n, ms = int(arg), int(parts[2])
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % n)
        for i in range(n):
            time.sleep(ms / 1000.0)
            conn.sendall(b"x")
    elif kind == "silent":
        pass
    elif kind == "bighead":
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 3\r\nX-Filler: " + b"f" * 70000)
    elif kind == "upload":
        reply(conn, int(query.get("status", "200")), b"", ["Content-Length: 0"])
    elif kind == "file":
        name = os.path.join(STATE["files"], os.path.basename(url.path))
        size = os.path.getsize(name)
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % size)
        with open(name, "rb") as f:
            if isinstance(conn, ssl.SSLSocket):
                while True:
                    block = f.read(1 << 20)
                    if not block:
                        break
                    conn.sendall(block)
            else:
                conn.sendfile(f)
    elif kind == "db":
        serve_graph_db(conn, parts[1:], query)
    elif kind == "tlsend":
        conn.sendall(b"HTTP/1.1 200 OK\r\n\r\nend of stream")
        if arg == "notify":
            conn.settimeout(10)
            try:
                conn.unwrap()
            except OSError:
                pass
    else:
        reply(conn, 404, b"", ["Content-Length: 0"])


def serve_graph_db(conn, parts, query):
    """The graph database under /db: graph/<map>.graph, upload, collect?have=.

    Files come from the --files folder: graph files by name, "upload-status"
    (the POST's status, default 200) and "collect-reply" (the collect body;
    404 without it). A few map names stand for broken replies."""
    files = STATE["files"] or "."
    what = parts[0] if parts else ""
    if what == "graph" and len(parts) == 2:
        name = urllib.parse.unquote(parts[1])
        if name == "htmlpage.graph":
            body = b"<html><body>Not here</body></html>"
            reply(conn, 200, body, ["Content-Type: text/html", "Content-Length: %d" % len(body)])
        elif name == "cutshort.graph":
            reply(conn, 200, pattern(100), ["Content-Length: 5000"])
        elif name == "toolarge.graph":
            n = 3 << 20
            reply(conn, 200, pattern(n), ["Content-Length: %d" % n])
        elif name == "moved.graph":
            reply(conn, 302, b"", ["Location: /db/graph/target.graph", "Content-Length: 0"])
        else:
            path = os.path.join(files, os.path.basename(name))
            if os.path.basename(name) != name or not os.path.isfile(path):
                reply(conn, 404, b"", ["Content-Length: 0"])
                return
            with open(path, "rb") as f:
                body = f.read()
            reply(conn, 200, body, ["Content-Length: %d" % len(body)])
    elif what == "upload":
        status = 200
        try:
            with open(os.path.join(files, "upload-status")) as f:
                status = int(f.read().strip() or "200")
        except OSError:
            pass
        reply(conn, status, b"", ["Content-Length: 0"])
    elif what == "collect":
        try:
            with open(os.path.join(files, "collect-reply"), "rb") as f:
                body = f.read()
        except OSError:
            reply(conn, 404, b"", ["Content-Length: 0"])
            return
        reply(conn, 200, body, ["Content-Length: %d" % len(body)])
    else:
        reply(conn, 404, b"", ["Content-Length: 0"])


def handler_for(listener, context):
    class Handler(socketserver.BaseRequestHandler):
        def handle(self):
            event("accept " + listener)
            conn = self.request
            conn.settimeout(30)
            if context is not None:
                try:
                    conn = context.wrap_socket(conn, server_side=True)
                except (ssl.SSLError, OSError) as e:
                    event("handshake-failed %s %s" % (listener, type(e).__name__))
                    return
            try:
                raw, path = read_request(conn)
                if path is None:
                    return
                record(raw)
                serve_request(conn, path, listener)
            except (OSError, ValueError):
                pass
            finally:
                try:
                    conn.close()
                except OSError:
                    pass
    return Handler


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64


def serve(args):
    STATE["dir"] = args["dir"]
    STATE["files"] = args.get("files")
    servers = {}
    servers["http"] = Server(("127.0.0.1", 0), handler_for("http", None))
    tls_ports = {}
    for spec in args["tls"]:
        name, _, files = spec.partition("=")
        cert, _, key = files.partition(",")
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        servers[name] = Server(("127.0.0.1", 0), handler_for(name, context))
        tls_ports[name] = servers[name].server_address[1]
    STATE["ports"] = {"http": servers["http"].server_address[1], "tls": tls_ports}
    for s in servers.values():
        threading.Thread(target=s.serve_forever, daemon=True).start()
    print(json.dumps(STATE["ports"]), flush=True)
    # Ends with the test that started it, and never outlives a lost one long.
    watcher = threading.Thread(target=lambda: sys.stdin.read(), daemon=True)
    watcher.start()
    watcher.join(600)
    os._exit(0)


def main(argv):
    if len(argv) >= 2 and argv[0] == "certs":
        make_certs(argv[1], "--rsa" in argv[2:])
        return 0
    if argv and argv[0] == "serve":
        args = {"tls": []}
        i = 1
        while i < len(argv):
            if argv[i] == "--tls":
                args["tls"].append(argv[i + 1])
            elif argv[i] == "--dir":
                args["dir"] = argv[i + 1]
            elif argv[i] == "--files":
                args["files"] = argv[i + 1]
            i += 2
        serve(args)
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
