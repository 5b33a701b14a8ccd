"""Runs a built program as another user. The checkout may live in a folder
only its owner can enter (a 0700 home), so the program and the libraries it
loads from outside the system folders are copied to a temporary folder that
user can reach, and the copy finds them there."""
import os
import re
import shutil
import stat
import subprocess
import tempfile

SYSTEM_PREFIXES = ("/lib/", "/lib64/", "/usr/", "/etc/")


def private_libraries(program):
    """(name the loader asks for, resolved file) of each library `program`
    loads, its dependencies' included, from outside the system folders."""
    out = subprocess.run(["ldd", program], capture_output=True, text=True, check=True).stdout
    found = []
    for line in out.splitlines():
        if "not found" in line:
            raise AssertionError("%s: %s" % (program, line.strip()))
        m = re.match(r"\s*(\S+)\s+=>\s*(/\S+)", line)
        if m and not m.group(2).startswith(SYSTEM_PREFIXES):
            found.append((m.group(1), os.path.realpath(m.group(2))))
    return found


def reachable_temp_root():
    """The temporary folder when every user can enter it and all above it
    (TMPDIR may point into a private home), else /tmp."""
    d = os.path.realpath(tempfile.gettempdir())
    probe = d
    while True:
        if not os.stat(probe).st_mode & stat.S_IXOTH:
            return "/tmp"
        if probe == "/":
            return d
        probe = os.path.dirname(probe)


class ReachableCopy:
    """`with ReachableCopy(program) as c`: `c.program` runs with `c.env`
    (given to the child on top of its environment) from a folder every user
    can read and enter; the folder goes at the end."""

    def __init__(self, program):
        self.source = program

    def __enter__(self):
        self.folder = tempfile.mkdtemp(prefix="fennick-as-user-", dir=reachable_temp_root())
        try:
            open_dir = stat.S_IRWXU | stat.S_IRGRP | stat.S_IXGRP | stat.S_IROTH | stat.S_IXOTH
            lib = os.path.join(self.folder, "lib")
            os.mkdir(lib)
            for d in (self.folder, lib):
                os.chmod(d, open_dir)
            self.program = os.path.join(self.folder, os.path.basename(self.source))
            shutil.copyfile(self.source, self.program)
            os.chmod(self.program, open_dir)
            for name, path in private_libraries(self.source):
                copy = os.path.join(lib, name)
                shutil.copyfile(path, copy)
                os.chmod(copy, open_dir)
            self.env = {"LD_LIBRARY_PATH": lib}
        except BaseException:
            shutil.rmtree(self.folder, ignore_errors=True)
            raise
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.folder, ignore_errors=True)
