#!/usr/bin/env python3
"""A reference preset service for Tessorix: the protocol the plug-in speaks, on 127.0.0.1 only.

It exists for the tests and for trying the plug-in end to end on one machine. Python standard
library only; the store is an SQLite file, so a test can stop the service and start it again.

  python3 tools/presetservice/presetservice.py [--port N] [--port-file PATH] [--db PATH]
                                               [--token-ttl SECONDS]

With --port 0 (the default) the system picks a free port; the service prints
"listening on http://127.0.0.1:PORT" and writes the port to --port-file when given. It runs until
it is stopped (SIGTERM or SIGINT).

Service paths (a bearer token is required unless noted):
  POST /dev/signin             {"username"} -> {"token", "username", "exp"}; no token needed, the
                               account is created on first use (a stand-in for a real sign-in)
  POST /v2/presets/sync        the sync plan
  POST /v2/presets/batch       uploads and fetches
  POST /sharing/send           send one of the caller's presets to another account
  GET  /updates/tessorix.json  the update manifest (no token; 404 until one is set)

Control paths for tests (never recorded, no token):
  GET  /control/requests       every recorded request: method, path, headers in order, body
  POST /control/requests/clear
  POST /control/faults/clear   drops every fault not yet answered
  POST /control/faults         {"path", "faults": [fault, ...]}: the next requests to that path
                               get these answers, one each, before anything else is looked at
  POST /control/manifest       the manifest's raw text (empty: 404 again)
  POST /control/users          {"username"}: creates an account
  POST /control/token          {"username", "exp"}: mints a token with that expiry (seconds)
  POST /control/revoke         {"username"}: every token of the user is refused from now on
  GET  /control/inbox?user=N   the presets sent to N

A fault is an object; every key is optional:
  {"status": 503, "body": "...", "headers": {...}}  an answer of its own (status 200 by default)
  {"redirect": URL, "status": 302}                  a redirect to URL
  {"hang": SECONDS}                                 no answer for that long, then the connection closes
  {"delay": SECONDS, ...}                           the fault's answer, after that long
  {"drip": SECONDS, "body": "..."}                  200, the body one byte every SECONDS
  {"close_after": N, "body": "..."}                 the full Content-Length, then N bytes of the body and close
  {"length": N, "body": "..."}                      Content-Length N whatever the body's length
  {"size": N}                                       200 with a body of N bytes
"""

import argparse
import base64
import hashlib
import hmac
import json
import os
import secrets
import signal
import sqlite3
import sys
import threading
import time
import urllib.parse
import xml.etree.ElementTree as ElementTree
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

MAX_BODY = 32 * 1024 * 1024


