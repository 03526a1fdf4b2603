"""A pyftpdlib FTP server on 127.0.0.1 that lies in its replies, for tests.

Usage: hostile_ftp.py ROOT USER PASSWORD LOG PWD_REPLY LIST_BYTES [LIST_MODE]

Serves ROOT to USER like loopback_ftp.py, and writes every command line it
receives to LOG, one a line, with CR, LF and NUL inside a line shown as \\r,
\\n and \\0. PWD_REPLY, when not empty, is the reply to every PWD, with the
escapes \\r, \\n and \\0 turned into those bytes. LIST_BYTES, when not 0,
makes every LIST send that many bytes of made-up entries, 32 bytes each.
LIST_MODE changes what a LIST does:
  drip       sends one byte of a listing every 0.1 s, for ever
  nopasv     knows no EPSV and answers PASV with a port where nothing listens
  noconnect  says it opens the data connection for LIST and never does
  names      lists names holding CR, LF and NUL beside plain ones
  cp1252     announces no UTF8 and reads and writes names in Windows-1252
Prints the port on the first line of standard output and ends when standard
input closes.
"""
import os
import socket
import sys
import time

from pyftpdlib.handlers import BufferedIteratorProducer, FTPHandler

from ftp_peer import serve


def unescape(text):
    return text.replace("\\r", "\r").replace("\\n", "\n").replace("\\0", "\0")


def shown(text):
    return text.replace("\r", "\\r").replace("\n", "\\n").replace("\0", "\\0")


ODD_NAMES = (b"drwxr-xr-x 1 o g 0 Jan 01  2020 dir\rcr\r\n"
             b"-rw-r--r-- 1 o g 1 Jan 01  2020 c\rd.txt\r\n"
             b"-rw-r--r-- 1 o g 1 Jan 01  2020 l\nf.txt\r\n"
             b"-rw-r--r-- 1 o g 1 Jan 01  2020 n\0ul.txt\r\n"
             b"drwxr-xr-x 1 o g 0 Jan 01  2020 plain\r\n"
             b"-rw-r--r-- 1 o g 1 Jan 01  2020 plain.txt\r\n")


class Drip:
    """A producer of one byte at a time, a tenth of a second apart."""

    def more(self):
        time.sleep(0.1)
        return b"-"


def main():
    root, user, password, log_path, pwd_reply, list_bytes = sys.argv[1:7]
    mode = sys.argv[7] if len(sys.argv) > 7 else ""
    pwd_reply = unescape(pwd_reply)
    list_bytes = int(list_bytes)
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

        def collect_incoming_data(self, data):
            # Commands arrive in Windows-1252, as such a server reads them.
            if mode == "cp1252":
                data = data.decode("cp1252").encode("utf8")
            FTPHandler.collect_incoming_data(self, data)

        def send(self, data):
            # Replies go out in Windows-1252 too (they are short: sent whole).
            if mode != "cp1252":
                return FTPHandler.send(self, data)
            sent = FTPHandler.send(self, bytes(data).decode("utf8").encode("cp1252"))
            return len(data) if sent else sent

        def ftp_FEAT(self, line):
            if mode != "cp1252":
                return FTPHandler.ftp_FEAT(self, line)
            self.push("211-Features supported:\r\n SIZE\r\n")
            self.respond("211 End FEAT.")

        def ftp_EPSV(self, line):
            if mode != "nopasv":
                return FTPHandler.ftp_EPSV(self, line)
            self.respond("502 EPSV not implemented.")

        def ftp_PASV(self, line):
            if mode != "nopasv":
                return FTPHandler.ftp_PASV(self, line)
            free = socket.socket()
            free.bind(("127.0.0.1", 0))
            port = free.getsockname()[1]
            free.close()
            self.respond("227 Entering passive mode (127,0,0,1,%d,%d)." % (port >> 8, port & 0xFF))

        def ftp_LIST(self, path):
            if mode == "noconnect":
                self.respond("150 Opening the data connection, some day.")
                return path
            if mode == "drip":
                self.push_dtp_data(Drip(), isproducer=True, cmd="LIST")
                return path
            if mode == "cp1252":
                rows = []
                for name in sorted(os.listdir(path)):
                    kind = "d" if os.path.isdir(os.path.join(path, name)) else "-"
                    rows.append("%srw-r--r-- 1 o g 1 Jan 01  2020 %s\r\n" % (kind, name))
                self.push_dtp_data("".join(rows).encode("cp1252"), cmd="LIST")
                return path
            if mode == "names":
                self.push_dtp_data(ODD_NAMES, cmd="LIST")
                return path
            if not list_bytes:
                return FTPHandler.ftp_LIST(self, path)

            def lines():
                sent, n = 0, 0
                while sent < list_bytes:
                    row = ("01-01-20 10:00AM 1 %011d\r\n" % n).encode()
                    sent += len(row)
                    n += 1
                    yield row

            self.push_dtp_data(BufferedIteratorProducer(lines()), isproducer=True, cmd="LIST")
            return path

    serve(Handler, root, user, password, "hostile ftp ready")


if __name__ == "__main__":
    main()
