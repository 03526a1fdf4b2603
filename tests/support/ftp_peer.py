"""What the test FTP servers share: one user's folder served by pyftpdlib on a
free port of 127.0.0.1, the port printed on the first line of standard
output, and an end when standard input closes (so that a server never
outlives the test that started it).
"""
import logging
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.servers import FTPServer


def serve(handler, root, user, password, banner):
    logging.basicConfig(level=logging.CRITICAL)
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    handler.authorizer = authorizer
    handler.banner = banner
    handler.passive_ports = None
    handler.auth_failed_timeout = 0.1
    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.address[1], flush=True)

    def watch_stdin():
        sys.stdin.read()
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    server.serve_forever(timeout=0.2)
