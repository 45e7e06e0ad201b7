#!/usr/bin/env python3
"""Times corvane in each run mode on generated packets, against a plain copy and read of
the same input bytes, and writes the figures to <build>/bench/results.{txt,json}.

  tools/bench.py                 # 10 MB and 100 MB packets, 1,000 and 10,000 replies
  tools/bench.py --large         # also the 1 GB packets (needs about 4 GB of free disk)
  tools/bench.py --quick         # one small size, few runs: checks that the bench works

The build directory (default build-bench) is configured as an optimised build and built
first unless --no-build is given. Every timed run gets fresh inputs: the generated packet is
copied into a run directory untimed, since corvane deletes what it consumed (and refuses an
input that has other names, so a hard link will not do). Wall time comes from around fork and wait, peak memory
from the child's rusage.
"""

import argparse
import json
import random
import os
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path

SOURCE = Path(__file__).resolve().parent.parent
MB = 1 << 20
BBS_ID = "BENCH"


def log(*parts):
    print(*parts, file=sys.stderr, flush=True)


def timed(argv, cwd=None, stdout=None, stdin=subprocess.DEVNULL, rss=True):
    """Runs argv; returns (seconds, peak RSS in bytes or None, exit status).

    The peak comes from GNU time (-f %M), which forks from a small process: the rusage
    of a child spawned straight from Python carries Python's own memory from before exec.
    """
    rss_file = None
    if rss:
        rss_file = Path(cwd or ".") / ".peak-rss"
        argv = ["/usr/bin/time", "-q", "-f", "%M", "-o", str(rss_file)] + list(argv)
    start = time.perf_counter()
    proc = subprocess.Popen(argv, cwd=cwd, stdin=stdin, stdout=stdout,
                            stderr=subprocess.STDOUT if stdout else None)
    code = proc.wait()
    seconds = time.perf_counter() - start
    peak = None
    if rss_file:
        peak = int(rss_file.read_text().split()[-1]) * 1024
        rss_file.unlink()
    return seconds, peak, code


def child_timer(out_path, argv):
    """Inside a tmux pane: runs argv on the pane's terminal and writes its figures."""
    seconds, rss, code = timed(argv, cwd=os.path.dirname(out_path), stdin=None)
    Path(out_path + ".tmp").write_text(json.dumps({"seconds": seconds, "rss": rss, "code": code}))
    os.rename(out_path + ".tmp", out_path)
    return 0


def sync():
    os.sync()


def fresh_dir(path):
    if path.exists():
        shutil.rmtree(path)
    path.mkdir(parents=True)


class RunDir:
    """A program directory: a link to corvane, corvane.CFG naming packet/ and reply/."""

    def __init__(self, root, corvane):
        self.root = root
        fresh_dir(root)
        self.program = root / "corvane"
        os.symlink(corvane, self.program)
        self.packet = root / "packet"
        self.reply = root / "reply"
        (root / "corvane.CFG").write_bytes(
            f"{self.packet}/\r\n{self.reply}/\r\n".encode())

    def prepare(self, packet_files=(), reply_files=()):
        for d in (self.packet, self.reply):
            fresh_dir(d)
        for f in self.root.glob(BBS_ID + ".INF"):
            f.unlink()
        # Copied, not linked: every mode refuses an input that has other names.
        for directory, files in ((self.packet, packet_files), (self.reply, reply_files)):
            for f in files:
                shutil.copyfile(f, directory / f.name)
        sync()

    def argv(self, mode):
        return [str(self.program), BBS_ID, mode]


def median(values):
    return statistics.median(values) if values else float("nan")


def run_plain(run_dir, mode, prepare, runs, check, measure_rss=True):
    times, rss = [], []
    for _ in range(runs):
        prepare()
        log_path = run_dir.root / "stdout.txt"
        with open(log_path, "wb") as out:
            seconds, peak, code = timed(run_dir.argv(mode), cwd=run_dir.root, stdout=out,
                                        rss=measure_rss)
        if code != 0:
            tail = log_path.read_bytes()[-2000:].decode("cp437", "replace")
            raise SystemExit(f"corvane {mode} ended with {code}:\n{tail}")
        check()
        times.append(seconds)
        if peak is not None:
            rss.append(peak)
    return times, rss


def run_in_tmux(run_dir, mode, prepare, runs, check, timeout):
    """Runs corvane in an 80x25 tmux pane on a private socket, timed inside the pane."""
    if not shutil.which("tmux"):
        return None, None
    socket = run_dir.root / "tmux.sock"
    result = run_dir.root / "pane-result.json"
    times, rss = [], []
    for _ in range(runs):
        prepare()
        if result.exists():
            result.unlink()
        command = [sys.executable, str(Path(__file__).resolve()), "--child-timer", str(result),
                   "--"] + run_dir.argv(mode)
        env = dict(os.environ, TERM="xterm-256color")
        subprocess.run(["tmux", "-S", str(socket), "-f", "/dev/null", "new-session", "-d",
                        "-x", "80", "-y", "25", "-c", str(run_dir.root),
                        " ".join(f"'{part}'" for part in command)],
                       check=True, env=env)
        deadline = time.monotonic() + timeout
        while not result.exists():
            if time.monotonic() > deadline:
                subprocess.run(["tmux", "-S", str(socket), "kill-server"])
                raise SystemExit(f"corvane {mode} in tmux did not end within {timeout} s")
            time.sleep(0.02)
        subprocess.run(["tmux", "-S", str(socket), "kill-server"], stderr=subprocess.DEVNULL)
        figures = json.loads(result.read_text())
        if figures["code"] != 0:
            raise SystemExit(f"corvane {mode} in tmux ended with {figures['code']}")
        check()
        times.append(figures["seconds"])
        rss.append(figures["rss"])
    return times, rss


