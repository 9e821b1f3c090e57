#!/usr/bin/env python3
"""A TCP relay on loopback that stands in for a clinic's network: every byte is held a set
time in each direction, and bytes leave in the order they came, so a round trip costs twice
the delay, as across a LAN or a VPN.

Usage: latency_relay.py --target HOST:PORT [--port N] [--delay-ms MS]

Listens on 127.0.0.1 (port N, a free one by default), prints "PORT <n>" once it listens, and
relays each connection to the target until either side closes.
"""

import argparse
import collections
import socket
import threading
import time


class Direction:
    """One direction of one connection: a reader that stamps what it receives with the time it
    may leave, and a writer that sends it then, in order."""

    def __init__(self, src, dst, delay):
        self.src, self.dst, self.delay = src, dst, delay
        self.queue = collections.deque()
        self.ready = threading.Condition()

    def start(self):
        threading.Thread(target=self.read, daemon=True).start()
        threading.Thread(target=self.write, daemon=True).start()

    def read(self):
        while True:
            try:
                data = self.src.recv(65536)
            except OSError:
                data = b""
            with self.ready:
                self.queue.append((time.monotonic() + self.delay, data))
                self.ready.notify()
            if not data:
                return

    def write(self):
        while True:
            with self.ready:
                while not self.queue:
                    self.ready.wait()
                due, data = self.queue.popleft()
            wait = due - time.monotonic()
            if wait > 0:
                time.sleep(wait)
            try:
                if not data:
                    self.dst.shutdown(socket.SHUT_WR)
                    return
                self.dst.sendall(data)
            except OSError:
                return


def relay(client, target, delay):
    try:
        server = socket.create_connection(target)
    except OSError:
        client.close()
        return
    for s in (client, server):
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    Direction(client, server, delay).start()
    Direction(server, client, delay).start()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--target", required=True)
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--delay-ms", type=float, default=0.5)
    args = ap.parse_args()
    host, port = args.target.rsplit(":", 1)
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", args.port))
    listener.listen(64)
    print("PORT %d" % listener.getsockname()[1], flush=True)
    while True:
        client, _ = listener.accept()
        relay(client, (host, int(port)), args.delay_ms / 1000.0)


if __name__ == "__main__":
    main()