class Store:
    """Accounts, tokens, presets and sent presets in one SQLite file, behind one lock."""

    def __init__(self, path, token_ttl):
        self.lock = threading.Lock()
        self.token_ttl = token_ttl
        self.db = sqlite3.connect(path, check_same_thread=False, isolation_level=None)
        # A store for tests and trials: written through the journal, without waiting for the disk
        # on every statement (a pass of a thousand presets would otherwise wait on a thousand syncs).
        self.db.execute("PRAGMA journal_mode=WAL")
        self.db.execute("PRAGMA synchronous=OFF")
        self.db.executescript("""
            CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT);
            CREATE TABLE IF NOT EXISTS accounts (username TEXT PRIMARY KEY, account_id TEXT NOT NULL,
                                                 cursor INTEGER NOT NULL DEFAULT 0);
            CREATE TABLE IF NOT EXISTS tokens (jti TEXT PRIMARY KEY, username TEXT NOT NULL,
                                               revoked INTEGER NOT NULL DEFAULT 0);
            CREATE TABLE IF NOT EXISTS presets (account_id TEXT, uuid TEXT, rev INTEGER, hash TEXT,
                                                name TEXT, category TEXT, pack TEXT, data TEXT,
                                                version INTEGER, updated_at TEXT,
                                                deleted INTEGER NOT NULL DEFAULT 0, seq INTEGER,
                                                PRIMARY KEY (account_id, uuid));
            CREATE TABLE IF NOT EXISTS inbox (id INTEGER PRIMARY KEY AUTOINCREMENT, recipient TEXT,
                                              sender TEXT, preset_uuid TEXT, name TEXT, data TEXT);
        """)
        secret = self.meta("secret")
        if secret is None:
            secret = secrets.token_hex(32)
            self.set_meta("secret", secret)
        self.secret = bytes.fromhex(secret)

    def meta(self, key):
        row = self.db.execute("SELECT value FROM meta WHERE key = ?", (key,)).fetchone()
        return row[0] if row else None

    def set_meta(self, key, value):
        self.db.execute("INSERT OR REPLACE INTO meta (key, value) VALUES (?, ?)", (key, value))

    # Accounts and tokens -------------------------------------------------------------------------
    def ensure_account(self, username):
        row = self.db.execute("SELECT account_id FROM accounts WHERE username = ?", (username,)).fetchone()
        if row:
            return row[0]
        account_id = "acct-" + secrets.token_hex(8)
        self.db.execute("INSERT INTO accounts (username, account_id) VALUES (?, ?)", (username, account_id))
        return account_id

    def mint(self, username, exp):
        def part(obj):
            raw = json.dumps(obj, separators=(",", ":")).encode()
            return base64.urlsafe_b64encode(raw).rstrip(b"=").decode()
        jti = secrets.token_hex(8)
        head = part({"alg": "HS256", "typ": "JWT"}) + "." + part({"sub": username, "exp": exp, "jti": jti})
        signature = hmac.new(self.secret, head.encode(), hashlib.sha256).digest()
        self.db.execute("INSERT INTO tokens (jti, username) VALUES (?, ?)", (jti, username))
        return head + "." + base64.urlsafe_b64encode(signature).rstrip(b"=").decode()

    def verify(self, token):
        """The user name the token belongs to, or None."""
        parts = token.split(".")
        if len(parts) != 3:
            return None
        expected = hmac.new(self.secret, (parts[0] + "." + parts[1]).encode(), hashlib.sha256).digest()
        try:
            signature = base64.urlsafe_b64decode(parts[2] + "=" * (-len(parts[2]) % 4))
            claims = json.loads(base64.urlsafe_b64decode(parts[1] + "=" * (-len(parts[1]) % 4)))
        except ValueError:
            return None
        if not hmac.compare_digest(signature, expected) or claims.get("exp", 0) <= time.time():
            return None
        row = self.db.execute("SELECT username, revoked FROM tokens WHERE jti = ?", (claims.get("jti"),)).fetchone()
        if row is None or row[1] or row[0] != claims.get("sub"):
            return None
        return row[0]

    def revoke(self, username):
        self.db.execute("UPDATE tokens SET revoked = 1 WHERE username = ?", (username,))

    def account(self, username):
        return self.db.execute("SELECT account_id, cursor FROM accounts WHERE username = ?", (username,)).fetchone()

    def bump(self, account_id):
        self.db.execute("UPDATE accounts SET cursor = cursor + 1 WHERE account_id = ?", (account_id,))
        return self.db.execute("SELECT cursor FROM accounts WHERE account_id = ?", (account_id,)).fetchone()[0]

    # Presets -------------------------------------------------------------------------------------
    COLUMNS = "uuid, rev, hash, name, category, pack, data, version, updated_at, deleted, seq"

    SUMMARY = "uuid, rev, hash, deleted, seq"

    def summaries(self, account_id):
        """Every preset of the account without its data, by uuid (what a plan needs)."""
        rows = self.db.execute("SELECT " + self.SUMMARY + " FROM presets WHERE account_id = ?", (account_id,))
        return {row[0]: dict(zip(self.SUMMARY.split(", "), row)) for row in rows}

    def preset(self, account_id, uuid):
        """One preset with its data, or None."""
        row = self.db.execute("SELECT " + self.COLUMNS + " FROM presets WHERE account_id = ? AND uuid = ?",
                              (account_id, uuid)).fetchone()
        return dict(zip(self.COLUMNS.split(", "), row)) if row else None

    def store_preset(self, account_id, upload, rev):
        seq = self.bump(account_id)
        self.db.execute("INSERT OR REPLACE INTO presets (account_id, " + self.COLUMNS + ") "
                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?)",
                        (account_id, upload["uuid"], rev, upload.get("hash", ""), upload.get("name", ""),
                         upload.get("category", "User"), upload.get("pack", "User"), upload.get("data", ""),
                         int(upload.get("version", 1)), upload.get("updatedAt", ""), seq))

    def delete_preset(self, account_id, uuid):
        seq = self.bump(account_id)
        self.db.execute("UPDATE presets SET deleted = 1, seq = ? WHERE account_id = ? AND uuid = ?",
                        (seq, account_id, uuid))


