#!/usr/bin/python3
"""Pages made from the shipped templates, as a phone and a desktop browser show them.

For every template the built brimfold-cli makes a page with eight photos, once
with full pictures and once with thumbnails; a page with no sequence of its own
grows the generic block. Chromium (headless, driven over its remote-debugging
protocol) opens each page and its enlarged-picture pages:

- as a 390 x 844 phone (mobile emulation, device scale 3, touch): nothing may
  scroll sideways and no visible text may be smaller than 14 CSS pixels as seen
  (computed size times the page scale the browser chose);
- at 1280 pixels: every fixed block, every sized cell and every picture renders
  at the width the layout pass wrote, and the page looks the same with the phone
  rules taken out;
- as buyers' browsers, search engines and screen readers read it: the page
  declares its language, its title is the item's heading, every picture has an
  alt text (the seller's pictures a non-empty one), every enlarged picture its
  pixel size; on a page of 30 photos the pictures below a phone's first screen
  load lazily, keeping their size.

With --shots DIR it also writes phone and desktop screenshots of the pages.
"""

import argparse
import base64
import json
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import websocket

PHONE = {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True}
DESKTOP = {"width": 1280, "height": 900, "deviceScaleFactor": 1, "mobile": False}
MIN_TEXT_PX = 14
TIMEOUT = 60

# Text runs that are laid out and not hidden, with the size the reader sees.
PHONE_PROBE = r"""
(() => {
  const scale = window.visualViewport ? window.visualViewport.scale : 1;
  const small = [];
  let runs = 0;
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node; (node = walker.nextNode());) {
    if (!/\S/.test(node.data)) continue;
    const element = node.parentElement;
    const style = getComputedStyle(element);
    if (style.visibility !== 'visible') continue;
    const range = document.createRange();
    range.selectNodeContents(node);
    if (![...range.getClientRects()].some(r => r.width > 0 && r.height > 0)) continue;
    ++runs;
    const seen = parseFloat(style.fontSize) * scale;
    if (seen < %d) small.push(seen.toFixed(1) + 'px "' + node.data.trim().slice(0, 40) + '"');
  }
  return {scrollWidth: Math.max(document.documentElement.scrollWidth, document.body.scrollWidth),
          innerWidth: window.innerWidth, scale, runs, small,
          images: document.images.length,
          brokenImages: [...document.images].filter(i => !i.complete || i.naturalWidth === 0).length};
})()
""" % MIN_TEXT_PX

# Widths the layout pass wrote against the widths rendered: a fixed block is as
# wide as written; a cell's written width is its content, so it renders with its
# padding and border added, within the room its block leaves (a one-cell row
# cannot be wider than the block). Cells exempted with BFL keep no written size.
DESKTOP_PROBE = r"""
(() => {
  const wrong = [];
  const number = v => (v !== null && /^\d+$/.test(v.trim())) ? parseInt(v, 10) : null;
  const check = (element, what, expected) => {
    const rendered = Math.round(element.getBoundingClientRect().width);
    if (expected !== null && rendered !== Math.round(expected))
      wrong.push(what + ' expected ' + expected + ' rendered ' + rendered);
  };
  let tables = 0, cells = 0, images = 0;
  for (const table of document.querySelectorAll('table[bfid="FX"]')) {
    ++tables;
    check(table, 'FX table width attribute', number(table.getAttribute('width')));
    check(table, 'FX table BFW', number(table.getAttribute('bfw')));
    for (const cell of table.querySelectorAll(':scope > tbody > tr > td')) {
      const written = number(cell.getAttribute('width'));
      if (number(cell.getAttribute('bfl')) === 1 || written === null) continue;
      ++cells;
      if (written !== number(cell.getAttribute('bfw'))) wrong.push('cell width differs from its BFW');
      const style = getComputedStyle(cell);
      let expected = written + ['paddingLeft', 'paddingRight', 'borderLeftWidth', 'borderRightWidth']
                                   .reduce((sum, p) => sum + parseFloat(style[p]), 0);
      if (cell.parentElement.cells.length === 1) expected = Math.min(expected, table.clientWidth);
      check(cell, 'cell', expected);
    }
  }
  for (const img of document.images) {
    const written = number(img.getAttribute('width'));
    if (written === null) continue;
    ++images;
    check(img, 'picture ' + img.getAttribute('src').split('/').pop(), written);
  }
  return {tables, cells, images, wrong, scrollWidth: document.documentElement.scrollWidth};
})()
"""

