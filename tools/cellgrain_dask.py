#!/usr/bin/python3
"""Runs one cellgrain-cli command over a Dask cluster and merges the shards, so that standard
output, standard error and the exit status are those of one cellgrain-cli process.

    cellgrain_dask.py SCHEDULER [--shards N] [--cli PATH] [--merge-option OPTION]...
                      -- COMMAND [ARGUMENTS AND OPTIONS] FILE...

SCHEDULER is the scheduler's address (tcp://host:8786) or a scheduler file (JSON). Each of the N
shards (default: twice the workers' threads) is one task that runs `cellgrain-cli COMMAND ...
--shard K/N` on a worker: the binary (--cli, default cellgrain-cli on the worker's PATH) and every
FILE (a list given with --files-from too) must be at the same path on every worker, such as a
shared folder. The tasks' records come back to this process, which runs `cellgrain-cli merge`
with the --merge-option options (-0, --jsonl, --csv, --save-text PATH, ...) over them.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import uuid


def run_shard(cli, arguments, index, count):
    """One shard on the worker: its exit status, its records and its standard error."""
    done = subprocess.run([cli, *arguments, "--shard", f"{index}/{count}", "--no-progress"],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    return done.returncode, done.stdout, done.stderr


def scheduler_address(scheduler):
    if os.path.isfile(scheduler):
        with open(scheduler, encoding="utf-8") as file:
            return json.load(file)["address"]
    return scheduler


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("scheduler")
    parser.add_argument("--shards", type=int, default=0)
    parser.add_argument("--cli", default="cellgrain-cli")
    parser.add_argument("--merge-cli", default=None,
                        help="the cellgrain-cli that merges here (default: --cli)")
    parser.add_argument("--merge-option", action="append", default=[])
    parser.add_argument("--timeout", type=float, default=None,
                        help="seconds to wait for the cluster and the shards")
    argv = sys.argv[1:]
    if "--" not in argv or argv.index("--") == len(argv) - 1:
        parser.error("no cellgrain-cli command given after --")
    options = parser.parse_args(argv[:argv.index("--")])
    arguments = argv[argv.index("--") + 1:]

    from distributed import Client  # only once the command line is known good

    with Client(scheduler_address(options.scheduler), timeout=options.timeout) as client:
        count = options.shards
        if count < 1:
            threads = sum(client.nthreads().values())
            count = max(1, 2 * threads)
        run = uuid.uuid4().hex
        futures = [client.submit(run_shard, options.cli, arguments, k, count, pure=False,
                                 key=f"cellgrain-shard-{run}-{k}") for k in range(1, count + 1)]
        try:
            results = client.gather(futures)
        except Exception as error:  # pylint: disable=broad-except
            print(f"cellgrain_dask.py: a shard failed on its worker: {error!r}", file=sys.stderr)
            return 1

    with tempfile.TemporaryDirectory(prefix="cellgrain-shards-") as folder:
        files = []
        for index, (status, records, errors) in enumerate(results, start=1):
            if status != 0:
                # A usage error, a stopped or failed shard: told as the shard told it.
                sys.stderr.buffer.write(errors)
                return status
            path = os.path.join(folder, f"{index}.jsonl")
            with open(path, "wb") as file:
                file.write(records)
            files.append(path)
        merge = options.merge_cli or options.cli
        return subprocess.run([merge, "merge", *options.merge_option, *files],
                              check=False).returncode


if __name__ == "__main__":
    sys.exit(main())