def is_preset_document(data):
    if not isinstance(data, str) or "<!DOCTYPE" in data.upper() or "<!ENTITY" in data.upper():
        return False
    try:
        return ElementTree.fromstring(data.encode()).tag.lower() == "tessorixstate"
    except ElementTree.ParseError:
        return False


class Refused(Exception):
    def __init__(self, status, answer):
        super().__init__(status)
        self.status = status
        self.answer = answer


def strict_json(text):
    """The request body as a JSON object, as a strict server reads it (no NaN, no control
    characters in strings, no invalid escapes)."""
    def no_constants(name):
        raise ValueError(name)
    try:
        value = json.loads(text, parse_constant=no_constants)
    except ValueError:
        raise Refused(400, {"error": "malformed JSON"})
    if not isinstance(value, dict):
        raise Refused(400, {"error": "expected an object"})
    return value


def expect(condition, message):
    if not condition:
        raise Refused(400, {"error": message})


class Service:
    def __init__(self, store):
        self.store = store
        self.lock = threading.Lock()
        self.requests = []
        self.faults = {}

    # Control -------------------------------------------------------------------------------------
    def take_fault(self, path):
        with self.lock:
            queue = self.faults.get(path)
            return queue.pop(0) if queue else None

    def record(self, method, path, headers, body):
        with self.lock:
            self.requests.append({"method": method, "path": path, "headers": headers, "body": body})

    def control(self, method, path, query, body):
        store = self.store
        if method == "GET" and path == "/control/requests":
            with self.lock:
                return 200, list(self.requests)
        if method == "GET" and path == "/control/inbox":
            user = query.get("user", [""])[0]
            with store.lock:
                rows = store.db.execute("SELECT sender, preset_uuid, name FROM inbox WHERE recipient = ? ORDER BY id",
                                        (user,)).fetchall()
            return 200, [{"sender": r[0], "presetUuid": r[1], "name": r[2]} for r in rows]
        if method != "POST":
            return 404, {"error": "no such path"}
        if path == "/control/manifest":
            with store.lock:
                store.set_meta("manifest", body)
            return 200, {}
        if path == "/control/requests/clear":
            with self.lock:
                self.requests.clear()
            return 200, {}
        if path == "/control/faults/clear":
            with self.lock:
                self.faults.clear()
            return 200, {}
        request = strict_json(body)
        if path == "/control/faults":
            with self.lock:
                self.faults.setdefault(request["path"], []).extend(request["faults"])
            return 200, {}
        with store.lock:
            if path == "/control/users":
                return 200, {"accountId": store.ensure_account(request["username"])}
            if path == "/control/token":
                store.ensure_account(request["username"])
                return 200, {"token": store.mint(request["username"], request["exp"])}
            if path == "/control/revoke":
                store.revoke(request["username"])
                return 200, {}
        return 404, {"error": "no such path"}

    # The service ---------------------------------------------------------------------------------
    def handle(self, method, path, headers, body):
        store = self.store
        if method == "GET" and path == "/updates/tessorix.json":
            with store.lock:
                manifest = store.meta("manifest")
            return (200, manifest) if manifest else (404, {"error": "no manifest"})
        if method != "POST":
            return 404, {"error": "no such path"}
        if path == "/dev/signin":
            request = strict_json(body)
            username = request.get("username")
            expect(isinstance(username, str) and username.strip(), "username missing")
            with store.lock:
                store.ensure_account(username)
                exp = int(time.time()) + store.token_ttl
                return 200, {"token": store.mint(username, exp), "username": username, "exp": exp}

        auth = headers.get("Authorization", "")
        with store.lock:
            username = store.verify(auth[len("Bearer "):]) if auth.startswith("Bearer ") else None
        if username is None:
            return 401, {"error": "unauthorized"}
        request = strict_json(body)
        with store.lock:
            account_id = store.ensure_account(username)
            if path == "/v2/presets/sync":
                return 200, self.plan(account_id, request)
            if path == "/v2/presets/batch":
                return 200, self.batch(account_id, request)
            if path == "/sharing/send":
                return self.send(username, account_id, request)
        return 404, {"error": "no such path"}

    def plan(self, account_id, request):
        store = self.store
        expect(request.get("protocol") == 2, "protocol must be 2")
        cursor = request.get("cursor")
        presets = request.get("presets")
        tombstones = request.get("tombstones")
        expect(isinstance(cursor, int) and isinstance(presets, list) and isinstance(tombstones, list), "bad plan request")

        server = store.summaries(account_id)
        acked = []
        for tombstone in tombstones:
            expect(isinstance(tombstone, dict) and isinstance(tombstone.get("uuid"), str), "bad tombstone")
            uuid = tombstone["uuid"]
            if uuid in server and not server[uuid]["deleted"]:
                store.delete_preset(account_id, uuid)
            acked.append(uuid)

        server = store.summaries(account_id)
        upload, download, deleted, seen = [], [], [], set()
        for preset in presets:
            expect(isinstance(preset, dict) and isinstance(preset.get("uuid"), str)
                   and isinstance(preset.get("rev"), int) and isinstance(preset.get("dirty"), bool), "bad preset entry")
            uuid, rev, dirty = preset["uuid"], preset["rev"], preset["dirty"]
            seen.add(uuid)
            known = server.get(uuid)
            if known is None:
                upload.append(uuid)
            elif known["deleted"]:
                if uuid not in acked:
                    deleted.append(uuid)
            elif rev == known["rev"]:
                if dirty:
                    upload.append(uuid)
            elif known["rev"] > rev and not dirty:
                download.append({"uuid": uuid})
            else:
                upload.append(uuid)

        for uuid, known in server.items():
            if uuid not in seen and not known["deleted"] and known["seq"] > cursor:
                download.append({"uuid": uuid})

        account = store.db.execute("SELECT cursor FROM accounts WHERE account_id = ?", (account_id,)).fetchone()
        return {"serverCursor": account[0], "accountId": account_id, "upload": upload,
                "download": download, "deleted": deleted, "tombstonesAck": acked}

    def batch(self, account_id, request):
        store = self.store
        uploads = request.get("uploads", [])
        fetch = request.get("fetch", [])
        expect(isinstance(uploads, list) and isinstance(fetch, list), "bad batch request")

        results = []
        for upload in uploads:
            expect(isinstance(upload, dict) and isinstance(upload.get("uuid"), str)
                   and isinstance(upload.get("baseRev"), int), "bad upload")
            uuid = upload["uuid"]
            if not is_preset_document(upload.get("data")):
                results.append({"uuid": uuid, "status": "invalid"})
                continue
            known = store.preset(account_id, uuid)
            expected = 0 if known is None or known["deleted"] else known["rev"]
            if upload["baseRev"] == expected:
                rev = (known["rev"] if known else 0) + 1
                store.store_preset(account_id, upload, rev)
                # The client's hash is kept as it was sent, never recomputed.
                results.append({"uuid": uuid, "status": "ok", "rev": rev, "hash": upload.get("hash", "")})
            else:
                results.append({"uuid": uuid, "status": "conflict", "rev": known["rev"], "hash": known["hash"]})

        fetched = []
        for uuid in fetch:
            known = store.preset(account_id, uuid) if isinstance(uuid, str) else None
            if known and not known["deleted"]:
                fetched.append({"uuid": uuid, "name": known["name"], "category": known["category"],
                                "pack": known["pack"], "data": known["data"], "version": known["version"],
                                "updatedAt": known["updated_at"], "rev": known["rev"]})

        cursor = store.db.execute("SELECT cursor FROM accounts WHERE account_id = ?", (account_id,)).fetchone()[0]
        return {"serverCursor": cursor, "results": results, "presets": fetched}

    def send(self, username, account_id, request):
        store = self.store
        recipient = request.get("recipientUsername")
        uuid = request.get("presetUuid")
        for field, value in (("recipientUsername", recipient), ("presetUuid", uuid)):
            if not isinstance(value, str) or not value.strip():
                return 400, {"details": [{"message": "must not be blank", "path": [field]}]}
        if store.account(recipient) is None:
            return 404, {"message": "No such user"}
        known = store.preset(account_id, uuid) if isinstance(uuid, str) else None
        if known is None or known["deleted"]:
            return 400, {"error": "That preset is not in your account."}
        store.db.execute("INSERT INTO inbox (recipient, sender, preset_uuid, name, data) VALUES (?, ?, ?, ?, ?)",
                         (recipient, username, uuid, known["name"], known["data"]))
        return 201, {"sent": True}


