#!/usr/bin/python3
"""The auction HTML as a marketplace page shows it, and the listing check.

For every shipped template the built brimfold-cli makes a page of eight photos
with thumbnails and publishes it to an FTP server on loopback whose files a
loopback https server serves as the web folder. Then:

- `auction PAGE --check` passes;
- the auction HTML pasted into a plain page that holds a two-cell table of its
  own leaves that table as it was in Chromium: its cells side by side at 390
  pixels (a phone, device scale 3) and at 1280, the listing itself no wider than
  the phone and its pictures loaded from the web folder;
- a page with a script, published to a plain http web folder, fails the check,
  which names both problems.

With --shots DIR it writes the marketplace-like page at 390 and 1280 pixels.
"""

import argparse
import http.server
import logging
import shutil
import ssl
import subprocess
import sys
import tempfile
import threading
from functools import partial
from pathlib import Path

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.log import config_logging
from pyftpdlib.servers import ThreadedFTPServer

from phone_pages_test import DESKTOP, PHONE, Browser, make_photos, tool_arguments, tool_environment

USER = "seller"
PASSWORD = "s3cret-Pass"

# A marketplace's item page: its own price table, then the pasted description.
HOST_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>Item</title>
<style>body { margin: 0; font-family: sans-serif; } .item { padding: 8px; } #price td { padding: 4px; }</style>
</head><body>
<div class="item"><h2>Marketplace item</h2>
<table id="price" width="100%%"><tr><td id="label">Price</td><td id="amount" align="right">EUR 20.00</td></tr></table>
</div>
<div class="description">%s</div>
</body></html>
"""

HOST_PROBE = r"""
(() => {
  const label = document.getElementById('label').getBoundingClientRect();
  const amount = document.getElementById('amount').getBoundingClientRect();
  const listing = document.querySelector('.bf-listing');
  const pictures = [...listing.querySelectorAll('img')];
  return {sideBySide: Math.abs(label.top - amount.top) < 1 && amount.left >= label.right,
          tableDisplay: getComputedStyle(document.getElementById('price')).display,
          listingWidth: Math.round(listing.getBoundingClientRect().width),
          scrollWidth: document.documentElement.scrollWidth,
          pictures: pictures.length,
          broken: pictures.filter(i => !i.complete || i.naturalWidth === 0).map(i => i.src)};
})()
"""


def start_ftp(root):
    config_logging(level=logging.WARNING)
    authorizer = DummyAuthorizer()
    authorizer.add_user(USER, PASSWORD, str(root), perm="elradfmwMT")
    handler = type("Handler", (FTPHandler,), {"authorizer": authorizer, "passive_ports": None})
    server = ThreadedFTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, kwargs={"handle_exit": False}, daemon=True).start()
    return server


class QuietFiles(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class FileServer(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A browser may drop a connection it no longer needs (a picture it took at
        # another density, a page it left); a picture it wanted shows as not loaded.
        if not isinstance(sys.exc_info()[1], (ConnectionError, ssl.SSLError)):
            super().handle_error(request, client_address)


def start_https(root, work):
    """Serves `root` over https on loopback with a certificate of its own."""
    key, cert = work / "key.pem", work / "cert.pem"
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                    "/CN=127.0.0.1", "-keyout", str(key), "-out", str(cert)], check=True, capture_output=True)
    server = FileServer(("127.0.0.1", 0), partial(QuietFiles, directory=str(root)))
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(str(cert), str(key))
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def run(cli, env, *args, stdin=""):
    return subprocess.run([cli, *args], env=env, input=stdin, capture_output=True, text=True, timeout=300)


def main():
    parser = argparse.ArgumentParser()
    tool_arguments(parser)
    parser.add_argument("--shots", help="folder for the marketplace-like page's screenshots")
    options = parser.parse_args()

    work = Path(tempfile.mkdtemp(prefix="brimfold-auction-"))
    env = tool_environment(work, options.install)
    served = work / "served"
    (served / "www").mkdir(parents=True)
    ftp = start_ftp(served)
    https = start_https(served, work)
    web_folder = "https://127.0.0.1:%d/www" % https.server_address[1]
    failures = []
    browser = None
    try:
        for name, web in (("secure", web_folder), ("plain", "http://127.0.0.1:9/www")):
            done = run(options.cli, env, "bookmarks", "add", name, "--server", "127.0.0.1", "--port",
                       str(ftp.address[1]), "--user", USER, "--password-stdin", "--server-folder", "/www",
                       "--web-folder", web, stdin=PASSWORD + "\n")
            if done.returncode != 0:
                raise RuntimeError("bookmarks add failed: " + done.stderr)
        photos = [str(p) for p in make_photos(work)]
        templates = sorted((Path(env["BRIMFOLD_INSTALL"]) / "content/templates").rglob("*.htm"))
        if len(templates) < 7:
            raise RuntimeError("expected the seven shipped templates, found %d" % len(templates))
        browser = Browser(options.chromium, work / "profile", ["--ignore-certificate-errors"])
        shots = Path(options.shots) if options.shots else None
        if shots:
            shots.mkdir(parents=True, exist_ok=True)
        for template in templates:
            name = template.stem
            page = work / "pages" / name / (name + ".htm")
            page.parent.mkdir(parents=True)
            for args in (["new", "--template", str(template), "--thumbnails", "-o", str(page)] + photos,
                         ["publish", str(page), "--bookmark", "secure", "--folder", name]):
                done = run(options.cli, env, *args)
                if done.returncode != 0:
                    raise RuntimeError(" ".join(args[:2]) + " failed:\n" + done.stderr)
            check = run(options.cli, env, "auction", str(page), "--check")
            if check.returncode != 0 or check.stdout:
                failures.append("%s: the check finds problems in a page on https: %s" % (name, check.stdout))
            auction = run(options.cli, env, "auction", str(page))
            host = work / ("host-" + name + ".html")
            host.write_text(HOST_PAGE % auction.stdout, encoding="utf-8")
            for metrics in (PHONE, DESKTOP):
                browser.emulate(metrics)
                browser.open(host)
                seen = browser.evaluate(HOST_PROBE)
                width = metrics["width"]
                print("%-12s %4d px  host cells side by side %s  listing %d px  pictures %d, %d not loaded" % (
                    name, width, seen["sideBySide"], seen["listingWidth"], seen["pictures"], len(seen["broken"])))
                if not seen["sideBySide"] or seen["tableDisplay"] != "table":
                    failures.append("%s at %d px: the host page's own table is restyled: %s" % (name, width, seen))
                if seen["scrollWidth"] > width or seen["listingWidth"] > width:
                    failures.append("%s at %d px: the listing is wider than the screen: %s" % (name, width, seen))
                if seen["pictures"] < 8 or seen["broken"]:
                    failures.append("%s at %d px: pictures not shown from the web folder: %s" % (
                        name, width, seen["broken"][:3]))
                if shots and name == "alternating":
                    label = "phone" if metrics["mobile"] else "desktop"
                    (shots / ("marketplace-%s.png" % label)).write_bytes(browser.screenshot(metrics=metrics))
                    (shots / ("marketplace-%s-full.png" % label)).write_bytes(browser.screenshot(full_page=True))

        # A page with a script, on plain http: each problem is named, and the check fails.
        page = work / "pages" / "default" / "default.htm"
        text = page.read_text(encoding="utf-8")
        page.write_text(text.replace("</body>", "<script>track()</script></body>"), encoding="utf-8")
        run(options.cli, env, "publish", str(page), "--bookmark", "plain", "--folder", "old")
        check = run(options.cli, env, "auction", str(page), "--check")
        problems = check.stdout.splitlines()
        print("script on http: exit %d\n  %s" % (check.returncode, "\n  ".join(problems)))
        if check.returncode != 1 or [p.split(":")[0] for p in problems] != ["Script", "Not https"]:
            failures.append("a page with a script on http: exit %d, problems %s" % (check.returncode, problems))
    finally:
        if browser:
            browser.close()
        ftp.close_all()
        https.shutdown()
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("FAIL " + failure)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
