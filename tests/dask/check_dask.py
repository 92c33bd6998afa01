#!/usr/bin/python3
"""Starts a Dask scheduler and two workers on 127.0.0.1 (free ports), runs vantle-dask-scan over
the test images and the fuzz regressions, and checks that the gathered records are exactly those
of a local `vantle-cli scan`. Everything started here is stopped at the end.

usage: check_dask.py VANTLE_CLI VANTLE_DASK_SCAN MAKE_TEST_IMAGES CORPUS_DIR...
"""

import os
import socket
import subprocess
import sys
import tempfile
import time

PYTHON = "/usr/bin/python3"


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def stop(processes):
    for p in processes:
        if p.poll() is None:
            p.terminate()
    deadline = time.monotonic() + 10
    for p in processes:
        try:
            p.wait(timeout=max(0.1, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()


def main():
    cli, driver, make_images, *corpora = sys.argv[1:]
    views = "info,file-header,sections,imports"
    processes = []
    with tempfile.TemporaryDirectory() as tmp:
        images = os.path.join(tmp, "images")
        os.mkdir(images)
        subprocess.run([make_images, images], check=True)
        roots = [images] + corpora
        try:
            port = free_port()
            address = f"tcp://127.0.0.1:{port}"
            log = open(os.path.join(tmp, "dask.log"), "wb")
            processes.append(subprocess.Popen(
                ["dask-scheduler", "--host", "127.0.0.1", "--port", str(port), "--no-dashboard"],
                stdout=log, stderr=subprocess.STDOUT, cwd=tmp))
            for i in range(2):
                processes.append(subprocess.Popen(
                    ["dask-worker", address, "--host", "127.0.0.1", "--nthreads", "1", "--no-dashboard",
                     "--local-directory", os.path.join(tmp, f"worker{i}"), "--name", f"worker{i}"],
                    stdout=log, stderr=subprocess.STDOUT, cwd=tmp))
            from distributed import Client
            with Client(address, timeout=60) as client:
                client.wait_for_workers(2, timeout=60)
            run = subprocess.run([PYTHON, driver, "--scheduler", address, "--shards", "5", "--vantle-cli", cli,
                                  "--views", views, "--jobs", "1"] + roots,
                                 capture_output=True, timeout=300)
        finally:
            stop(processes)
        if run.returncode != 0:
            print("vantle-dask-scan failed:", run.returncode, run.stderr.decode(errors="replace"))
            return 1
        local = subprocess.run([cli, "scan", "--views", views, "--jobs", "2"] + roots,
                               capture_output=True, check=True)
    gathered = run.stdout.splitlines()
    expected = local.stdout.splitlines()
    if sorted(gathered) != sorted(expected):
        print(f"the gathered records differ from a local scan: {len(gathered)} against {len(expected)} lines")
        return 1
    if len(set(gathered)) != len(gathered) or not gathered:
        print("a record twice, or none")
        return 1
    print(f"{len(gathered)} records gathered from 5 shards on 2 workers, as a local scan gives them")
    return 0


if __name__ == "__main__":
    sys.exit(main())
