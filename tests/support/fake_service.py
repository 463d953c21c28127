#!/usr/bin/env python3
"""A local stand-in for the video service, over real TLS, for the tests.

usage: fake_service.py --certs DIR --routes FILE [--log FILE] [--self-signed]

Makes (once) a certificate authority and a server certificate in DIR with openssl, listens on
127.0.0.1 at a free port and prints "port N" when ready. FILE is JSON that maps a request target
(path and query, exactly as requested) to an answer:
  {"status": 200, "file": "path", "type": "video/mp4"}   body from a file, with Range support
  {"status": 200, "text": "..."}                          body from a text, sent as UTF-8, in
                                                          which {port} stands for the port
  {"status": 302, "location": "file:///etc/passwd"}       a redirect
  {"hang": true}                                          accepts and never answers
  {"cut": true}                                           announces a body and closes halfway
  {"huge": 209715200}                                     that many bytes of zeros
  {"text": "...", "drop-next": true}                      answers, then reads the next request
                                                          on the same connection and closes it
                                                          without an answer (a connection that
                                                          died while idle)
  {"text": "...", "delay": 0.5}                           answers after that many seconds
  {"file": "...", "referer": "https://www.bilibili.com/"} answers 403 unless the request has a
                                                          Referer that starts so and a User-Agent
  {"file": "...", "cut-after": 1000}                      announces the whole answer, sends that
                                                          many bytes of its body and closes
  {"file": "...", "ignore-range": true}                   answers 200 with the whole body to a
                                                          Range request
  {"file": "...", "rate": 100000}                         sends the body at that many bytes a
                                                          second, a tenth of it at a time
  {"text": "...", "headers": {"Retry-After": "45"}}       sends those header fields too
  {"file": "...", "etag": "\"v1\""}                      sends that ETag
  {"text": "...", "set-cookies": ["a=1; Path=/"]}         sends a Set-Cookie field for each
  {"sequence": [answer, answer, ...]}                     each request takes the next answer,
                                                          the last one every request after it
  {"cookie": "SESSDATA=s1", "otherwise": answer, ...}     answers so only to a request whose
                                                          Cookie holds that pair, else otherwise
  {"form": {"biliCSRF": "j1"}, "otherwise": answer, ...}  answers so only to a POST whose form
                                                          holds those fields, else otherwise
POSTs are answered from the same routes as GETs, their form logged as "form". A target that ends in "*" stands for every target that starts with what precedes it (a signed
query holds the time). Unknown targets get 404. FILE is read again whenever it changes. Every request is appended to the log as a JSON line with its target,
headers and the client's port (which tells connections apart). With --self-signed the server shows a certificate that no test trusts.
"""
import argparse
import http.server
import json
import os
import socketserver
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

HOSTS = ["localhost", "api.vc.bilibili.com", "api.bilibili.com", "passport.bilibili.com", "www.bilibili.com",
         "media.example", "b23.tv", "i1.hdslb.com", "127.0.0.1"]


def openssl(*arguments):
    subprocess.run(["openssl", *arguments], check=True, capture_output=True)