# What buyers' browsers, search engines and screen readers read off the page.
BUYER_PROBE = r"""
(() => {
  const heading = document.querySelector('h1');
  const slots = [...document.images].filter(i => /UI|PH/.test(i.getAttribute('bfid') || ''));
  return {lang: document.documentElement.getAttribute('lang') || '',
          title: document.title.trim(),
          heading: heading ? heading.textContent.replace(/\s+/g, ' ').trim() : null,
          noAlt: [...document.images].filter(i => !i.hasAttribute('alt')).map(i => i.getAttribute('src')),
          sellersWithoutText: slots.filter(i => /UI/.test(i.getAttribute('bfid')) && !i.alt.trim())
                                   .map(i => i.getAttribute('src')),
          alts: slots.filter(i => /UI/.test(i.getAttribute('bfid'))).map(i => i.alt),
          // A 2x copy's density is rounded, so the size it gives may be a pixel off.
          unsized: [...document.images].filter(i => i.naturalWidth > 0 &&
              (Math.abs(+i.getAttribute('width') - i.naturalWidth) > 1 ||
               Math.abs(+i.getAttribute('height') - i.naturalHeight) > 1))
              .map(i => i.getAttribute('src'))};
})()
"""

# The pictures a phone loads before the reader scrolls: lazy ones only below the first screen.
LAZY_PROBE = r"""
(() => {
  const slots = [...document.images].filter(i => /UI|PH/.test(i.getAttribute('bfid') || ''));
  const lazy = slots.filter(i => i.loading === 'lazy');
  return {slots: slots.length, lazy: lazy.length,
          loaded: slots.filter(i => i.complete && i.naturalWidth > 0).length,
          lazyOnFirstScreen: lazy.filter(i => i.getBoundingClientRect().top < window.innerHeight).length,
          withoutSize: slots.filter(i => !i.getAttribute('width') || !i.getAttribute('height')).length};
})()
"""

# Every picture, the lazy ones included, loaded (or failed) before the page is measured.
SETTLE_PICTURES = r"""
Promise.all([...document.images].map(i => {
  i.loading = 'eager';
  return i.complete ? null : new Promise(r => { i.onload = i.onerror = r; });
}))
"""

STRIP_PHONE_RULES = r"""
(() => {
  const removed = [...document.querySelectorAll('style#bf-phone, meta[name="viewport"]')];
  removed.forEach(e => e.remove());
  return removed.length;
})()
"""


