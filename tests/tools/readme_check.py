#!/usr/bin/env python3
"""Checks that README.md and docs/*.md say what the repository holds.

    readme_check.py commands SOURCE BUILD   the fenced commands of SOURCE/README.md
    readme_check.py links SOURCE            the relative links of SOURCE/README.md and docs/*.md

commands: every line of a fenced block (```) that starts one of this repository's tools is
checked. A program of the build (a path whose first folder is "build" or "build-tests", looked
up in BUILD, or a target named after "cmake --build ... --target") must exist and print a usage
text when started without arguments, and that text must name every option the line uses; the
desktop program (Kax/quarlin) only has to exist, as it needs a display. A script (scripts/...)
must exist, pass "bash -n", and name the mode the line gives it in its header's usage lines.
Other commands (cmake configuring, ctest, system tools) are left alone.

links: every [text](target) outside code whose target is no URL must name a file or folder
that exists, relative to the file it stands in; a "#anchor" on a Markdown target must match one
of that file's headings.

One line per fault, then exit status 1; exit status 0 when all hold.
"""
import glob
import os
import re
import shlex
import subprocess
import sys

# Programs that start the command proper: their own options are skipped.
LAUNCHERS = {"bash", "sudo", "env", "xvfb-run", "python3", "/usr/bin/python3"}
# The programs whose usage cannot be asked without a display.
NO_USAGE = {"Kax/quarlin"}


def fenced_lines(text):
    """The lines of the fenced code blocks, each with its line number."""
    inside = False
    for number, line in enumerate(text.split("\n"), 1):
        if line.lstrip().startswith("```"):
            inside = not inside
            continue
        if inside:
            yield number, line


def command_words(line):
    try:
        words = shlex.split(line, comments=True)
    except ValueError:
        return []
    # Variable assignments before the command, then launchers and their options.
    while words and re.match(r"^[A-Za-z_][A-Za-z0-9_]*=", words[0]):
        words = words[1:]
    while words and words[0] in LAUNCHERS:
        words = words[1:]
        while words and words[0].startswith("-"):
            words = words[1:]
    return words


class UsageCache:
    def __init__(self):
        self.texts = {}

    def get(self, program):
        if program not in self.texts:
            env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
            try:
                done = subprocess.run([program], stdin=subprocess.DEVNULL, capture_output=True, env=env,
                                      timeout=60)
                self.texts[program] = done.stdout.decode("utf-8", "replace") + done.stderr.decode(
                    "utf-8", "replace")
            except (OSError, subprocess.TimeoutExpired) as error:
                self.texts[program] = "failed to start: %s" % error
        return self.texts[program]


def check_program(where, relative, options, build, usage, faults):
    program = os.path.join(build, relative)
    name = os.path.basename(relative)
    if not (os.path.isfile(program) and os.access(program, os.X_OK)):
        faults.append("%s: %s: not in the build (%s)" % (where, name, program))
        return
    if relative in NO_USAGE:
        return
    text = usage.get(program)
    if "usage:" not in text.lower():
        faults.append("%s: %s: prints no usage without arguments: %s" % (where, name, text.strip()[:200]))
        return
    for option in options:
        if not re.search(r"(?<![\w-])" + re.escape(option) + r"(?![\w-])", text):
            faults.append("%s: %s: its usage does not name %s" % (where, name, option))


def check_script(where, source, words, faults):
    path = os.path.join(source, words[0])
    if not os.path.isfile(path):
        faults.append("%s: %s: no such script" % (where, words[0]))
        return
    if path.endswith(".sh"):
        done = subprocess.run(["bash", "-n", path], capture_output=True)
        if done.returncode != 0:
            faults.append("%s: %s: bash -n fails: %s" % (where, words[0], done.stderr.decode().strip()))
            return
    mode = words[1] if len(words) > 1 and re.match(r"^[a-z][a-z0-9-]*$", words[1]) else None
    if mode is None:
        return
    with open(path, encoding="utf-8", errors="replace") as f:
        header = [line for line in f.read().split("\n")[:40] if line.startswith("#")]
    if not any(re.search(re.escape(words[0]) + r"\s+" + re.escape(mode) + r"\b", line) for line in header):
        faults.append("%s: %s: its usage lines name no mode %s" % (where, words[0], mode))


def check_commands(source, build):
    readme = os.path.join(source, "README.md")
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    faults = []
    usage = UsageCache()
    checked = 0
    for number, line in fenced_lines(text):
        words = command_words(line)
        if not words:
            continue
        where = "README.md:%d" % number
        first = words[0]
        parts = first.split("/")
        if parts[0] in ("build", "build-tests") and len(parts) > 1:
            options = [w.split("=")[0] for w in words[1:] if re.match(r"^--?[A-Za-z]", w)]
            check_program(where, "/".join(parts[1:]), options, build, usage, faults)
            checked += 1
        elif first.startswith("scripts/"):
            check_script(where, source, words, faults)
            checked += 1
        elif first == "cmake" and "--target" in words:
            targets = []
            for w in words[words.index("--target") + 1:]:
                if w.startswith("-"):
                    break
                targets.append(w)
            for target in targets:
                found = [os.path.relpath(p, build) for p in glob.glob(os.path.join(build, "*", target))]
                if not found:
                    faults.append("%s: %s: not in the build (%s)" % (where, target, build))
                else:
                    check_program(where, found[0], [], build, usage, faults)
            checked += 1
    if checked == 0:
        faults.append("README.md: no fenced command names a tool of the repository")
    return faults


def slug(heading):
    text = re.sub(r"[^\w\- ]", "", heading.strip().lower())
    return text.replace(" ", "-")


def anchors(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    text = re.sub(r"```.*?```", "", text, flags=re.S)
    return {slug(m.group(1)) for m in re.finditer(r"^#+\s+(.*)$", text, flags=re.M)}


def check_links(source):
    files = [os.path.join(source, "README.md")] + sorted(glob.glob(os.path.join(source, "docs", "*.md")))
    faults = []
    for path in files:
        if not os.path.isfile(path):
            faults.append("%s: missing" % os.path.relpath(path, source))
            continue
        with open(path, encoding="utf-8") as f:
            text = f.read()
        shown = os.path.relpath(path, source)
        # Code blocks and code spans hold no links; their lines are kept for the numbers.
        text = re.sub(r"```.*?```", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
        text = re.sub(r"`[^`\n]*`", "``", text)
        for m in re.finditer(r"\[[^\]\n]*\]\(([^)\s]+)\)", text):
            target = m.group(1)
            if re.match(r"^[a-z][a-z0-9+.-]*:", target):
                continue
            number = text.count("\n", 0, m.start()) + 1
            file_part, _, anchor = target.partition("#")
            resolved = os.path.normpath(os.path.join(os.path.dirname(path), file_part)) if file_part else path
            if not os.path.exists(resolved):
                faults.append("%s:%d: link %s: no such file" % (shown, number, target))
            elif anchor and resolved.endswith(".md") and anchor not in anchors(resolved):
                faults.append("%s:%d: link %s: no heading #%s in %s" % (shown, number, target, anchor,
                                                                       os.path.relpath(resolved, source)))
    return faults


def main(argv):
    if len(argv) == 4 and argv[1] == "commands":
        faults = check_commands(argv[2], argv[3])
    elif len(argv) == 3 and argv[1] == "links":
        faults = check_links(argv[2])
    else:
        sys.stderr.write("usage: readme_check.py commands SOURCE BUILD | links SOURCE\n")
        return 2
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
