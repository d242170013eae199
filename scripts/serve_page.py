#!/usr/bin/env python3
"""Serves the web page's files from the web build on localhost only.

    scripts/serve_page.py WEB_BUILD_DIR [PORT]

Only the page's own files are served (the build's other files are not):
each is read once, and sent gzip-compressed to a browser that takes it so.
Every answer for the page names its module and loader for preloading, so
that the browser fetches them while it reads the page.  PORT 0 takes a free
port; the first line printed names the address.
"""
import gzip
import http.server
import os
import sys

FILES = {
    'index.html': 'text/html; charset=utf-8',
    'page.js': 'text/javascript; charset=utf-8',
    'fracshow.js': 'text/javascript; charset=utf-8',
    'fracshow.wasm': 'application/wasm',
    'sw.js': 'text/javascript; charset=utf-8',
    'manifest.webmanifest': 'application/manifest+json',
    'icon-192.png': 'image/png',
    'icon-512.png': 'image/png',
}
PRELOAD = '</fracshow.wasm>; rel=preload; as=fetch; type="application/wasm"; crossorigin, </fracshow.js>; rel=preload; as=script'


def load(folder):
    files = {}
    for name, kind in FILES.items():
        with open(os.path.join(folder, name), 'rb') as f:
            data = f.read()
        # PNG files are compressed already.
        packed = None if kind == 'image/png' else gzip.compress(data, compresslevel=9, mtime=0)
        files['/' + name] = (kind, data, packed)
    files['/'] = files['/index.html']
    return files


class Handler(http.server.BaseHTTPRequestHandler):
    files = {}
    protocol_version = 'HTTP/1.1'

    def answer(self, body):
        path = self.path.split('?', 1)[0].split('#', 1)[0]
        found = self.files.get(path)
        if found is None:
            self.send_response(404)
            self.send_header('Content-Type', 'text/plain; charset=utf-8')
            self.send_header('Content-Length', '10')
            self.end_headers()
            if body:
                self.wfile.write(b'not found\n')
            return
        kind, data, packed = found
        gz = packed is not None and 'gzip' in self.headers.get('Accept-Encoding', '')
        payload = packed if gz else data
        self.send_response(200)
        self.send_header('Content-Type', kind)
        self.send_header('Content-Length', str(len(payload)))
        self.send_header('Cache-Control', 'no-cache')
        self.send_header('X-Content-Type-Options', 'nosniff')
        if packed is not None:
            self.send_header('Vary', 'Accept-Encoding')
        if gz:
            self.send_header('Content-Encoding', 'gzip')
        if kind.startswith('text/html'):
            self.send_header('Link', PRELOAD)
        self.end_headers()
        if body:
            self.wfile.write(payload)

    def do_GET(self):
        self.answer(True)

    def do_HEAD(self):
        self.answer(False)

    def log_message(self, format, *args):
        pass


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__.strip().splitlines()[2].strip())
    Handler.files = load(sys.argv[1])
    port = int(sys.argv[2]) if len(sys.argv) == 3 else 8000
    server = http.server.ThreadingHTTPServer(('127.0.0.1', port), Handler)
    print(f'serving the page on http://127.0.0.1:{server.server_address[1]}/', flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == '__main__':
    main()