class Browser:
    """One headless Chromium with one tab, spoken to over the DevTools socket."""

    def __init__(self, chromium, profile, extra_args=()):
        args = [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--remote-debugging-port=0", "--user-data-dir=" + str(profile), *extra_args, "about:blank"]
        self.process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        endpoint = self._endpoint()
        self.socket = websocket.create_connection(endpoint, timeout=TIMEOUT, suppress_origin=True)
        self.next_id = 0
        self.events = []
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        self.call("Page.enable", session=True)

    def _endpoint(self):
        deadline = time.monotonic() + TIMEOUT
        seen = b""
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.process.stderr], [], [], 1)
            if ready:
                line = self.process.stderr.readline()
                if not line and self.process.poll() is not None:
                    break
                seen += line
                match = re.search(rb"DevTools listening on (ws://\S+)", line)
                if match:
                    return match.group(1).decode()
        self.close()
        raise RuntimeError("chromium did not start: " + seen.decode(errors="replace")[-2000:])

    def call(self, method, params=None, session=False):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = self.session
        self.socket.send(json.dumps(message))
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            reply = json.loads(self.socket.recv())
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(method + ": " + json.dumps(reply["error"]))
                return reply["result"]
            self.events.append(reply)
        raise TimeoutError(method)

    def wait_event(self, method):
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            for i, event in enumerate(self.events):
                if event.get("method") == method:
                    del self.events[i]
                    return event
            self.events.append(json.loads(self.socket.recv()))
        raise TimeoutError(method)

    def evaluate(self, script):
        result = self.call("Runtime.evaluate", {"expression": script, "returnByValue": True}, session=True)
        if "exceptionDetails" in result:
            raise RuntimeError(json.dumps(result["exceptionDetails"]))
        return result["result"]["value"]

    def emulate(self, metrics):
        self.call("Emulation.setDeviceMetricsOverride", metrics, session=True)
        # Without a scroll bar the page is laid out at the full width, whatever its length.
        self.call("Emulation.setScrollbarsHidden", {"hidden": True}, session=True)
        self.call("Emulation.setTouchEmulationEnabled", {"enabled": metrics["mobile"], "maxTouchPoints": 5},
                  session=True)
        self.call("Emulation.setEmitTouchEventsForMouse", {"enabled": metrics["mobile"]}, session=True)

    def open(self, page, settle=True):
        """Loads the page; with `settle`, also every picture it waits to load lazily."""
        self.events.clear()
        self.call("Page.navigate", {"url": page if isinstance(page, str) else page.as_uri()}, session=True)
        self.wait_event("Page.loadEventFired")
        # The page scale settles after the first layout.
        self.evaluate("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))")
        if settle:
            self.call("Runtime.evaluate", {"expression": SETTLE_PICTURES, "awaitPromise": True}, session=True)
            self.evaluate("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))")

    def screenshot(self, full_page=False, metrics=None):
        """The page as shown, or the whole page; with `metrics`, the screen at one
        image pixel per CSS pixel (small files for the docs)."""
        params = {"format": "png"}
        if full_page:
            size = self.call("Page.getLayoutMetrics", session=True)["cssContentSize"]
            params.update(captureBeyondViewport=True,
                          clip={"x": 0, "y": 0, "width": size["width"], "height": size["height"], "scale": 1})
        elif metrics:
            params["clip"] = {"x": 0, "y": 0, "width": metrics["width"], "height": metrics["height"],
                              "scale": 1 / metrics["deviceScaleFactor"]}
        return base64.b64decode(self.call("Page.captureScreenshot", params, session=True)["data"])

    def close(self):
        if getattr(self, "socket", None):
            self.socket.close()
        self.process.kill()
        self.process.wait()


def tool_arguments(parser):
    """The arguments every browser test of the built tool takes."""
    parser.add_argument("--cli", required=True)
    parser.add_argument("--install", required=True, help="the install base the CLI runs from")
    parser.add_argument("--chromium", default=shutil.which("chromium") or "chromium")


def tool_environment(work, install):
    """The environment the tool runs in: a home of its own under `work`, the install given."""
    env = dict(os.environ)
    home = work / "home"
    env.update(HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"), XDG_DATA_HOME=str(home / ".local/share"),
               XDG_CACHE_HOME=str(home / ".cache"), BRIMFOLD_INSTALL=str(Path(install).resolve()))
    env.pop("XDG_DOCUMENTS_DIR", None)
    env.pop("XDG_PICTURES_DIR", None)
    return env


def make_photos(folder):
    """Eight JPEG photos, landscape, portrait and larger than any slot."""
    sizes = ["640x480", "480x640", "1600x1200", "800x800", "1024x576", "600x900", "320x240", "1200x500"]
    colours = ["#c0392b-#f1c40f", "#2980b9-#ecf0f1", "#27ae60-#2c3e50", "#8e44ad-#f39c12",
               "#16a085-#e8daef", "#d35400-#34495e", "#7f8c8d-#fdfefe", "#2c3e50-#e74c3c"]
    photos = []
    for i, (size, colour) in enumerate(zip(sizes, colours), 1):
        photo = folder / ("photo %d.jpg" % i)
        subprocess.run(["convert", "-size", size, "gradient:" + colour, "-quality", "85", str(photo)], check=True)
        photos.append(photo)
    return photos


