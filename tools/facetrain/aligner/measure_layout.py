#!/usr/bin/env python3
"""Measures where eyebrows and nose sit relative to the eye corners.

Reads the 68-point labels of the face set (labels.jsonl), keeps agreed faces,
and expresses brow and nose points in the frame of the four eye corners:
origin at the mean of the corners, x along the outer-corner line (image-left
outer corner to image-right outer corner), y at right angles towards the
mouth, both in units of the outer-corner distance. Left and right sides are
pooled by mirroring x. Prints the per-coordinate medians the 95-slot layout
completion uses.

Usage: measure_layout.py /path/to/labels.jsonl
"""
import json
import math
import sys


def resample(poly, fractions):
    """Points at the given fractions of the polyline's arc length."""
    seg = [math.dist(poly[i], poly[i + 1]) for i in range(len(poly) - 1)]
    total = sum(seg)
    out = []
    for f in fractions:
        target = f * total
        acc = 0.0
        for i, s in enumerate(seg):
            if acc + s >= target or i == len(seg) - 1:
                t = 0.0 if s == 0 else min(1.0, max(0.0, (target - acc) / s))
                out.append((poly[i][0] + t * (poly[i + 1][0] - poly[i][0]),
                            poly[i][1] + t * (poly[i + 1][1] - poly[i][1])))
                break
            acc += s
    return out


def median(v):
    v = sorted(v)
    n = len(v)
    return v[n // 2] if n % 2 else 0.5 * (v[n // 2 - 1] + v[n // 2])


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "labels.jsonl"
    brow_fr = [0.0, 0.2, 0.4, 0.6, 0.8, 1.0]
    samples = {}
    faces = 0

    def add(name, x, y):
        samples.setdefault(name, ([], []))
        samples[name][0].append(x)
        samples[name][1].append(y)

    with open(path) as fh:
        for line in fh:
            rec = json.loads(line)
            for face in rec.get("faces", []):
                if not face.get("agree") or len(face.get("lm68", [])) != 68:
                    continue
                p = [tuple(q) for q in face["lm68"]]
                lo, li, ri, ro = p[36], p[39], p[42], p[45]
                ox = (lo[0] + li[0] + ri[0] + ro[0]) / 4.0
                oy = (lo[1] + li[1] + ri[1] + ro[1]) / 4.0
                dx, dy = ro[0] - lo[0], ro[1] - lo[1]
                d = math.hypot(dx, dy)
                if d < 1e-3:
                    continue
                ux, uy = dx / d, dy / d
                vx, vy = -uy, ux

                def frame(q, mirror=False):
                    x = ((q[0] - ox) * ux + (q[1] - oy) * uy) / d
                    y = ((q[0] - ox) * vx + (q[1] - oy) * vy) / d
                    return (-x if mirror else x, y)

                faces += 1
                # Brows, outer end to inner end: left 17..21, right 26..22 (mirrored).
                for pts, mirror in ((p[17:22], False), (list(reversed(p[22:27])), True)):
                    for k, q in enumerate(resample(pts, brow_fr)):
                        add("brow%d" % k, *frame(q, mirror))
                # Nose: bridge 27..30 on the centre line; 31..35 below.
                for k in (27, 28, 29, 30, 33):
                    add("nose%d" % k, *frame(p[k]))
                for a, b in ((31, 35), (32, 34)):
                    xa, ya = frame(p[a])
                    xb, yb = frame(p[b], True)
                    add("nose%d" % a, xa, ya)
                    add("nose%d" % a, xb, yb)
    print("faces %d" % faces)
    for name in sorted(samples):
        xs, ys = samples[name]
        print("%-8s x %+.3f  y %+.3f" % (name, median(xs), median(ys)))


if __name__ == "__main__":
    main()
