#!/usr/bin/env python3
"""A local HTTP server for the tests of the script web calls.

Listens on a free 127.0.0.1 port, prints the port on the first line and
serves until the process named by the first argument is gone or the time
limit passes. Routes:
  /json   200, a JSON object        /array  200, a JSON array
  /empty  200, no body              /missing (or anything else) 404, text
  /slow   200 after a delay (seconds in ?delay=, default 5)
  /stall  reads the request and answers nothing for 30 seconds
  /echo   200, JSON of the method, path, query, body and one header
  /file   ?size=N bytes of file_bytes(N, 0), with Range answered by 206;
          ?chunk= and ?delay= send it in pieces with a pause after each
  /norange the same, ignoring Range (always 200, the whole file)
  /stored ?name= a file whose size /resize?name=&size= changes (its bytes
          depend on the size); 404 until sized
  /ranges the Range headers received so far (each with an X-Test header
          after a space), as a JSON array
"""
import json
import os
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

TIME_LIMIT_SECONDS = 120

stored_sizes = {}
ranges_seen = []


def file_bytes(size, seed):
    return bytes((i * 7 + seed) % 251 for i in range(size))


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

        query = urllib.parse.parse_qs(url.query)

        if url.path in ("/file", "/norange"):
            size = int(query.get("size", ["5000"])[0])
            self.send_file(file_bytes(size, 0), query, url.path == "/file")
        elif url.path == "/stored":
            size = stored_sizes.get(query.get("name", [""])[0])
            if size is None:
                self.answer(404, "Not here", "text/plain")
            else:
                self.send_file(file_bytes(size, size), query, True)
        elif url.path == "/resize":
            stored_sizes[query["name"][0]] = int(query["size"][0])
            self.answer(200, "{}")
        elif url.path == "/ranges":
            self.answer(200, json.dumps(ranges_seen))
        elif url.path == "/json":
            self.answer(200, json.dumps({"name": "bow", "value": 1.5}))
        elif url.path == "/array":
            self.answer(200, "[1, 2, 3]")
        elif url.path == "/empty":
            self.answer(200, "")
        elif url.path == "/slow":
            delay = float(urllib.parse.parse_qs(url.query).get("delay", ["5"])[0])
            time.sleep(min(delay, 30))
            self.answer(200, "{}")
        elif url.path == "/stall":
            time.sleep(30)
        elif url.path.startswith("/echo"):
            self.answer(200, json.dumps({"method": method, "path": url.path, "query": url.query,
                                         "body": body, "header": self.headers.get("X-Test", "")}))
        else:
            self.answer(404, "Not here", "text/plain")

    def send_file(self, data, query, honour_range):
        start, end, status = 0, len(data) - 1, 200
        requested = self.headers.get("Range")

        if requested:
            ranges_seen.append((requested + " " + self.headers.get("X-Test", "")).strip())

        if requested and honour_range and requested.startswith("bytes="):
            first, _, last = requested[6:].partition("-")
            start = int(first)
            end = min(int(last), len(data) - 1) if last else len(data) - 1
            status = 206

        body = data[start:end + 1]
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body)))
        if status == 206:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, end, len(data)))
        self.end_headers()

        chunk = int(query.get("chunk", [str(len(body) or 1)])[0])
        delay = min(float(query.get("delay", ["0"])[0]), 1.0)

        try:
            for i in range(0, len(body), chunk):
                self.wfile.write(body[i:i + chunk])
                self.wfile.flush()
                if delay:
                    time.sleep(delay)
        except (BrokenPipeError, ConnectionResetError):
            pass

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