def make_pages(cli, work, env):
    """Every template's page with eight photos, thumbnails off and on, plus a page
    that grows the generic block. Returns (name, page) pairs."""
    templates = sorted((Path(env["BRIMFOLD_INSTALL"]) / "content/templates").rglob("*.htm"))
    if len(templates) < 7:
        raise RuntimeError("expected the seven shipped templates, found %d" % len(templates))
    plain = work / "plain.htm"
    plain.write_text('<!DOCTYPE html>\n<html><head><meta name="BFIM" content="BFLD_OWN_1,1,1">'
                     '<title>Own page</title></head><body><h1>My own page</h1>'
                     '<p>A page without layout blocks of its own.</p></body></html>\n')
    templates.append(plain)
    photos = make_photos(work)
    pages = []
    for template in templates:
        for thumbnails in (False, True):
            name = template.stem + ("-thumbnails" if thumbnails else "")
            page = work / "pages" / name / (name + ".htm")
            page.parent.mkdir(parents=True)
            command = [cli, "new", "--template", str(template), "-o", str(page)]
            if thumbnails:
                command.append("--thumbnails")
            done = subprocess.run(command + [str(p) for p in photos], env=env, capture_output=True, text=True,
                                  timeout=300)
            if done.returncode != 0:
                raise RuntimeError(" ".join(command) + " failed:\n" + done.stdout + done.stderr)
            # A page without slots of its own has nothing to turn into thumbnails
            # until its photos are in.
            if thumbnails and 'BFID="TL"' not in page.read_text():
                subprocess.run([cli, "thumbnails", "on", str(page)], env=env, capture_output=True, check=True,
                               timeout=300)
            pages.append((name, page))
    return pages


def make_long_page(cli, work, env, photos):
    """A page of 30 photos, the eight made ones under 30 names."""
    many = work / "thirty"
    many.mkdir()
    named = []
    for i in range(30):
        copy = many / ("shot %02d.jpg" % (i + 1))
        shutil.copyfile(photos[i % len(photos)], copy)
        named.append(str(copy))
    page = work / "pages" / "thirty" / "thirty.htm"
    page.parent.mkdir(parents=True)
    subprocess.run([cli, "new", "--template", "showcase/alternating.htm", "-o", str(page)] + named, env=env,
                   capture_output=True, check=True, timeout=300)
    return page


def check_buyers(browser, name, page, failures):
    """What the page says of itself to browsers, search engines and screen readers."""
    seen = browser.evaluate(BUYER_PROBE)
    if not seen["lang"]:
        failures.append("%s: the page declares no language" % name)
    if seen["heading"] is not None and seen["title"] != seen["heading"]:
        failures.append("%s: titled \"%s\", not by its heading \"%s\"" % (name, seen["title"], seen["heading"]))
    if seen["noAlt"] or seen["sellersWithoutText"]:
        failures.append("%s: pictures without alt text: %s" % (name, (seen["noAlt"] + seen["sellersWithoutText"])[:3]))
    if seen["unsized"]:
        failures.append("%s: pictures without their pixel size: %s" % (name, seen["unsized"][:3]))
    return seen


def enlarged_pages(page):
    """The enlarged-picture pages of the photos (not of the placeholder pictures)."""
    return sorted(p for p in (page.parent / page.stem).glob("photo_*.htm"))


def check_phone(browser, name, page, failures):
    browser.open(page)
    buyers = check_buyers(browser, name, page, failures)
    seen = browser.evaluate(PHONE_PROBE)
    seen["alts"] = buyers["alts"]
    if seen["scrollWidth"] > PHONE["width"]:
        failures.append("%s: scrolls sideways on a phone (%d px wide)" % (name, seen["scrollWidth"]))
    if seen["small"]:
        failures.append("%s: %d of %d text runs under %d px, e.g. %s" % (
            name, len(seen["small"]), seen["runs"], MIN_TEXT_PX, "; ".join(seen["small"][:3])))
    if seen["runs"] == 0 or seen["brokenImages"]:
        failures.append("%s: %d text runs, %d of %d pictures broken" % (
            name, seen["runs"], seen["brokenImages"], seen["images"]))
    return seen