def make_certificates(folder):
    ca, ca_key = os.path.join(folder, "ca.pem"), os.path.join(folder, "ca.key")
    server, server_key = os.path.join(folder, "server.pem"), os.path.join(folder, "server.key")
    alone, alone_key = os.path.join(folder, "self.pem"), os.path.join(folder, "self.key")
    names = ",".join(("IP:" if h[0].isdigit() else "DNS:") + h for h in HOSTS)
    named = os.path.join(folder, "names.txt")
    if os.path.exists(server) and os.path.exists(alone) and os.path.exists(named):
        with open(named) as f:
            if f.read() == names:
                return
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Test CA",
            "-keyout", ca_key, "-out", ca)
    request = os.path.join(folder, "server.csr")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-keyout", server_key,
            "-out", request)
    extensions = os.path.join(folder, "server.ext")
    with open(extensions, "w") as f:
        f.write("subjectAltName=" + names + "\n")
    openssl("x509", "-req", "-in", request, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial",
            "-days", "2", "-out", server, "-extfile", extensions)
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=localhost",
            "-addext", "subjectAltName=" + names, "-keyout", alone_key, "-out", alone)
    with open(named, "w") as f:
        f.write(names)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    routes = {}
    log_path = None
    log_lock = threading.Lock()

    def log_message(self, *arguments):
        pass

    def handle(self):
        # Clients that give up (the point of several tests) are not the service's errors.
        try:
            super().handle()
        except (ConnectionError, ssl.SSLError, TimeoutError):
            pass

    def record(self, form=None):
        if not self.log_path:
            return
        entry = {"target": self.path, "headers": {k.lower(): v for k, v in self.headers.items()},
                 "port": self.client_address[1]}
        if form is not None:
            entry["form"] = form
        with self.log_lock, open(self.log_path, "a") as log:
            log.write(json.dumps(entry) + "\n")

    routes_path = None
    routes_version = None

    @classmethod
    def reload_routes(cls):
        with cls.log_lock:
            status = os.stat(cls.routes_path)
            version = (status.st_ino, status.st_mtime_ns)
            if version != cls.routes_version:
                with open(cls.routes_path) as f:
                    cls.routes = json.load(f)
                cls.routes_version = version

    turns = {}

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode("utf-8", "replace")
        form = {k: v[-1] for k, v in urllib.parse.parse_qs(body, keep_blank_values=True).items()}
        self.record(form)
        self.serve(form)

    def do_GET(self):
        self.record()
        self.serve(None)

    def chosen(self, target, route, form):
        while route is not None:
            if "sequence" in route:
                with self.log_lock:
                    turn = self.turns.get(target, 0)
                    self.turns[target] = turn + 1
                route = route["sequence"][min(turn, len(route["sequence"]) - 1)]
                continue
            cookies = [c.strip() for c in self.headers.get("Cookie", "").split(";")]
            if "cookie" in route and route["cookie"] not in cookies:
                route = route.get("otherwise")
                continue
            if "form" in route and (form is None or any(form.get(k) != v for k, v in route["form"].items())):
                route = route.get("otherwise")
                continue
            return route
        return None

    def serve(self, form):
        if getattr(self, "drop_next", False):
            self.close_connection = True
            return
        self.reload_routes()
        target = self.path
        route = self.routes.get(self.path)
        if route is None:
            target, route = next(((t, r) for t, r in self.routes.items()
                                  if t.endswith("*") and self.path.startswith(t[:-1])), (None, None))
        route = self.chosen(target, route, form)
        if route is None:
            return self.answer(404, b"not found", "text/plain")
        if "referer" in route and (not self.headers.get("Referer", "").startswith(route["referer"])
                                   or not self.headers.get("User-Agent")):
            return self.answer(403, b"<html>403 Forbidden</html>", "text/html")
        if route.get("hang"):
            time.sleep(3600)
            return
        if route.get("cut"):
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"x" * 500)
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(2)
            return
        if "huge" in route:
            return self.answer_huge(route["huge"])
        if "delay" in route:
            time.sleep(route["delay"])
        self.drop_next = route.get("drop-next", False)
        if "location" in route:
            self.send_response(route.get("status", 302))
            self.send_header("Location", route["location"])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if "file" in route:
            with open(route["file"], "rb") as f:
                body = f.read()
        else:
            port = str(self.server.server_address[1])
            body = route.get("text", "").replace("{port}", port).encode("utf-8")
        self.answer(route.get("status", 200), body, route.get("type", "application/json"), route)

    def answer(self, status, body, content_type, route=None):
        route = route or {}
        first, last = 0, len(body) - 1
        wanted = "" if route.get("ignore-range") else self.headers.get("Range", "")
        if status == 200 and wanted.startswith("bytes=") and body:
            start, _, end = wanted[len("bytes="):].partition("-")
            first = int(start) if start else 0
            if first >= len(body):
                self.send_response(416)
                self.send_header("Content-Range", "bytes */%d" % len(body))
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            last = min(int(end), len(body) - 1) if end else len(body) - 1
            status = 206
        part = body[first:last + 1]
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Accept-Ranges", "bytes")
        if "etag" in route:
            self.send_header("ETag", route["etag"])
        for name, value in route.get("headers", {}).items():
            self.send_header(name, value)
        for cookie in route.get("set-cookies", []):
            self.send_header("Set-Cookie", cookie)
        if status == 206:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (first, last, len(body)))
        self.send_header("Content-Length", str(len(part)))
        self.end_headers()
        try:
            if "cut-after" in route:
                self.wfile.write(part[:route["cut-after"]])
                self.wfile.flush()
                self.close_connection = True
                self.connection.shutdown(2)
                return
            if "rate" in route:
                return self.send_slowly(part, route["rate"])
            self.wfile.write(part)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            pass

    def send_slowly(self, body, rate):
        step = max(1, rate // 10)
        for start in range(0, len(body), step):
            self.wfile.write(body[start:start + step])
            self.wfile.flush()
            time.sleep(0.1)

    def answer_huge(self, size):
        self.send_response(200)
        self.send_header("Content-Length", str(size))
        self.end_headers()
        chunk = b"\0" * (1 << 20)
        try:
            for _ in range(size // len(chunk)):
                self.wfile.write(chunk)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--certs", required=True)
    parser.add_argument("--routes", required=True)
    parser.add_argument("--log")
    parser.add_argument("--self-signed", action="store_true")
    options = parser.parse_args()

    make_certificates(options.certs)
    Handler.routes_path = options.routes
    Handler.reload_routes()
    Handler.log_path = options.log

    name = "self" if options.self_signed else "server"
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(options.certs, name + ".pem"),
                            os.path.join(options.certs, name + ".key"))
    server = Server(("127.0.0.1", 0), Handler)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print("port", server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
