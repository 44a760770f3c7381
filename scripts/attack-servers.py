#!/usr/bin/env python3
"""Hostile clients against a server of this system on loopback, printing what held.

  attack-servers.py HOST PORT PID [--path /] [--method GET] [--slow N] [--seconds S]

HOST:PORT is the server (kvtr42-appserver, kvtr42-webviewer, portalservice), PID its process (for
its memory figures). The attacks, in turn:
  slow      N connections idle and N sending a request head a byte a second, while a good client
            asks PATH every 100 ms: its answers' times (median, 99th percentile, most) and failures;
  connects  200 clients connecting at once, ten times: the connect times and the kernel's count of
            listen-queue overflows;
  chunked   two unsigned chunked bodies of 256 MiB: the answer and the server's peak memory;
  headers   one request of a million headers: the answer and the server's peak memory.
"""
import argparse
import socket
import threading
import time


def vm(pid, name):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith(name + ":"):
                    return int(line.split()[1]) // 1024
    except OSError:
        pass
    return -1


def listen_overflows():
    with open("/proc/net/netstat") as f:
        lines = f.read().splitlines()
    for names, values in zip(lines[0::2], lines[1::2]):
        if names.startswith("TcpExt:"):
            table = dict(zip(names.split()[1:], values.split()[1:]))
            return int(table.get("ListenOverflows", 0))
    return 0


def good_request(host, port, method, path, timeout=10.0):
    start = time.monotonic()
    try:
        with socket.create_connection((host, port), timeout=timeout) as s:
            s.settimeout(timeout)
            s.sendall(f"{method} {path} HTTP/1.1\r\nHost: {host}\r\nContent-Length: 0\r\nConnection: close\r\n\r\n".encode())
            answer = s.recv(64)
            if not answer.startswith(b"HTTP/1."):
                return None
    except OSError:
        return None
    return time.monotonic() - start


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(len(values) * p))] if values else float("nan")


def slow(args):
    stop = threading.Event()
    sockets = []
    for i in range(2 * args.slow):
        try:
            s = socket.create_connection((args.host, args.port), timeout=5)
        except OSError:
            continue
        if i % 2:
            s.sendall(b"POST / HTTP/1.1\r\nX-Slow: ")
        sockets.append((s, i % 2 == 1))

    def trickle():
        while not stop.is_set():
            for s, trickling in sockets:
                if trickling:
                    try:
                        s.send(b"a", socket.MSG_DONTWAIT)
                    except OSError:
                        pass
            stop.wait(1.0)

    thread = threading.Thread(target=trickle)
    thread.start()
    time.sleep(0.5)
    times, failed = [], 0
    end = time.monotonic() + args.seconds
    while time.monotonic() < end:
        t = good_request(args.host, args.port, args.method, args.path)
        if t is None:
            failed += 1
        else:
            times.append(t)
        time.sleep(0.1)
    stop.set()
    thread.join()
    for s, _ in sockets:
        s.close()
    print(f"slow: {len(sockets)} slow connections; good client {len(times)} answered, {failed} failed; "
          f"median {percentile(times, 0.5) * 1000:.1f} ms, p99 {percentile(times, 0.99) * 1000:.1f} ms, "
          f"most {max(times, default=float('nan')) * 1000:.1f} ms")


def connects(args):
    before = listen_overflows()
    times = []
    for _ in range(10):
        results = []

        def one():
            start = time.monotonic()
            try:
                s = socket.create_connection((args.host, args.port), timeout=10)
                results.append(time.monotonic() - start)
                s.close()
            except OSError:
                pass

        threads = [threading.Thread(target=one) for _ in range(200)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        times += results
        time.sleep(0.2)
    print(f"connects: {len(times)} of 2000 connected; median {percentile(times, 0.5) * 1000:.1f} ms, "
          f"p99 {percentile(times, 0.99) * 1000:.1f} ms; listen-queue overflows {listen_overflows() - before}")


def chunked(args):
    before = vm(args.pid, "VmRSS")
    answers = []

    def one():
        try:
            s = socket.create_connection((args.host, args.port), timeout=30)
            s.sendall(f"POST {args.path} HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n".encode())
            chunk = b"100000\r\n" + b"x" * (1 << 20) + b"\r\n"
            for _ in range(256):
                s.sendall(chunk)
            s.sendall(b"0\r\n\r\n")
            answers.append(s.recv(64)[:12])
        except OSError as e:
            try:
                answers.append(s.recv(64)[:12] or repr(e))
            except OSError:
                answers.append(repr(e))

    start = time.monotonic()
    threads = [threading.Thread(target=one) for _ in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    print(f"chunked: 2 x 256 MiB unsigned in {time.monotonic() - start:.1f} s: {answers}; server RSS before "
          f"{before} MiB, after {vm(args.pid, 'VmRSS')} MiB, peak {vm(args.pid, 'VmHWM')} MiB")


def headers(args):
    start = time.monotonic()
    try:
        s = socket.create_connection((args.host, args.port), timeout=30)
        s.sendall(f"POST {args.path} HTTP/1.1\r\n".encode())
        block = "".join(f"X-H{i}: v\r\n" for i in range(1000)).encode()
        for _ in range(1000):
            s.sendall(block)
        s.sendall(b"\r\n")
        answer = s.recv(64)[:12]
    except OSError as e:
        try:
            answer = s.recv(64)[:12] or repr(e)
        except OSError:
            answer = repr(e)
    print(f"headers: a million headers in {time.monotonic() - start:.1f} s: {answer}; server RSS "
          f"{vm(args.pid, 'VmRSS')} MiB, peak {vm(args.pid, 'VmHWM')} MiB")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("host")
    parser.add_argument("port", type=int)
    parser.add_argument("pid", type=int)
    parser.add_argument("--path", default="/")
    parser.add_argument("--method", default="GET")
    parser.add_argument("--slow", type=int, default=150)
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--only", default="slow,connects,chunked,headers")
    args = parser.parse_args()
    for name in args.only.split(","):
        {"slow": slow, "connects": connects, "chunked": chunked, "headers": headers}[name](args)


if __name__ == "__main__":
    main()