def check_desktop(browser, name, page, failures):
    browser.open(page)
    seen = browser.evaluate(DESKTOP_PROBE)
    if seen["wrong"]:
        failures.append("%s: %d widths differ at 1280 px, e.g. %s" % (name, len(seen["wrong"]),
                                                                      "; ".join(seen["wrong"][:3])))
    if seen["tables"] == 0 or seen["images"] < 8:
        failures.append("%s: only %d fixed blocks and %d sized pictures" % (name, seen["tables"], seen["images"]))
    with_rules = browser.screenshot(full_page=True)
    if browser.evaluate(STRIP_PHONE_RULES) != 2:
        failures.append("%s: the page lacks the viewport declaration or the phone style sheet" % name)
    elif browser.screenshot(full_page=True) != with_rules:
        failures.append("%s: the phone rules change the page at 1280 px" % name)
    return seen


def main():
    parser = argparse.ArgumentParser()
    tool_arguments(parser)
    parser.add_argument("--shots", help="folder for phone and desktop screenshots")
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    options = parser.parse_args()

    work = Path(tempfile.mkdtemp(prefix="brimfold-phone-"))
    env = tool_environment(work, options.install)
    browser = None
    pages = []
    failures = []
    try:
        pages = make_pages(options.cli, work, env)
        browser = Browser(options.chromium, work / "profile")
        shots = Path(options.shots) if options.shots else None
        if shots:
            shots.mkdir(parents=True, exist_ok=True)
        browser.emulate(PHONE)
        long_page = make_long_page(options.cli, work, env, sorted(work.glob("photo *.jpg")))
        browser.open(long_page, settle=False)
        lazy = browser.evaluate(LAZY_PROBE)
        print("phone   %-22s %d pictures, %d lazy, %d loaded at first, %d lazy on the first screen" % (
            "thirty", lazy["slots"], lazy["lazy"], lazy["loaded"], lazy["lazyOnFirstScreen"]))
        if lazy["slots"] != 30 or lazy["lazy"] < 20 or lazy["lazyOnFirstScreen"] or lazy["withoutSize"] or \
                lazy["loaded"] >= lazy["slots"]:
            failures.append("thirty: lazy pictures not as meant: %s" % json.dumps(lazy))
        for name, page in pages:
            seen = check_phone(browser, name, page, failures)
            print("phone   %-22s width %3d  scale %.2f  text runs %3d  small %d  alt %s" % (
                name, seen["scrollWidth"], seen["scale"], seen["runs"], len(seen["small"]),
                " | ".join(seen["alts"][:3])))
            if shots:
                (shots / (name + "-phone.png")).write_bytes(browser.screenshot(metrics=PHONE))
            if not name.endswith("-thumbnails"):
                continue
            enlarged = enlarged_pages(page)
            if len(enlarged) != 8:
                failures.append("%s: %d enlarged-picture pages instead of 8" % (name, len(enlarged)))
            for other in enlarged:
                check_phone(browser, name + "/" + other.name, other, failures)
            if shots and enlarged:
                browser.open(enlarged[0])
                (shots / (name + "-enlarged-phone.png")).write_bytes(browser.screenshot(metrics=PHONE))
            print("phone   %-22s %d enlarged-picture pages" % (name, len(enlarged)))
        browser.emulate(DESKTOP)
        for name, page in pages:
            seen = check_desktop(browser, name, page, failures)
            print("desktop %-22s fixed blocks %2d  cells %2d  pictures %2d  width %d" % (
                name, seen["tables"], seen["cells"], seen["images"], seen["scrollWidth"]))
            if shots:
                browser.open(page)
                (shots / (name + "-desktop.png")).write_bytes(browser.screenshot())
    finally:
        if browser:
            browser.close()
        if options.keep:
            print("work folder kept: " + str(work))
        else:
            shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("FAIL " + failure)
    print("%d pages, %d failures" % (len(pages), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
