"""Runs one of the project's check scripts on a small tree of files written for the test."""
import os
import subprocess
import sys
import tempfile


def run_on_tree(script, files):
    """Writes `files` (path to text) under a temporary root, runs `script` on that root, and
    gives back its exit status and what it wrote to standard error."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as file:
                file.write(text)
        done = subprocess.run([sys.executable, script, root], capture_output=True, text=True)
        return done.returncode, done.stderr
