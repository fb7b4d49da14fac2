#!/usr/bin/env python3
"""Writes the seeds of bus_operations_fuzzer from readable decision lists, and
with --check BUILD_DIR runs the target on each to see that it reaches what the
seed's name says (the target prints it with HALVIK_FUZZ_SHOW set).

The target takes its decisions from the end of the input, so a seed is its
decision bytes reversed. In the order they are taken:
  mode     bit 7 unbound, bit 6 reads may be skipped, bits 4-3 lock answer
           (0 acquired, 1 abandoned, 2 timed out, 3 none to take), bits 2-0 the
           clock step once the input is used up (a power of two)
  op       0 init, 1 read, 2 write, 3 X, 4 Y, 5 Z, 6 XYZ, 7 FIFO drain
  reg, value  for XYZ and the drain, REG 0xE0 to 0xE7 makes the pointers its
           low bits name null; the drain's capacity is VALUE as a signed byte
  now      the clock's first reading, 4 bytes, most significant first
then, as the call asks: for each port read a skip bit (lossy mode only) and a
byte; for each clock reading after the first a step code (below 0x40 no step,
below 0x80 1 ms, below 0xC0 (b - 0x80) x 32 ms, else (b - 0xC0) x 256 ms).
Once the input is used up the status repeats and the clock steps by the mode's
step, so a seed may stop where the rest repeats.
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus", "bus_operations_fuzzer")

OPS = {"init": 0, "read": 1, "write": 2, "x_axis": 3, "y_axis": 4, "z_axis": 5, "xyz": 6, "fifo": 7}
LOCKS = {"acquired": 0, "abandoned": 1, "timed_out": 2, "unavailable": 3}
RESULTS = {"ok": 1, "no_driver": 0, "bad_register": -1, "busy_timeout": -2, "xfer_timeout": -3,
           "device_error": -4, "bad_argument": -5}

NO_STEP, ONE_MS = 0x00, 0x40


def ms32(n):
    return 0x80 + n  # n x 32 ms


def ms256(n):
    return 0xC0 + n  # n x 256 ms


def seed(op, *, reg=0, value=0, now=0x1000, lock="acquired", unbound=False, lossy=False, final_step=0,
         events=()):
    mode = (0x80 if unbound else 0) | (0x40 if lossy else 0) | (LOCKS[lock] << 3) | final_step
    decisions = [mode, OPS[op], reg, value] + list(now.to_bytes(4, "big")) + list(events)
    return bytes(reversed(decisions))


# Building blocks of a call's events (non-lossy): a wait that sees `status` at
# once, a data byte.
def idle(status=0x00):
    return [status, NO_STEP]


def transfer_ok():
    return [NO_STEP, 0x00, NO_STEP]


def done():
    return [NO_STEP, 0x02]


# A block read of a sample: idle wait, the auxiliary control, the start's
# clock reading, each byte (BYTE_DONE, then the byte), the host going idle,
# the done flag.
def block(data=(0x34, 0x12, 0x00, 0x80, 0xFF, 0x7F), standing=0x00, aux=0x00, first=True):
    events = ([] if first else [NO_STEP]) + idle(standing) + [aux, NO_STEP]
    for byte in data:
        events += [0x81, NO_STEP, byte]
    return events + [0x00, NO_STEP] + done()


def block_until(bytes_before, status, first=True):
    """A block read whose byte after `bytes_before` good ones comes with `status`."""
    events = ([] if first else [NO_STEP]) + idle() + [0x00, NO_STEP]
    for byte in range(bytes_before):
        events += [0x81, NO_STEP, byte]
    return events + [status, NO_STEP]


def fifo_status(value):
    return idle() + transfer_ok() + [value] + done()


# name: (op, expected lock, expected result, wraps, seed bytes)
SEEDS = {}


def add(name, op, result, *, wraps=False, **kwargs):
    lock = kwargs.get("lock", "acquired")
    SEEDS[name] = (op, lock, result, wraps, seed(op, **kwargs))


add("init_ok", "init", "ok", events=idle() + transfer_ok() + done())
add("init_busy_until_timeout", "init", "busy_timeout", final_step=3, events=[0x01, ms32(8)])
add("init_flags_standing_then_ok", "init", "ok", events=idle(0x1E) + transfer_ok() + done())
add("read_ok", "read", "ok", reg=0x2D, events=idle() + transfer_ok() + [0xA5] + done())
add("read_ok_lock_abandoned", "read", "ok", reg=0x2D, lock="abandoned",
    events=idle() + transfer_ok() + [0xA5] + done())
add("read_ok_lock_timed_out", "read", "busy_timeout", reg=0x2D, lock="timed_out")
add("leftover_flags_then_read", "read", "ok", reg=0x00, events=idle(0x1E) + transfer_ok() + [0xE5] + done())
add("leftover_errors_then_read", "read", "ok", reg=0x00, events=idle(0x1C) + transfer_ok() + [0xE5] + done())
add("reserved_register", "read", "bad_register", reg=5)
add("reserved_register_lock_never_asked", "read", "bad_register", reg=5, lock="timed_out")
add("unbound", "read", "no_driver", reg=5, unbound=True)
add("unbound_lock_never_asked", "read", "no_driver", reg=5, unbound=True, lock="timed_out")
add("write_ok", "write", "ok", reg=0x38, value=0x9C, events=idle() + transfer_ok() + done())
add("write_ok_no_lock_to_take", "write", "ok", reg=0x38, value=0x9C, lock="unavailable",
    events=idle() + transfer_ok() + done())
add("write_device_error", "write", "device_error", reg=0x2D, value=0x08, events=idle() + [NO_STEP, 0x04, NO_STEP])
add("write_bus_error_alone", "write", "device_error", reg=0x2D, value=0x08, events=idle() + [NO_STEP, 0x08, NO_STEP])
add("write_failed_alone", "write", "device_error", reg=0x2D, value=0x08, events=idle() + [NO_STEP, 0x10, NO_STEP])
add("write_never_done", "write", "xfer_timeout", reg=0x2D, value=0x08, final_step=4,
    events=idle() + transfer_ok() + [NO_STEP, 0x00, ms32(20)])
# Every outcome from an axis read.
add("x_axis_ok", "x_axis", "ok", events=idle() + transfer_ok() + [0x34, 0x12] + done())
add("x_axis_negative_sample", "x_axis", "ok", events=idle() + transfer_ok() + [0x00, 0x80] + done())
add("x_axis_busy_timeout", "x_axis", "busy_timeout", events=[0x01, ms256(2), 0x01, ms256(2)])
add("y_axis_transfer_timeout", "y_axis", "xfer_timeout", final_step=5,
    events=idle() + [NO_STEP, 0x01, ms256(10), 0x01, ms256(10)])
add("y_axis_never_done", "y_axis", "xfer_timeout", final_step=4, events=idle() + transfer_ok() + [0x11, 0x22] +
    [NO_STEP, 0x00, ms32(16), 0x00, ms32(16)])
add("z_axis_device_error", "z_axis", "device_error", events=idle() + [NO_STEP, 0x04, NO_STEP])
add("z_axis_bus_error_alone", "z_axis", "device_error", events=idle() + [NO_STEP, 0x08, NO_STEP])
add("z_axis_failed_alone", "z_axis", "device_error", events=idle() + [NO_STEP, 0x10, NO_STEP])
add("z_axis_lock_abandoned", "z_axis", "ok", lock="abandoned", events=idle(0x04) + transfer_ok() + [1, 2] + done())
add("z_axis_lock_timed_out", "z_axis", "busy_timeout", lock="timed_out")
add("z_axis_unbound", "z_axis", "no_driver", unbound=True)
# Lossy: each read first takes a skip bit. The clock starts 256 ms before it
# wraps and the idle wait's first step crosses it.
add("z_axis_lossy_across_wrap", "z_axis", "ok", wraps=True, lossy=True, now=0xFFFFFF00,
    events=[0, 0x01, ms256(1), 0, 0x00, NO_STEP] + [NO_STEP, 1, ONE_MS] + [0, 0x20, 1] + [NO_STEP, 0, 0x02])
add("x_axis_busy_timeout_across_wrap", "x_axis", "busy_timeout", wraps=True, now=0xFFFFFE00,
    events=[0x01, ms256(1), 0x01, ms256(1), 0x01, ms256(1), 0x01, ms256(1)])

# The sample's block read and the FIFO drain. Every wait's first clock
# reading but the call's very first takes a step.
NEXT = {"first": False}
add("xyz_ok", "xyz", "ok", events=block())
add("xyz_block_buffer_and_pec_left_on", "xyz", "ok", events=block(aux=0x43))
add("xyz_stale_byte_done_and_errors", "xyz", "ok", events=block(standing=0x9C))
add("xyz_device_error_at_byte_3", "xyz", "device_error", events=block_until(2, 0x04))
add("xyz_bus_error_at_the_first_byte", "xyz", "device_error", events=block_until(0, 0x08))
add("xyz_failed_at_the_end", "xyz", "device_error",
    events=idle() + [0x00, NO_STEP] + [x for b in range(6) for x in (0x81, NO_STEP, b)] + [0x10, NO_STEP])
add("xyz_byte_never_comes_killed", "xyz", "xfer_timeout",
    events=block_until(3, 0x01)[:-1] + [ms256(10), 0x01, ms256(10), NO_STEP, 0x11])
add("xyz_killed_without_failed_showing", "xyz", "xfer_timeout", final_step=1,
    events=block_until(1, 0x01)[:-1] + [ms256(20), NO_STEP, 0x01, ONE_MS])
add("xyz_never_done_killed", "xyz", "xfer_timeout", final_step=4,
    events=idle() + [0x00, NO_STEP] + [x for b in range(6) for x in (0x81, NO_STEP, b)] + [0x00, NO_STEP] +
    [NO_STEP, 0x00, ms32(20), 0x00, ms32(20), NO_STEP, 0x10])
add("xyz_busy_timeout", "xyz", "busy_timeout", events=[0x01, ms256(4)])
add("xyz_null_y", "xyz", "bad_argument", reg=0xE2)
add("xyz_unbound", "xyz", "no_driver", unbound=True)
add("xyz_lock_timed_out", "xyz", "busy_timeout", lock="timed_out")
add("xyz_lossy_across_wrap", "xyz", "ok", wraps=True, lossy=True, now=0xFFFFFF80,
    events=[0, 0x00, ms256(1), 1, NO_STEP] +
    [x for b in range(6) for x in ([0, 0x81, NO_STEP, 1] if b % 2 else [0, 0x81, NO_STEP, 0, b])] +
    [1, NO_STEP] + [NO_STEP, 0, 0x02])
add("fifo_three_samples", "fifo", "ok", value=32, events=fifo_status(0x03) + block(**NEXT) * 3)
add("fifo_capacity_below_entries", "fifo", "ok", value=2, events=fifo_status(0x85) + block(**NEXT) * 2)
add("fifo_fails_part_way", "fifo", "device_error", value=8, events=fifo_status(0x03) + block(**NEXT) + block_until(4, 0x04, **NEXT))
add("fifo_times_out_part_way", "fifo", "xfer_timeout", value=8,
    events=fifo_status(0x02) + block(**NEXT) + block_until(2, 0x01, **NEXT)[:-1] + [ms256(20), NO_STEP, 0x11])
add("fifo_status_read_fails", "fifo", "device_error", value=8, events=idle() + [NO_STEP, 0x04, NO_STEP])
add("fifo_empty", "fifo", "ok", value=8, events=fifo_status(0x00))
add("fifo_full_into_a_larger_buffer", "fifo", "ok", value=40, events=fifo_status(0x20) + block(**NEXT) * 32)
add("fifo_capacity_zero", "fifo", "bad_argument", value=0)
add("fifo_capacity_negative", "fifo", "bad_argument", value=0xFF)
add("fifo_null_count", "fifo", "bad_argument", reg=0xE2, value=4)
add("fifo_unbound_count_zero", "fifo", "no_driver", value=4, unbound=True)
add("fifo_lock_timed_out_count_zero", "fifo", "busy_timeout", value=4, lock="timed_out")
add("fifo_lock_abandoned", "fifo", "ok", value=4, lock="abandoned", events=fifo_status(0x01) + block(standing=0x80, **NEXT))


def write():
    os.makedirs(CORPUS, exist_ok=True)
    for name, (_, _, _, _, data) in SEEDS.items():
        with open(os.path.join(CORPUS, name), "wb") as out:
            out.write(data)


def check(build):
    target = os.path.join(build, "bus_operations_fuzzer")
    env = dict(os.environ, HALVIK_FUZZ_SHOW="1")
    bad = 0
    for name, (op, lock, result, wraps, _) in SEEDS.items():
        run = subprocess.run([target, os.path.join(CORPUS, name)], env=env, capture_output=True, text=True)
        reached = [line for line in run.stderr.splitlines() if line.startswith("reached:")]
        want = f"reached: {op} lock={lock} result={RESULTS[result]}" + (" clock_wrapped" if wraps else "")
        ok = run.returncode == 0 and reached == [want]
        bad += not ok
        print(f"{'ok ' if ok else 'BAD'} {name}: {reached[0] if reached else run.stderr.strip()[-200:]}")
    return bad == 0


if __name__ == "__main__":
    write()
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        sys.exit(0 if check(sys.argv[2]) else 1)
