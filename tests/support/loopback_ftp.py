"""A pyftpdlib FTP server on 127.0.0.1 for tests.

Usage: loopback_ftp.py ROOT USER PASSWORD

Serves ROOT to USER with full rights on a free port, prints that port on the
first line of standard output, and ends when standard input closes (so the
server never outlives the test that started it).
"""
import sys

from pyftpdlib.handlers import FTPHandler

from ftp_peer import serve


def main():
    root, user, password = sys.argv[1:4]
    serve(FTPHandler, root, user, password, "loopback ftp ready")


if __name__ == "__main__":
    main()
