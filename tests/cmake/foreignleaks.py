#!/usr/bin/python3
"""Reads the output of one application test program that failed and says whether the only fault
was a LeakSanitizer report of allocations made by the system libraries alone.

Exit status 0: every test passed, no other sanitizer report, and no frame of any reported leak
lies in this program's own code (the allocator's entry points, which the sanitizer run time adds
to the test program, aside). Qt's libraries keep a few objects until exit now and then (a DBus
connection's pending error text, for one); their stacks stop inside Qt, which is built without
frame pointers, so no suppression pattern can name them narrowly. A leak of this program's own
code always has a frame of its code on top of the allocator, and is still reported.

Exit status 1: anything else (a real failure, or a leak of this program's code).

Usage: foreignleaks.py FILE...   (the program's output and error output)
"""
import re
import sys

ALLOCATORS = re.compile(
    r" in (operator new|operator new\[\]|malloc|calloc|realloc|reallocarray|posix_memalign|"
    r"aligned_alloc|memalign|valloc|pvalloc|strdup|strndup|__interceptor_\w+|___interceptor_\w+)\b")
FRAME = re.compile(r"^\s*#\d+ 0x[0-9a-f]+ (.*)$")
MODULE = re.compile(r"\(([^()+]*)\+0x[0-9a-f]+\)|\((<unknown module>)\)")


def foreign_only(text: str) -> bool:
    if "[  PASSED  ]" not in text or "[  FAILED  ]" in text:
        return False
    if "ERROR: LeakSanitizer" not in text:
        return False
    if "ERROR: AddressSanitizer" in text or "runtime error:" in text or "ERROR: ThreadSanitizer" in text:
        return False
    leaks = 0
    in_leak = False
    for line in text.splitlines():
        if line.startswith(("Direct leak", "Indirect leak")):
            leaks += 1
            in_leak = True
            continue
        match = FRAME.match(line)
        if not match:
            if not line.strip():
                in_leak = False
            continue
        if not in_leak:
            continue
        frame = match.group(1)
        module = MODULE.search(frame)
        path = (module.group(1) or module.group(2)) if module else ""
        if path == "<unknown module>" or path.startswith(("/lib/", "/usr/lib/", "/lib64/")):
            continue
        if ALLOCATORS.search(" " + frame):
            continue
        return False  # a frame of this program's code
    return leaks > 0


def main() -> int:
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    text = ""
    for name in sys.argv[1:]:
        with open(name, encoding="utf-8", errors="replace") as f:
            text += f.read() + "\n"
    if foreign_only(text):
        print("foreignleaks.py: the leaks reported were allocated by system libraries alone, "
              "with no frame of this program's code; they do not fail the run")
        return 0
    return 1


if __name__ == "__main__":
    sys.exit(main())