def copy_round(source, target):
    """One round of the baselines: cp of the input to a new file in the same directory,
    the same copy flushed to disk (corvane flushes what it writes), and cat of the input to
    /dev/null. Returns the three times."""
    figures = []
    for argv in (["cp", str(source), str(target)],
                 ["sh", "-c", 'cp "$0" "$1" && sync "$1"', str(source), str(target)]):
        if target.exists():
            target.unlink()
        sync()
        seconds, _, code = timed(argv, rss=False)
        if code != 0:
            raise SystemExit("copy failed")
        figures.append(seconds)
    with open(os.devnull, "wb") as null:
        seconds, _, _ = timed(["cat", str(source)], stdout=null, rss=False)
    figures.append(seconds)
    target.unlink()
    sync()
    return figures


def output_plan(before, after):
    """What a corvane run wrote and deleted, from listings of its directories taken before
    and after: [(path, bytes)] of new files and [path] of vanished ones."""
    written = [(path, size) for path, size in after.items() if path not in before]
    deleted = [path for path in before if path not in after]
    return written, deleted


def listing(*directories):
    files = {}
    for d in directories:
        for f in d.iterdir():
            if f.is_file() and not f.name.startswith("."):
                files[f] = f.stat().st_size
    return files


def io_floor(floor_tool, root, prepare, plan, direct):
    """One run of the floor (bench/floor/io_floor.cc) below root, timed as a whole process
    as corvane is: the inputs corvane read read once, files of the sizes it wrote written as
    temporaries and flushed from a pool of threads, renamed into place, the inputs it deleted
    deleted, the directories flushed. plan holds paths relative to the run directory."""
    prepare()
    lines = [f"read {root / path}" for path in plan["reads"]]
    lines += [f"write {root / path} {size}" for path, size in plan["written"]]
    lines += [f"delete {root / path}" for path in plan["deleted"]]
    plan_file = root.parent / (root.name + ".plan")
    plan_file.write_text("\n".join(lines) + "\n")
    argv = [str(floor_tool)] + (["--direct"] if direct else []) + ["--plan", str(plan_file)]
    seconds, _, code = timed(argv, cwd=root, stdout=subprocess.DEVNULL, rss=False)
    if code != 0:
        raise SystemExit(f"the floor ended with {code}")
    return seconds


def learn_plan(run_dir, mode, prepare, reads):
    """Runs corvane once, untimed, and returns what it read (reads: the files it takes,
    relative to its run directory), wrote and deleted, for the floor to do the same file
    work."""
    prepare()
    before = listing(run_dir.root, run_dir.packet, run_dir.reply)
    with open(os.devnull, "wb") as null:
        _, _, code = timed(run_dir.argv(mode), cwd=run_dir.root, stdout=null, rss=False)
    if code != 0:
        raise SystemExit(f"corvane {mode} ended with {code}")
    after = listing(run_dir.root, run_dir.packet, run_dir.reply)
    written, deleted = output_plan(before, after)
    rel = lambda p: p.relative_to(run_dir.root)  # noqa: E731
    return {"reads": list(reads),
            "written": [(rel(p), n) for p, n in written], "deleted": [rel(p) for p in deleted]}


def memory_dir(needed_bytes):
    """A scratch directory on tmpfs with room for needed_bytes, or None."""
    shm = Path("/dev/shm")
    if not shm.is_dir() or shutil.disk_usage(shm).free < needed_bytes:
        return None
    path = shm / f"corvane-bench-{os.getpid()}"
    path.mkdir(exist_ok=True)
    return path


