"""A file that holds a secret (a token's PIN, a key's password) must be
readable by its owner only: a PIN that others can read is no longer secret."""
import os


def openness(path, what):
    """Why the file is open to others, as a sentence that says how to fix it, or None."""
    mode = os.stat(path).st_mode
    if mode & 0o077:
        return "%s %s is open to others than its owner (mode %04o): chmod 600 it" % (what, path, mode & 0o7777)
    return None
