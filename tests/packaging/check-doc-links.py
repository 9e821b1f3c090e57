#!/usr/bin/env python3
"""Walks the installed documentation as a reader follows it, and fails on what would stop them.

  check-doc-links.py DOCDIR MANDIR METAINFO

DOCDIR is the installed documentation folder (README.md and the pages it links), MANDIR the
installed man1 folder, METAINFO the installed AppStream file. Fails when a page links a file
that is not installed or a heading that the page lacks, when a picture is named as a text path
instead of shown, when a picture is shown nowhere or is not a PNG, when a page cannot be
reached from README.md, when a man page names a documentation file that is not installed, and
when the AppStream screenshots are not the documentation's pictures.
"""

import gzip
import os
import re
import sys
import urllib.parse

PNG_MAGIC = b"\x89PNG\r\n\x1a\n"
INSTALLED_DOCDIR = "/usr/share/doc/orvanta-log-analyser"
LINK = re.compile(r"(!?)\[((?:[^\[\]]|\[[^\]]*\])*)\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")

failures = []


def fail(where, what):
    failures.append(f"{where}: {what}")


def prose_lines(text):
    """The lines outside fenced code blocks, with their numbers; indented code is prose here:
    a picture or link named there is still named to the reader."""
    fenced = False
    for number, line in enumerate(text.split("\n"), 1):
        if line.lstrip().startswith("```"):
            fenced = not fenced
            continue
        yield number, line, fenced


def slug(heading):
    """The anchor that GitHub and most Markdown viewers give a heading."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading)
    text = text.replace("`", "").lower()
    text = "".join(c for c in text if c.isalnum() or c in " -_")
    return text.replace(" ", "-")


def anchors(text):
    seen = {}
    out = set()
    for _, line, fenced in prose_lines(text):
        m = HEADING.match(line)
        if fenced or not m:
            continue
        base = slug(m.group(2))
        n = seen.get(base, 0)
        seen[base] = n + 1
        out.add(base if n == 0 else f"{base}-{n}")
    return out


def check_pages(docdir):
    pages = {}
    for root, _, files in os.walk(docdir):
        for name in files:
            if name.endswith(".md"):
                path = os.path.join(root, name)
                with open(path, encoding="utf-8") as f:
                    pages[os.path.relpath(path, docdir)] = f.read()
    if "README.md" not in pages:
        fail(docdir, "no README.md")
    shown = set()
    links = {page: set() for page in pages}
    for page, text in pages.items():
        for number, line, fenced in prose_lines(text):
            where = f"{page}:{number}"
            targets = [] if fenced else LINK.findall(line)
            for image, _, target in targets:
                check_link(docdir, pages, page, where, image == "!", target, shown, links)
            # A picture's name that is not the target of a shown picture is a text path.
            rest = line if fenced else LINK.sub(lambda m: "" if m.group(1) else m.group(2), line)
            for name in re.findall(r"[\w./-]+\.(?:png|jpe?g|gif|svg)\b", rest, re.I):
                fail(where, f"the picture {name} is named as text, not shown")
    check_reachable(pages, links)
    for root, _, files in os.walk(docdir):
        for name in files:
            rel = os.path.relpath(os.path.join(root, name), docdir)
            if name.lower().endswith(".png") and rel not in shown:
                fail(rel, "a picture that no page shows")
    return set(pages)


def check_link(docdir, pages, page, where, image, target, shown, links):
    url = urllib.parse.urlsplit(target)
    if url.scheme in ("http", "https", "mailto"):
        return
    if url.scheme or target.startswith("/"):
        fail(where, f"{target}: not a link within the installed documentation")
        return
    path = urllib.parse.unquote(url.path)
    rel = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
    if rel.startswith(".."):
        fail(where, f"{target}: leads out of the documentation folder")
        return
    full = os.path.join(docdir, rel)
    if not os.path.isfile(full):
        fail(where, f"{target}: no such file installed")
        return
    if image:
        with open(full, "rb") as f:
            if f.read(8) != PNG_MAGIC:
                fail(where, f"{target}: not a PNG picture")
        shown.add(rel)
        return
    if rel.endswith(".md"):
        links[page].add(rel)
        if url.fragment and url.fragment not in anchors(pages[rel]):
            fail(where, f"{target}: {rel} has no heading #{url.fragment}")
    elif url.fragment:
        fail(where, f"{target}: a heading in a file that is no page")


def check_reachable(pages, links):
    reached, todo = set(), ["README.md"]
    while todo:
        page = todo.pop()
        if page in reached or page not in pages:
            continue
        reached.add(page)
        todo.extend(links[page])
    for page in sorted(set(pages) - reached):
        fail(page, "no link from README.md leads to this page")


def check_man_pages(mandir, docdir):
    for name in sorted(os.listdir(mandir)):
        with gzip.open(os.path.join(mandir, name), "rt", encoding="utf-8") as f:
            text = f.read()
        # Roff escapes hyphens and dots; what the reader sees is the plain name.
        plain = text.replace("\\-", "-").replace("\\&", "").replace("\\_", "_")
        for path in re.findall(re.escape(INSTALLED_DOCDIR) + r"/?[\w./-]*", plain):
            rel = path[len(INSTALLED_DOCDIR):].strip("/").rstrip(".")
            if rel and not os.path.exists(os.path.join(docdir, rel)):
                fail(name, f"names {path}, which is not installed")
        for doc in re.findall(r"(?<![\w/.-])([\w-]+\.md)\b", plain):
            if not os.path.isfile(os.path.join(docdir, doc)):
                fail(name, f"names {doc}, which is not in {INSTALLED_DOCDIR}")
        if "docs/" in plain:
            fail(name, "names a docs/ path of the source tree")


def check_screenshots(metainfo, docdir):
    with open(metainfo, encoding="utf-8") as f:
        text = f.read()
    images = re.findall(r"<image[^>]*>([^<]+)</image>", text)
    if not images:
        fail(metainfo, "no screenshots")
    for url in images:
        name = url.strip().rsplit("/", 1)[-1]
        if not os.path.isfile(os.path.join(docdir, "images", name)):
            fail(metainfo, f"the screenshot {name} is not one of the documentation's pictures")
    if not re.search(r'<url type="help">https?://', text):
        fail(metainfo, "no help link")


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    docdir, mandir, metainfo = sys.argv[1:]
    pages = check_pages(docdir)
    check_man_pages(mandir, docdir)
    check_screenshots(metainfo, docdir)
    for line in failures:
        print("FAIL: " + line, file=sys.stderr)
    if failures:
        return 1
    print(f"documentation links: {len(pages)} pages walked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