class ConcurrentWriter:
    """Another process writing 4 GB to the same file system while corvane runs."""

    SIZE_MB = 4096

    def __init__(self, directory):
        self.path = directory / "concurrent-writer.bin"
        self.proc = None

    def __enter__(self):
        self.proc = subprocess.Popen(
            ["dd", "if=/dev/zero", f"of={self.path}", "bs=1M", f"count={self.SIZE_MB}"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Let it fill the page cache with dirty data first, as a busy disk would be.
        time.sleep(1.0)
        return self

    def __exit__(self, *exc):
        self.proc.kill()
        self.proc.wait()
        if self.path.exists():
            self.path.unlink()
        sync()


def interleaved_rounds(run_dir, mode, prepare, check, source, runs, beside_writer, work,
                       extras=None):
    """Rounds of corvane, the three baselines of its main input, the extras and, when asked,
    corvane beside a 4 GB writer; within a round the figures run in a shuffled order (the
    same seed every time), so neither a change of the machine's load nor the one before
    favours any. extras: more figures for each round, by name, each a function that gives
    the seconds. Returns the lists of times (and corvane's peak RSS); the extras' lists go
    into extras_s."""
    plain, plain_rss, copies, synced, cats, loaded = [], [], [], [], [], []
    extras = extras or {}
    extras_s = {name: [] for name in extras}
    target = source.parent / ("copy-of-" + source.name)
    order = random.Random(1)

    def corvane():
        seconds, rss = run_plain(run_dir, mode, prepare, 1, check)
        plain.extend(seconds)
        plain_rss.extend(rss)

    def baselines():
        copy, copy_sync, cat = copy_round(source, target)
        copies.append(copy)
        synced.append(copy_sync)
        cats.append(cat)

    tasks = [corvane, baselines] + [
        (lambda name=name, figure=figure: extras_s[name].append(figure()))
        for name, figure in extras.items()]
    for _ in range(runs):
        order.shuffle(tasks)
        for task in tasks:
            task()
        if beside_writer:
            prepare()
            with ConcurrentWriter(work):
                seconds, _ = run_plain(run_dir, mode, lambda: None, 1, check,
                                       measure_rss=False)
            loaded += seconds
    if extras:
        return plain, plain_rss, copies, synced, cats, loaded, extras_s
    return plain, plain_rss, copies, synced, cats, loaded


def generate(packetgen, directory, args):
    fresh_dir(directory)
    subprocess.run([str(packetgen), "--dir", str(directory), "--bbs-id", BBS_ID] + args,
                   check=True, stdout=subprocess.DEVNULL)


def bench_bw_qwk(results, tools, work, label, size, message_size, runs, terminal,
                 beside_writer=False):
    source = work / f"bw-{message_size}-{label}"
    log(f"generating Blue Wave packet {label}, {message_size} messages")
    generate(tools["packetgen"], source, ["--kind", "bw", "--size", str(size),
                                          "--message-size", message_size, "--seed", "1"])
    files = [source / (BBS_ID + ext) for ext in (".INF", ".MIX", ".FTI", ".DAT")]
    dat = source / (BBS_ID + ".DAT")
    dat_bytes = dat.stat().st_size
    messages = (source / (BBS_ID + ".FTI")).stat().st_size // 186
    run_dir = RunDir(work / "run", tools["corvane"])

    def prepare():
        run_dir.prepare(packet_files=files)

    def check():
        out = run_dir.packet / "MESSAGES.DAT"
        if not out.exists() or out.stat().st_size < 128 * (messages + 1):
            raise SystemExit("BW-QWK left no complete MESSAGES.DAT")
        if (run_dir.packet / (BBS_ID + ".DAT")).exists():
            raise SystemExit("BW-QWK did not consume the .DAT")

    # The same file work with nothing converted (the floor, two ways of writing), and the
    # conversion and the floor with no disk to wait for.
    plan = learn_plan(run_dir, "BW-QWK", prepare, [Path("packet") / f.name for f in files])
    floor_dir = RunDir(work / "floor", tools["corvane"])
    floor_prepare = lambda: floor_dir.prepare(packet_files=files)  # noqa: E731
    extras = {
        "floor": lambda: io_floor(tools["floor"], floor_dir.root, floor_prepare, plan, False),
        "floor_direct": lambda: io_floor(tools["floor"], floor_dir.root, floor_prepare, plan,
                                         True),
    }
    packet_bytes = sum(f.stat().st_size for f in files)
    memory_root = memory_dir(4 * packet_bytes)
    if memory_root is not None:
        memory_source = memory_root / "packet"
        fresh_dir(memory_source)
        for f in files:
            shutil.copyfile(f, memory_source / f.name)
        memory_run = RunDir(memory_root / "run", tools["corvane"])
        memory_floor = RunDir(memory_root / "floor", tools["corvane"])
        memory_files = [memory_source / f.name for f in files]

        def memory_figure():
            seconds, _ = run_plain(memory_run, "BW-QWK",
                                   lambda: memory_run.prepare(packet_files=memory_files), 1,
                                   lambda: None, measure_rss=False)
            shutil.rmtree(memory_run.packet)
            return seconds[0]

        def memory_floor_figure():
            seconds = io_floor(tools["floor"], memory_floor.root,
                               lambda: memory_floor.prepare(packet_files=memory_files), plan,
                               False)
            shutil.rmtree(memory_floor.packet)
            return seconds
        extras["tmpfs"] = memory_figure
        extras["tmpfs_floor"] = memory_floor_figure

    log(f"  BW-QWK plain, the floor both ways, tmpfs, cp, cp + sync, cat, shuffled x{runs}"
        + (", and beside a 4 GB writer" if beside_writer else ""))
    plain, plain_rss, copies, synced, cats, loaded, extras_s = interleaved_rounds(
        run_dir, "BW-QWK", prepare, check, dat, runs, beside_writer, work, extras)
    if memory_root is not None:
        shutil.rmtree(memory_root)
    qwk_bytes = (run_dir.packet / "MESSAGES.DAT").stat().st_size
    term, term_rss = (None, None)
    if terminal:
        log(f"  BW-QWK in tmux x{runs}")
        term, term_rss = run_in_tmux(run_dir, "BW-QWK", prepare, runs, check,
                                     timeout=60 + 30 * median(plain))
    shutil.rmtree(run_dir.root)
    shutil.rmtree(floor_dir.root)
    shutil.rmtree(source)
    row = {
        "mode": "BW-QWK", "messages_kind": message_size, "label": label,
        "dat_bytes": dat_bytes, "messages": messages, "messages_dat_bytes": qwk_bytes,
        "runs": runs, "plain_s": plain, "plain_rss": plain_rss, "copy_s": copies,
        "copy_sync_s": synced, "cat_s": cats, "terminal_s": term, "terminal_rss": term_rss,
        "beside_writer_s": loaded, "floor_buffered_s": extras_s["floor"],
        "floor_direct_s": extras_s["floor_direct"], "tmpfs_s": extras_s.get("tmpfs", []),
        "tmpfs_floor_s": extras_s.get("tmpfs_floor", []),
    }
    summarise(row)
    results.append(row)


def bench_replies(results, tools, work, replies, runs, beside_writer=False):
    for mode, kind in (("REP-BW", "rep"), ("BW-REP", "upi")):
        source = work / f"{kind}-{replies}"
        log(f"generating {replies} replies ({kind}) for {mode}")
        generate(tools["packetgen"], source, ["--kind", kind, "--replies", str(replies),
                                              "--conferences", "20", "--seed", "1"])
        inf = source / (BBS_ID + ".INF")
        reply_files = [f for f in sorted(source.iterdir()) if f != inf]
        main_input = source / (BBS_ID + (".MSG" if mode == "REP-BW" else ".UPI"))
        input_bytes = sum(f.stat().st_size for f in reply_files)
        run_dir = RunDir(work / "run", tools["corvane"])

        def prepare():
            run_dir.prepare(packet_files=[inf], reply_files=reply_files)

        def check():
            if mode == "REP-BW":
                upi = run_dir.reply / (BBS_ID + ".UPI")
                if not upi.exists() or upi.stat().st_size != 55 + 184 * replies:
                    raise SystemExit("REP-BW wrote no complete .UPI")
            else:
                msg = run_dir.reply / (BBS_ID + ".MSG")
                if not msg.exists() or msg.stat().st_size < 128 * (2 * replies + 1):
                    raise SystemExit("BW-REP wrote no complete .MSG")

        # The reply floor: the same files read, written, flushed, renamed and deleted.
        reads = [Path("packet") / inf.name] + [
            Path("reply") / f.name for f in (reply_files if mode == "BW-REP" else [main_input])]
        plan = learn_plan(run_dir, mode, prepare, reads)
        floor_dir = RunDir(work / "floor", tools["corvane"])
        floor_prepare = lambda: floor_dir.prepare(  # noqa: E731
            packet_files=[inf], reply_files=reply_files)
        extras = {"floor": lambda: io_floor(tools["floor"], floor_dir.root, floor_prepare,
                                            plan, False)}
        log(f"  {mode} plain, the reply floor and the copies, shuffled x{runs}")
        plain, plain_rss, copies, synced, cats, loaded, extras_s = interleaved_rounds(
            run_dir, mode, prepare, check, main_input, runs, beside_writer, work, extras)
        shutil.rmtree(run_dir.root)
        shutil.rmtree(floor_dir.root)
        shutil.rmtree(source)
        row = {
            "mode": mode, "label": f"{replies} replies", "replies": replies,
            "input_bytes": input_bytes, "runs": runs, "plain_s": plain, "plain_rss": plain_rss,
            "copy_s": copies, "copy_sync_s": synced, "cat_s": cats, "copy_of": main_input.name,
            "beside_writer_s": loaded, "reply_floor_s": extras_s["floor"],
        }
        summarise(row)
        results.append(row)


def bench_small_packet(results, tools, work, runs):
    source = work / "bw-10"
    generate(tools["packetgen"], source, ["--kind", "bw", "--messages", "10", "--seed", "1"])
    files = sorted(source.iterdir())
    run_dir = RunDir(work / "run", tools["corvane"])
    log(f"10-message packet x{runs}")
    prepare = lambda: run_dir.prepare(packet_files=files)  # noqa: E731
    # Timed without the GNU time wrapper, whose own start would count; memory apart.
    plain, _ = run_plain(run_dir, "BW-QWK", prepare, runs, lambda: None, measure_rss=False)
    _, plain_rss = run_plain(run_dir, "BW-QWK", prepare, 3, lambda: None)
    shutil.rmtree(run_dir.root)
    shutil.rmtree(source)
    row = {"mode": "BW-QWK", "label": "10 messages", "messages": 10, "runs": runs,
           "plain_s": plain, "plain_rss": plain_rss}
    summarise(row)
    results.append(row)


def bench_qwk_bw(results, tools, work, label, size, runs):
    """QWK-BW on the QWK packet BW-QWK makes of a generated Blue Wave packet, against BW-QWK
    on that Blue Wave packet: the same messages both ways, in the same rounds in a shuffled
    order, on the work directory's disk and, where it has room, on tmpfs."""
    source = work / f"qwkbw-{label}"
    log(f"generating {label} for QWK-BW")
    generate(tools["packetgen"], source, ["--kind", "bw", "--size", str(size), "--seed", "1"])
    blue_wave = sorted(source.iterdir())
    run_dir = RunDir(work / "run", tools["corvane"])
    run_dir.prepare(packet_files=blue_wave)
    seconds, _, code = timed(run_dir.argv("BW-QWK"), cwd=run_dir.root, stdout=subprocess.DEVNULL,
                             rss=False)
    if code != 0:
        raise SystemExit(f"BW-QWK ended with {code}")
    qwk_dir = work / f"qwk-{label}"
    fresh_dir(qwk_dir)
    for name in ("MESSAGES.DAT", "CONTROL.DAT"):
        shutil.copyfile(run_dir.packet / name, qwk_dir / name)
    qwk = sorted(qwk_dir.iterdir())
    messages = (run_dir.packet / "MESSAGES.DAT").stat().st_size

    def check_qwk():
        if not (run_dir.packet / (BBS_ID + ".FTI")).exists():
            raise SystemExit("QWK-BW wrote no .FTI")

    def figure(where, mode, files, check):
        def run():
            t, r = run_plain(where, mode, lambda: where.prepare(packet_files=files), 1, check)
            times[(where.root, mode)] += t
            rss[(where.root, mode)] += r
        return run

    figures = [figure(run_dir, "QWK-BW", qwk, check_qwk),
               figure(run_dir, "BW-QWK", blue_wave, lambda: None)]
    memory_root = memory_dir(4 * sum(f.stat().st_size for f in blue_wave + qwk))
    memory_run = None
    if memory_root is not None:
        memory_run = RunDir(memory_root / "qwk-bw-run", tools["corvane"])
        copies = {}
        for name, files in (("bw", blue_wave), ("qwk", qwk)):
            fresh_dir(memory_root / name)
            copies[name] = [memory_root / name / f.name for f in files]
            for f in files:
                shutil.copyfile(f, memory_root / name / f.name)
        figures += [figure(memory_run, "QWK-BW", copies["qwk"], lambda: None),
                    figure(memory_run, "BW-QWK", copies["bw"], lambda: None)]
    times = {(r, m): [] for r in (run_dir.root, memory_run and memory_run.root) for m in ("QWK-BW", "BW-QWK")}
    rss = {key: [] for key in times}
    log(f"  QWK-BW and BW-QWK{', also on tmpfs' if memory_run else ''}, shuffled x{runs}")
    order = random.Random(1)
    for _ in range(runs):
        order.shuffle(figures)
        for run in figures:
            run()
    shutil.rmtree(run_dir.root)
    if memory_root is not None:
        shutil.rmtree(memory_root)
    shutil.rmtree(source)
    shutil.rmtree(qwk_dir)
    disk = run_dir.root
    row = {"mode": "QWK-BW", "label": label, "messages_bytes": messages, "runs": runs,
           "plain_s": times[(disk, "QWK-BW")], "plain_rss": rss[(disk, "QWK-BW")],
           "bw_qwk_s": times[(disk, "BW-QWK")], "bw_qwk_rss": rss[(disk, "BW-QWK")]}
    summarise(row)
    row["bw_qwk_median_s"] = median(row["bw_qwk_s"])
    row["ratio_to_bw_qwk"] = row["plain_median_s"] / row["bw_qwk_median_s"]
    if memory_run is not None:
        row["tmpfs_s"] = times[(memory_run.root, "QWK-BW")]
        row["tmpfs_bw_qwk_s"] = times[(memory_run.root, "BW-QWK")]
        row["tmpfs_rss"] = rss[(memory_run.root, "QWK-BW")]
        row["tmpfs_ratio_to_bw_qwk"] = median(row["tmpfs_s"]) / median(row["tmpfs_bw_qwk_s"])
    results.append(row)


def bench_archive(results, tools, work, size, runs):
    """corvane convert of a packet archive against unzip of it plus zip of the QWK files."""
    source = work / "archive-source"
    log("generating a Blue Wave packet for the archive form")
    generate(tools["packetgen"], source, ["--kind", "bw", "--size", str(size), "--seed", "1"])
    su1 = work / (BBS_ID + ".SU1")
    subprocess.run(["zip", "-q", "-j", str(su1)] + sorted(str(p) for p in source.iterdir()), check=True)
    shutil.rmtree(source)
    out = work / "archive-out"
    fresh_dir(out)
    env = dict(os.environ, TMPDIR=str(work), XDG_DATA_HOME=str(work / "xdg"))
    converted = out / (BBS_ID + ".QWK")
    members = work / "archive-members"
    # All cores, and two (taskset -c 0,1) where the machine has more: corvane and unzip + zip
    # held alike, in the same rounds.
    pinnings = {"all": []}
    if (os.cpu_count() or 1) > 2 and shutil.which("taskset"):
        pinnings["two"] = ["taskset", "-c", "0,1"]
    convert = {name: [] for name in pinnings}
    baseline = {name: [] for name in pinnings}
    log(f"  corvane convert / unzip + zip x{runs}, on {' and '.join(pinnings)} cores")
    unpacked = work / "archive-unzipped"
    again = work / "again.zip"
    for _ in range(runs):
        for name, pin in pinnings.items():
            for leftover in out.iterdir():
                leftover.unlink()
            sync()
            start = time.perf_counter()
            subprocess.run(pin + [str(tools["corvane"]), "convert", str(su1), "-o", str(out),
                                  "--quiet"], check=True, env=env)
            convert[name].append(time.perf_counter() - start)
            fresh_dir(members)
            subprocess.run(["unzip", "-q", "-o", str(converted), "-d", str(members)], check=True)
            fresh_dir(unpacked)
            if again.exists():
                again.unlink()
            sync()
            start = time.perf_counter()
            subprocess.run(pin + ["unzip", "-q", "-o", str(su1), "-d", str(unpacked)], check=True)
            subprocess.run(pin + ["zip", "-q", "-j", str(again)] +
                           sorted(str(p) for p in members.iterdir()), check=True)
            baseline[name].append(time.perf_counter() - start)
    row = {"mode": "archive", "archive_bytes": su1.stat().st_size,
           "unpacked_bytes": sum(p.stat().st_size for p in unpacked.iterdir()),
           "output_bytes": converted.stat().st_size, "runs": runs,
           "convert_s": convert["all"], "unzip_zip_s": baseline["all"],
           "convert_median_s": median(convert["all"]),
           "unzip_zip_median_s": median(baseline["all"])}
    row["ratio"] = row["convert_median_s"] / row["unzip_zip_median_s"]
    if "two" in pinnings:
        row.update({"two_cores_convert_s": convert["two"], "two_cores_unzip_zip_s": baseline["two"],
                    "two_cores_convert_median_s": median(convert["two"]),
                    "two_cores_unzip_zip_median_s": median(baseline["two"])})
        row["two_cores_ratio"] = (row["two_cores_convert_median_s"] /
                                  row["two_cores_unzip_zip_median_s"])
    for path in (su1, again):
        path.unlink()
    results.append(row)


def summarise(row):
    row["plain_median_s"] = median(row["plain_s"])
    row["peak_rss_mb"] = max(row["plain_rss"]) / MB
    if row.get("copy_s"):
        row["copy_median_s"] = median(row["copy_s"])
        row["cat_median_s"] = median(row["cat_s"])
        row["ratio_to_copy"] = row["plain_median_s"] / row["copy_median_s"]
        row["copy_sync_median_s"] = median(row["copy_sync_s"])
        row["ratio_to_synced_copy"] = row["plain_median_s"] / row["copy_sync_median_s"]
    if "dat_bytes" in row:
        mb = row["dat_bytes"] / MB
        row["mb_per_s"] = mb / row["plain_median_s"]
        row["ms_per_mb"] = 1000 * row["plain_median_s"] / mb
    if "replies" in row:
        row["us_per_reply"] = 1e6 * row["plain_median_s"] / row["replies"]
    if row.get("reply_floor_s"):
        row["reply_floor_median_s"] = median(row["reply_floor_s"])
        row["ratio_to_reply_floor"] = row["plain_median_s"] / row["reply_floor_median_s"]
    if row.get("floor_buffered_s"):
        # The floor is the faster of its two ways of writing, by median.
        row["floor_buffered_median_s"] = median(row["floor_buffered_s"])
        row["floor_direct_median_s"] = median(row["floor_direct_s"])
        row["floor_median_s"] = min(row["floor_buffered_median_s"], row["floor_direct_median_s"])
        row["ratio_to_floor"] = row["plain_median_s"] / row["floor_median_s"]
        row["floor_ratio_to_copy"] = row["floor_median_s"] / row["copy_median_s"]
    if row.get("tmpfs_s"):
        row["tmpfs_median_s"] = median(row["tmpfs_s"])
        row["tmpfs_ratio_to_copy"] = row["tmpfs_median_s"] / row["copy_median_s"]
    if row.get("tmpfs_floor_s"):
        row["tmpfs_floor_median_s"] = median(row["tmpfs_floor_s"])
        row["ratio_to_tmpfs_floor"] = row["tmpfs_median_s"] / row["tmpfs_floor_median_s"]
    if row.get("beside_writer_s"):
        row["beside_writer_median_s"] = median(row["beside_writer_s"])
        row["beside_writer_ratio"] = row["beside_writer_median_s"] / row["plain_median_s"]
    if row.get("terminal_s"):
        row["terminal_median_s"] = median(row["terminal_s"])
        row["terminal_ratio"] = row["terminal_median_s"] / row["plain_median_s"]
        row["terminal_peak_rss_mb"] = max(row["terminal_rss"]) / MB


def table(results, cores):
    load = ", ".join(f"{x:.1f}" for x in os.getloadavg())
    lines = [f"corvane benchmark, {cores} cores, load average {load}, "
             f"{time.strftime('%Y-%m-%d %H:%M')}",
             "times in seconds (median of the runs); size is the .DAT; x copy = corvane / cp of "
             "the .DAT;",
             "x sync = corvane / (cp + sync of the copy); MB/s and ms/MB per MB of .DAT; "
             "tmux = in an 80x25 pane, x plain = tmux / plain",
             "",
             "BW-QWK      .DAT size    msgs   median  copy    +sync   cat     x copy x sync "
             "MB/s    ms/MB  RSS MB  tmux    x plain"]
    for r in results:
        if r["mode"] == "BW-QWK" and "dat_bytes" in r:
            term = (f"{r['terminal_median_s']:7.3f} {r['terminal_ratio']:6.2f}"
                    if r.get("terminal_median_s") else "      -      -")
            lines.append(
                f"{r['messages_kind']:<8} {r['dat_bytes'] / MB:9.1f}M {r['messages']:8d} "
                f"{r['plain_median_s']:7.3f} {r['copy_median_s']:7.3f} "
                f"{r['copy_sync_median_s']:7.3f} {r['cat_median_s']:7.3f} "
                f"{r['ratio_to_copy']:6.2f} {r['ratio_to_synced_copy']:6.2f} "
                f"{r['mb_per_s']:7.1f} {r['ms_per_mb']:6.2f} "
                f"{r['peak_rss_mb']:7.1f} {term}")
    floors = [r for r in results if r.get("floor_median_s")]
    if floors:
        lines += ["", "BW-QWK against the floor: the same file work with nothing converted "
                  "(bench/floor/io_floor.cc: the inputs",
                  "read once, files of the sizes corvane wrote written in 1 MB blocks, flushed "
                  "from a thread pool, renamed,",
                  "the inputs deleted, the directories flushed), through the page cache with "
                  "early device writes (buffered)",
                  "or with MESSAGES.DAT by O_DIRECT (direct); floor = the faster. tmpfs: both "
                  "on tmpfs (buffered floor).",
                  "x floor and x tmpfs floor are the pass/fail figures; x copy is context only.",
                  "kind        .DAT size  corvane buffer  direct  x floor  tmpfs   tmpfs fl "
                  "x tmpfs fl  floor x copy"]
        for r in floors:
            memory = (f"{r['tmpfs_median_s']:7.3f} {r['tmpfs_floor_median_s']:7.3f}  "
                      f"{r['ratio_to_tmpfs_floor']:6.2f}   "
                      if r.get("tmpfs_floor_median_s") else "      -       -       -    ")
            lines.append(f"{r['messages_kind']:<8} {r['dat_bytes'] / MB:9.1f}M "
                         f"{r['plain_median_s']:7.3f} {r['floor_buffered_median_s']:7.3f} "
                         f"{r['floor_direct_median_s']:7.3f} {r['ratio_to_floor']:6.2f}  "
                         f"{memory}  {r['floor_ratio_to_copy']:6.2f}")
    loaded = [r for r in results if r.get("beside_writer_median_s") and "dat_bytes" in r]
    if loaded:
        lines += ["", "BW-QWK beside a process writing 4 GB to the same file system",
                  "kind        .DAT size  quiet   beside  x quiet"]
        for r in loaded:
            lines.append(f"{r['messages_kind']:<8} {r['dat_bytes'] / MB:9.1f}M "
                         f"{r['plain_median_s']:7.3f} {r['beside_writer_median_s']:7.3f} "
                         f"{r['beside_writer_ratio']:6.2f}")
    for kind in ("typical", "small"):
        rows = [r for r in results if r.get("messages_kind") == kind]
        if len(rows) > 1:
            spread = max(r["ms_per_mb"] for r in rows) / min(r["ms_per_mb"] for r in rows) - 1
            rss = max(r["peak_rss_mb"] for r in rows) - min(r["peak_rss_mb"] for r in rows)
            lines.append(f"{kind}: time per MB varies {100 * spread:.1f}% across sizes, "
                         f"peak RSS varies {rss:.2f} MB")
    lines += ["", "replies (floor: the same files read, written, flushed from a thread pool, "
              "renamed and deleted)",
              "replies                 median  per reply  floor   x floor copy    RSS MB  "
              "beside a writer"]
    for r in results:
        if "replies" in r:
            beside = (f"{r['beside_writer_median_s']:7.3f}" if r.get("beside_writer_median_s")
                      else "      -")
            floor = (f"{r['reply_floor_median_s']:7.3f} {r['ratio_to_reply_floor']:6.2f} "
                     if r.get("reply_floor_median_s") else "      -      - ")
            lines.append(f"{r['mode']:<7} {r['replies']:6d} replies {r['plain_median_s']:7.3f} "
                         f"{r['us_per_reply']:8.1f}us {floor} {r['copy_median_s']:7.4f} "
                         f"{r['peak_rss_mb']:7.1f}  {beside}   (copy of {r['copy_of']})")
    qwk_bw = [r for r in results if r["mode"] == "QWK-BW"]
    if qwk_bw:
        lines += ["", "QWK-BW on the QWK packet BW-QWK made, against BW-QWK on the same messages",
                  "(medians of the same shuffled rounds; tmpfs: both on /dev/shm)",
                  "packet   MESSAGES.DAT   QWK-BW  BW-QWK  x BW-QWK  RSS MB   tmpfs: QWK-BW  BW-QWK  x BW-QWK"]
        for r in qwk_bw:
            tmpfs = (f"         {median(r['tmpfs_s']):7.3f} {median(r['tmpfs_bw_qwk_s']):7.3f} "
                     f"{r['tmpfs_ratio_to_bw_qwk']:8.2f}" if r.get("tmpfs_s") else "         -")
            lines.append(f"{r['label']:<8} {r['messages_bytes'] / MB:11.1f}M {r['plain_median_s']:7.3f} "
                         f"{r['bw_qwk_median_s']:7.3f} {r['ratio_to_bw_qwk']:8.2f} {r['peak_rss_mb']:7.1f}"
                         + tmpfs)
    for r in results:
        if r["mode"] == "archive":
            lines += ["", f"archive form: {r['archive_bytes'] / MB:.1f} MB zip ({r['unpacked_bytes'] / MB:.1f} MB "
                      f"unpacked) -> {r['output_bytes'] / MB:.1f} MB QWK zip: corvane convert "
                      f"{r['convert_median_s']:.3f} s, unzip + zip of the same members "
                      f"{r['unzip_zip_median_s']:.3f} s, x {r['ratio']:.2f} ({r['runs']} runs)"]
            if "two_cores_ratio" in r:
                lines.append(f"  on two cores (taskset -c 0,1, both alike): corvane convert "
                             f"{r['two_cores_convert_median_s']:.3f} s, unzip + zip "
                             f"{r['two_cores_unzip_zip_median_s']:.3f} s, x {r['two_cores_ratio']:.2f}")
    for r in results:
        if r.get("label") == "10 messages":
            lines += ["", f"10-message packet, start to exit: median "
                      f"{1000 * r['plain_median_s']:.2f} ms, min {1000 * min(r['plain_s']):.2f} ms, "
                      f"peak RSS {r['peak_rss_mb']:.1f} MB ({r['runs']} runs)"]
    return "\n".join(lines) + "\n"


def build(build_dir):
    if not (build_dir / "build.ninja").exists():
        subprocess.run(["cmake", "-S", str(SOURCE), "-B", str(build_dir), "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DCORVANE_TESTS=OFF"], check=True)
    # At most six jobs: the machine is shared.
    subprocess.run(["ninja", "-C", str(build_dir), "-j", "6", "corvane", "corvane_packetgen",
                    "corvane_io_floor"],
                   check=True)


def main():
    if len(sys.argv) > 2 and sys.argv[1] == "--child-timer":
        return child_timer(sys.argv[2], sys.argv[4:])
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=str(SOURCE / "build-bench"),
                        help="build directory (default build-bench, an optimised build)")
    parser.add_argument("--no-build", action="store_true", help="use the build as it is")
    parser.add_argument("--work", help="scratch directory (default <build>/bench/work)")
    parser.add_argument("--large", action="store_true", help="also the 1 GB packets")
    parser.add_argument("--quick", action="store_true", help="one small size, two runs")
    parser.add_argument("--runs", type=int, default=5, help="timed runs per figure (default 5)")
    parser.add_argument("--no-terminal", action="store_true", help="skip the tmux runs")
    parser.add_argument("--only", choices=("bw", "qwk-bw", "replies", "small", "archive"),
                        help="one part only")
    parser.add_argument("--sizes", help="BW-QWK sizes in MB, comma-separated (default 10,100)")
    parser.add_argument("--beside-writer", action="store_true",
                        help="also time BW-QWK beside a process writing 4 GB")
    args = parser.parse_args()

    build_dir = Path(args.build).resolve()
    if not args.no_build:
        build(build_dir)
    tools = {"corvane": build_dir / "corvane", "packetgen": build_dir / "corvane_packetgen",
             "floor": build_dir / "corvane_io_floor"}
    for tool in tools.values():
        if not tool.exists():
            raise SystemExit(f"{tool} is missing: build first")
    out_dir = build_dir / "bench"
    work = Path(args.work).resolve() if args.work else out_dir / "work"
    fresh_dir(work)

    sizes = [("10M", 10 * MB), ("100M", 100 * MB)]
    if args.sizes:
        sizes = [(f"{n}M", int(n) * MB) for n in args.sizes.split(",")]
    if args.large:
        sizes.append(("1G", 1024 * MB))
    runs = args.runs
    reply_counts = [1000, 10000]
    if args.quick:
        sizes, runs, reply_counts = [("2M", 2 * MB)], 2, [200]

    results = []
    try:
        if args.only in (None, "bw"):
            for kind in ("typical", "small"):
                for label, size in sizes:
                    size_runs = max(1, min(runs, 3)) if size >= 1024 * MB else runs
                    bench_bw_qwk(results, tools, work, label, size, kind, size_runs,
                                 not args.no_terminal, args.beside_writer)
        if args.only in (None, "qwk-bw"):
            for label, size in sizes:
                bench_qwk_bw(results, tools, work, label, size,
                             max(1, min(runs, 3)) if size >= 1024 * MB else runs)
        if args.only in (None, "replies"):
            for count in reply_counts:
                bench_replies(results, tools, work, count, runs, args.beside_writer)
        if args.only in (None, "archive"):
            bench_archive(results, tools, work, 2 * MB if args.quick else 100 * MB, runs)
        if args.only in (None, "small"):
            bench_small_packet(results, tools, work, 5 if args.quick else 21)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    text = table(results, os.cpu_count())
    print(text, end="")
    out_dir.mkdir(parents=True, exist_ok=True)
    (out_dir / "results.txt").write_text(text)
    (out_dir / "results.json").write_text(json.dumps(
        {"cores": os.cpu_count(), "date": time.strftime("%Y-%m-%dT%H:%M:%S"), "results": results},
        indent=1))
    log(f"figures written to {out_dir / 'results.txt'} and results.json")
    return 0


if __name__ == "__main__":
    sys.exit(main())
