#!/bin/sh
# Builds and runs the portrait benchmark: the beautify engine's analysis and
# retouch (softening 50, whitening 50) on 30 colour portraits of the face data
# scaled to 12 MP, against OpenCV's bilateral filter over the same face boxes.
# Installs its peer (OpenCV) itself; it is not a dependency of the program.
set -eu
cd "$(dirname "$0")/../.."
. bench/common/install-peers.sh
install_peers libopencv-dev python3
DATA=$(face_data)
BUILD_DIR="${LUSTREL_BENCH_BUILD_DIR:-build-bench}"
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DLUSTREL_BUILD_BENCH=ON -DLUSTREL_BUILD_TESTS=OFF
cmake --build "$BUILD_DIR" -j3 --target portrait_bench
LIST="$BUILD_DIR/bench/portrait/portraits.txt"
# One line per photo: path, face box x y w h, then the 68 labelled points.
python3 - "$DATA" > "$LIST" <<'PY'
import json, sys
root = sys.argv[1]
rows = []
with open(root + "/labels.jsonl") as f:
    for line in f:
        r = json.loads(line)
        if r.get("source") != "facemask-without_mask" or len(r.get("faces", [])) != 1:
            continue
        face = r["faces"][0]
        if not face.get("agree") or face.get("inside", 0) < 0.99 or r["width"] < 200 or "lm68" not in face:
            continue
        pts = " ".join("%g %g" % (p[0], p[1]) for p in face["lm68"])
        rows.append("%s/%s %g %g %g %g %s" % (root, r["file"], *face["box"], pts))
rows.sort()
print("\n".join(rows[:30]))
PY
exec "$BUILD_DIR/bench/portrait/portrait_bench" "$LIST" "$@"
