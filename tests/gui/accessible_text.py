#!/usr/bin/python3
"""Usage: accessible_text.py APPLICATION

Prints what a screen reader finds in the application's windows, one line per
object that has text or a value: "role: text" (the name where the object has no
text interface) and "role: value" for a progress bar on screen. Exit code 1 when the
application is not on the accessibility bus."""
import sys

import pyatspi


def text_of(accessible):
    try:
        text = accessible.queryText()
        return text.getText(0, text.characterCount)
    except NotImplementedError:
        return accessible.name


def walk(accessible, out):
    role = accessible.getRoleName()
    if accessible.getRole() == pyatspi.ROLE_PROGRESS_BAR:
        # A hidden bar stays in the tree; a screen reader skips it.
        if accessible.getState().contains(pyatspi.STATE_SHOWING):
            out.append(f"{role}: {accessible.queryValue().currentValue:g}")
    else:
        text = text_of(accessible)
        if text:
            out.append(f"{role}: {text}")
    for child in accessible:
        if child is not None:
            walk(child, out)


def main():
    desktop = pyatspi.Registry.getDesktop(0)
    for application in desktop:
        if application is not None and application.name == sys.argv[1]:
            lines = []
            walk(application, lines)
            print("\n".join(line.replace("\n", "\\n") for line in lines))
            return 0
    return 1


sys.exit(main())
