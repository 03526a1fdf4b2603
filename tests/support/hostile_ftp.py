"""A pyftpdlib FTP server on 127.0.0.1 that lies in its replies, for tests.

Usage: hostile_ftp.py ROOT USER PASSWORD LOG PWD_REPLY LIST_BYTES

Serves ROOT to USER like loopback_ftp.py, and writes every command line it
receives to LOG, one a line, with CR, LF and NUL inside a line shown as \\r,
\\n and \\0. PWD_REPLY, when not empty, is the reply to every PWD, with the
escapes \\r, \\n and \\0 turned into those bytes. LIST_BYTES, when not 0,
makes every LIST send that many bytes of made-up entries. Prints the port on
the first line of standard output and ends when standard input closes.
"""
import logging
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import BufferedIteratorProducer, FTPHandler
from pyftpdlib.servers import FTPServer


def unescape(text):
    return text.replace("\\r", "\r").replace("\\n", "\n").replace("\\0", "\0")


def shown(text):
    return text.replace("\r", "\\r").replace("\n", "\\n").replace("\0", "\\0")


def main():
    root, user, password, log_path, pwd_reply, list_bytes = sys.argv[1:7]
    pwd_reply = unescape(pwd_reply)
    list_bytes = int(list_bytes)
    logging.basicConfig(level=logging.CRITICAL)
    log = open(log_path, "a", buffering=1)

    class Handler(FTPHandler):
        def pre_process_command(self, line, cmd, arg):
            log.write(shown(line) + "\n")
            return FTPHandler.pre_process_command(self, line, cmd, arg)

        def ftp_PWD(self, line):
            if pwd_reply:
                self.respond(pwd_reply)
            else:
                FTPHandler.ftp_PWD(self, line)

        def ftp_LIST(self, path):
            if not list_bytes:
                return FTPHandler.ftp_LIST(self, path)

            def lines():
                sent, n = 0, 0
                while sent < list_bytes:
                    row = ("-rw-r--r--   1 owner    group        1234 Jan 01  2020 file%09d.txt\r\n" % n).encode()
                    sent += len(row)
                    n += 1
                    yield row

            self.push_dtp_data(BufferedIteratorProducer(lines()), isproducer=True, cmd="LIST")
            return path

    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    Handler.authorizer = authorizer
    Handler.banner = "hostile ftp ready"
    Handler.passive_ports = None
    Handler.auth_failed_timeout = 0.1
    server = FTPServer(("127.0.0.1", 0), Handler)
    print(server.address[1], flush=True)

    def watch_stdin():
        sys.stdin.read()
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    server.serve_forever(timeout=0.2)


if __name__ == "__main__":
    main()
