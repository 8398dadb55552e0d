#!/usr/bin/env python3
"""A local HTTP server for the tests of the script web calls.

Listens on a free 127.0.0.1 port, prints the port on the first line and
serves until the process named by the first argument is gone or the time
limit passes. Routes:
  /json   200, a JSON object        /array  200, a JSON array
  /empty  200, no body              /missing (or anything else) 404, text
  /slow   200 after a delay (seconds in ?delay=, default 5)
  /echo   200, JSON of the method, path, query, body and one header
"""
import json
import os
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

TIME_LIMIT_SECONDS = 120


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def answer(self, status, body, content_type="application/json"):
        data = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def route(self, method):
        url = urllib.parse.urlsplit(self.path)
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode("utf-8", "replace") if length else ""

        if url.path == "/json":
            self.answer(200, json.dumps({"name": "bow", "value": 1.5}))
        elif url.path == "/array":
            self.answer(200, "[1, 2, 3]")
        elif url.path == "/empty":
            self.answer(200, "")
        elif url.path == "/slow":
            delay = float(urllib.parse.parse_qs(url.query).get("delay", ["5"])[0])
            time.sleep(min(delay, 30))
            self.answer(200, "{}")
        elif url.path.startswith("/echo"):
            self.answer(200, json.dumps({"method": method, "path": url.path, "query": url.query,
                                         "body": body, "header": self.headers.get("X-Test", "")}))
        else:
            self.answer(404, "Not here", "text/plain")

    def do_GET(self):
        self.route("GET")

    def do_POST(self):
        self.route("POST")


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)

    # stop when the test is gone or the time limit passes
    owner = int(sys.argv[1]) if len(sys.argv) > 1 else os.getppid()
    end = time.monotonic() + TIME_LIMIT_SECONDS

    while time.monotonic() < end:
        try:
            os.kill(owner, 0)
        except OSError:
            break
        time.sleep(0.5)

    server.shutdown()


if __name__ == "__main__":
    main()
