#!/usr/bin/python3
"""A real SMTP server on 127.0.0.1 for the test-mail tests.

Listens on a free port, prints "PORT <n>" once it accepts connections, and appends one
JSON object per line to --log for every connection, AUTH attempt, message received and
QUIT (logged before it is answered):
    {"event": "connection"}
    {"event": "auth", "mechanism": "LOGIN", "success": true}
    {"event": "message", "mail_from": "...", "rcpt_tos": [...], "data": "<base64>"}
    {"event": "quit"}
It stops when its standard input closes, so it never outlives the test.

Modes:
    plain     SMTP with AUTH PLAIN and LOGIN offered in clear, no TLS
    starttls  SMTP offering STARTTLS with a self-signed certificate; AUTH only after it
    smtps     SMTP over TLS from the first byte, same certificate
    silent    accepts connections and never says a word
    mute-after-data
              plain, but once a message has been received (and logged) it never
              answers the "." that ends it
    mute-after-quit
              plain, takes the message (250 after the ".") but never answers QUIT
"""

import argparse
import asyncio
import base64
import collections
import json
import logging
import os
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

# Long enough for a 10,000-character sender in MAIL FROM and in the From line.
LIMIT = 65536

# The modes that speak SMTP in clear.
PLAIN_MODES = ("plain", "mute-after-data", "mute-after-quit")


class RoomySMTP(SMTP):
    line_length_limit = LIMIT
    command_size_limit = LIMIT
    command_size_limits = collections.defaultdict(lambda: LIMIT)

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        # The base clears the per-command limits; keep ours as the default.
        self.command_size_limits = collections.defaultdict(lambda: LIMIT)

    def connection_made(self, transport):
        self.event_handler.log.write({"event": "connection"})
        super().connection_made(transport)


class Log:
    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()

    def write(self, record):
        with self.lock, open(self.path, "a", encoding="utf-8") as f:
            f.write(json.dumps(record) + "\n")


class Handler:
    def __init__(self, log, mute_after_data=False, mute_after_quit=False):
        self.log = log
        self.mute_after_data = mute_after_data
        self.mute_after_quit = mute_after_quit

    async def handle_DATA(self, server, session, envelope):
        self.log.write({
            "event": "message",
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "data": base64.b64encode(envelope.original_content).decode("ascii"),
        })
        if self.mute_after_data:
            await asyncio.Event().wait()  # until the server stops
        return "250 OK"

    async def handle_QUIT(self, server, session, envelope):
        self.log.write({"event": "quit"})
        if self.mute_after_quit:
            await asyncio.Event().wait()  # until the server stops
        return "221 Bye"


def make_authenticator(log, user, password):
    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login == user.encode()
              and auth_data.password == password.encode())
        log.write({"event": "auth", "mechanism": mechanism, "success": ok})
        # Not handled: the server itself answers 235 or 535.
        return AuthResult(success=ok, handled=False, auth_data=auth_data)
    return authenticate


def self_signed_context(directory):
    key = os.path.join(directory, "key.pem")
    cert = os.path.join(directory, "cert.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec",
                    "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-keyout", key, "-out", cert, "-days", "1",
                    "-subj", "/CN=127.0.0.1"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)
    return context


async def silent_client(reader, writer):
    await reader.read()  # until the client gives up
    writer.close()


async def serve(args, sock):
    loop = asyncio.get_running_loop()
    log = Log(args.log)
    if args.mode == "silent":
        server = await asyncio.start_server(silent_client, sock=sock)
    else:
        with tempfile.TemporaryDirectory() as directory:
            context = (None if args.mode in PLAIN_MODES else self_signed_context(directory))

        def factory():
            return RoomySMTP(
                Handler(log, mute_after_data=args.mode == "mute-after-data",
                        mute_after_quit=args.mode == "mute-after-quit"),
                hostname="kestrelwatch-test",
                authenticator=make_authenticator(log, args.user, args.password),
                auth_require_tls=context is not None,
                auth_exclude_mechanism=args.exclude,
                tls_context=context if args.mode == "starttls" else None,
                loop=loop)

        server = await loop.create_server(
            factory, sock=sock, ssl=context if args.mode == "smtps" else None)

    print("PORT %d" % sock.getsockname()[1], flush=True)
    stopped = asyncio.Event()
    threading.Thread(target=lambda: (sys.stdin.read(), loop.call_soon_threadsafe(stopped.set)),
                     daemon=True).start()
    await stopped.wait()
    server.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode",
                        choices=list(PLAIN_MODES) + ["starttls", "smtps", "silent"],
                        default="plain")
    parser.add_argument("--user", default="")
    parser.add_argument("--password", default="")
    parser.add_argument("--log", required=True)
    parser.add_argument("--exclude", action="append", default=[],
                        help="an AUTH mechanism not to offer (PLAIN or LOGIN)")
    args = parser.parse_args()
    # The failures the tests provoke (refused TLS, dropped connections) are expected.
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)
    warnings.simplefilter("ignore")

    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.bind(("127.0.0.1", 0))
    sock.listen(16)
    asyncio.run(serve(args, sock))


if __name__ == "__main__":
    main()
