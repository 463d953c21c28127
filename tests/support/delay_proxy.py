#!/usr/bin/env python3
"""A TCP proxy on 127.0.0.1 that delays each direction by a fixed time, for measuring round trips.

usage: delay_proxy.py --to PORT --delay SECONDS [--connect LOG] [--arrivals LOG]

Prints "port N" when ready. With --connect it is an HTTP proxy instead: each connection begins
with a CONNECT request, whose target is appended to LOG as a line and answered with 200, and the
tunnel then goes to 127.0.0.1:PORT whatever the target. With --arrivals, the moment each chunk
from a client arrives (time.monotonic(), the clock of CLOCK_MONOTONIC) is appended to LOG as a
line. Every connection is passed to 127.0.0.1:PORT; each chunk read from
either side is written to the other side DELAY seconds after it arrived, in order, so that a
round trip takes twice DELAY on top of the real one. A new connection carries nothing for one
round trip, as TCP's handshake would take on such a link.
"""
import argparse
import asyncio
import sys
import time


async def pipe(reader, writer, delay, arrived=None):
    loop = asyncio.get_running_loop()
    queue = asyncio.Queue()

    async def deliver():
        while True:
            due, chunk = await queue.get()
            wait = due - loop.time()
            if wait > 0:
                await asyncio.sleep(wait)
            if chunk is None:
                writer.close()
                return
            writer.write(chunk)
            await writer.drain()

    sender = asyncio.ensure_future(deliver())
    try:
        while True:
            chunk = await reader.read(65536)
            if arrived and chunk:
                arrived()
            queue.put_nowait((loop.time() + delay, chunk or None))
            if not chunk:
                break
        await sender
    except (ConnectionError, OSError):
        sender.cancel()
        writer.close()


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--to", type=int, required=True)
    parser.add_argument("--delay", type=float, required=True)
    parser.add_argument("--connect")
    parser.add_argument("--arrivals")
    options = parser.parse_args()

    def arrived():
        with open(options.arrivals, "a") as log:
            log.write("%.6f\n" % time.monotonic())

    async def handle(client_reader, client_writer):
        await asyncio.sleep(2 * options.delay)
        if options.connect:
            try:
                request = await client_reader.readuntil(b"\r\n\r\n")
            except (asyncio.IncompleteReadError, asyncio.LimitOverrunError):
                client_writer.close()
                return
            method, target = request.split(b" ")[:2]
            if method != b"CONNECT":
                client_writer.close()
                return
            with open(options.connect, "a") as log:
                log.write(target.decode() + "\n")
            client_writer.write(b"HTTP/1.1 200 Connection established\r\n\r\n")
        try:
            server_reader, server_writer = await asyncio.open_connection("127.0.0.1", options.to)
        except OSError:
            client_writer.close()
            return
        await asyncio.gather(pipe(client_reader, server_writer, options.delay,
                                  arrived if options.arrivals else None),
                             pipe(server_reader, client_writer, options.delay),
                             return_exceptions=True)

    server = await asyncio.start_server(handle, "127.0.0.1", 0)
    print("port", server.sockets[0].getsockname()[1], flush=True)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    sys.exit(asyncio.run(main()))
