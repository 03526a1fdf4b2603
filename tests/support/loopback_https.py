"""An HTTPS server on 127.0.0.1 for tests, with a certificate nobody trusts.

Usage: loopback_https.py FOLDER BODYFILE

Makes a throwaway self-signed certificate for 127.0.0.1 in FOLDER (with the
openssl tool), answers every GET with the HTML in BODYFILE, and appends the
path of each request it read to FOLDER/requests, one a line: a client that
refused the certificate never got as far as a request. Prints its port on
the first line of standard output and ends when standard input closes (so
the server never outlives the test that started it).
"""
import http.server
import os
import ssl
import subprocess
import sys
import threading


def make_certificate(folder):
    key = os.path.join(folder, "key.pem")
    cert = os.path.join(folder, "cert.pem")
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
         "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1",
         "-addext", "subjectAltName=IP:127.0.0.1"],
        check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return cert, key


def main():
    folder, body_file = sys.argv[1:3]
    cert, key = make_certificate(folder)
    with open(body_file, "rb") as f:
        body = f.read()
    log_path = os.path.join(folder, "requests")
    open(log_path, "w").close()
    lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            with lock, open(log_path, "a") as log:
                log.write(self.path + "\n")
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    class Server(http.server.ThreadingHTTPServer):
        daemon_threads = True

        def handle_error(self, request, client_address):
            # A client that drops the handshake is what the tests expect.
            pass

    server = Server(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    # The handshake runs in the connection's own thread: a client that
    # stalls in it holds up nobody else.
    server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    print(server.server_address[1], flush=True)

    def watch_stdin():
        sys.stdin.read()
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    server.serve_forever(poll_interval=0.2)


if __name__ == "__main__":
    main()