def make_handler(service, stopping):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def reply(self, status, payload, extra_headers=None, length=None, close=False):
            data = payload if isinstance(payload, bytes) else (
                payload.encode() if isinstance(payload, str) else json.dumps(payload).encode())
            self.send_response(status)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(data) if length is None else length))
            for key, value in (extra_headers or {}).items():
                self.send_header(key, value)
            if close:
                self.send_header("Connection", "close")
                self.close_connection = True
            self.end_headers()
            return data

        def wait(self, seconds):
            deadline = time.time() + float(seconds)
            while time.time() < deadline and not stopping.is_set():
                time.sleep(0.05)

        def answer_fault(self, fault):
            if "hang" in fault:
                self.wait(fault["hang"])
                self.close_connection = True
                return
            if "delay" in fault:
                self.wait(fault["delay"])
            body = fault.get("body", "")
            if "size" in fault:
                body = "x" * int(fault["size"])
            status = int(fault.get("status", 200))
            if "redirect" in fault:
                self.wfile.write(self.reply(fault.get("status", 302), b"", {"Location": fault["redirect"]}))
                return
            if "drip" in fault:
                data = self.reply(status, body, close=True)
                for i in range(len(data)):
                    if stopping.is_set():
                        break
                    self.wfile.write(data[i:i + 1])
                    self.wfile.flush()
                    time.sleep(float(fault["drip"]))
                return
            if "close_after" in fault:
                data = self.reply(status, body, close=True)
                self.wfile.write(data[:int(fault["close_after"])])
                return
            data = self.reply(status, body, fault.get("headers"), length=fault.get("length"),
                              close="length" in fault)
            self.wfile.write(data)

        def serve(self, method):
            url = urllib.parse.urlsplit(self.path)
            length = int(self.headers.get("Content-Length", 0) or 0)
            if length > MAX_BODY:
                self.wfile.write(self.reply(413, {"error": "too large"}, close=True))
                return
            raw = self.rfile.read(length) if length > 0 else b""
            try:
                body = raw.decode("utf-8")
            except UnicodeDecodeError:
                self.wfile.write(self.reply(400, {"error": "not UTF-8"}))
                return

            try:
                if url.path.startswith("/control/"):
                    status, payload = service.control(method, url.path, urllib.parse.parse_qs(url.query), body)
                else:
                    service.record(method, url.path, [[k, v] for k, v in self.headers.items()], body)
                    fault = service.take_fault(url.path)
                    if fault is not None:
                        self.answer_fault(fault)
                        return
                    status, payload = service.handle(method, url.path, self.headers, body)
            except Refused as refused:
                status, payload = refused.status, refused.answer
            except (KeyError, TypeError, ValueError) as error:
                status, payload = 400, {"error": "bad request: " + type(error).__name__}
            self.wfile.write(self.reply(status, payload))

        def do_GET(self):
            try:
                self.serve("GET")
            except (BrokenPipeError, ConnectionResetError):
                pass

        def do_POST(self):
            try:
                self.serve("POST")
            except (BrokenPipeError, ConnectionResetError):
                pass

    return Handler


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file")
    parser.add_argument("--db", default=":memory:")
    parser.add_argument("--token-ttl", type=int, default=3600)
    args = parser.parse_args()

    stopping = threading.Event()
    service = Service(Store(args.db, args.token_ttl))
    server = ThreadingHTTPServer(("127.0.0.1", args.port), make_handler(service, stopping))
    server.daemon_threads = True
    port = server.server_address[1]

    def stop(*_):
        stopping.set()
        threading.Thread(target=server.shutdown, daemon=True).start()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)

    print("listening on http://127.0.0.1:%d" % port, flush=True)
    if args.port_file:
        temp = args.port_file + ".tmp"
        with open(temp, "w") as f:
            f.write(str(port))
        os.replace(temp, args.port_file)

    server.serve_forever(poll_interval=0.1)
    server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
