#!/usr/bin/python3
"""Reads an HTML page of the HTML writer with Python's html.parser and answers one question:
  words FILE      the words of the text outside script and style elements (a div
                  boundary separates words), sorted, one a line
  hrefs FILE      the href of every link, one a line
  scripts FILE    per script element "src <src>" or "inline <first line of its text>"
  attrs FILE      every attribute as "<tag> <name>=<value>", one a line
  text FILE       the text outside script elements, joined by spaces
Parser errors (html.parser raises on none, so any exception) end with exit status 1."""
import html.parser
import sys


class Reader(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.texts = []
        self.hrefs = []
        self.scripts = []
        self.attrs = []
        self.in_script = False
        self.in_style = False

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            self.attrs.append(f"{tag} {name}={value}")
        if tag == "a":
            self.hrefs.extend(value for name, value in attrs if name == "href")
        if tag == "div":
            self.texts.append(" ")
        if tag == "style":
            self.in_style = True
        if tag == "script":
            self.in_script = True
            src = dict(attrs).get("src")
            self.scripts.append(f"src {src}" if src is not None else None)

    def handle_endtag(self, tag):
        if tag == "div":
            self.texts.append(" ")
        if tag == "style":
            self.in_style = False
        if tag == "script":
            self.in_script = False

    def handle_data(self, data):
        if self.in_script:
            if self.scripts and self.scripts[-1] is None:
                lines = [line for line in data.splitlines() if line.strip() and line.strip() != "<!--"]
                self.scripts[-1] = "inline " + (lines[0] if lines else "")
        elif not self.in_style:
            self.texts.append(data)


def main():
    what, path = sys.argv[1], sys.argv[2]
    reader = Reader()
    with open(path, encoding="utf-8", newline="") as page:
        reader.feed(page.read())
    reader.close()
    if what == "words":
        for word in sorted("".join(reader.texts).split()):
            print(word)
    elif what == "hrefs":
        for href in reader.hrefs:
            print(href)
    elif what == "scripts":
        for script in reader.scripts:
            print(script if script is not None else "inline ")
    elif what == "attrs":
        for attr in reader.attrs:
            print(attr)
    elif what == "text":
        print(" ".join("".join(reader.texts).split()))


main()
