#!/usr/bin/env bash
# Makes the README's picture, docs/vexdesk.png: vexdesk on a virtual display
# with an example problem, its listing and its plot, the windows tiled. It
# drives vexdesk through its test hook (verbs on standard input) and takes
# the picture from the virtual display's frame buffer, which Xvfb keeps as
# an XWD file, turned into PNG by a few lines of Python 3 (xvfb-run and
# python3 from Debian). Run it from a built tree:
#   bash scripts/readme_picture.sh [BUILD_DIR] [OUTPUT_PNG]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
output=${2:-docs/vexdesk.png}

if [ "${MORVEX_PICTURE_INNER:-}" != 1 ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/home" "$work/config" "$work/data" "$work/runtime" "$work/screen" "$work/model"
  chmod 700 "$work/runtime"
  cp examples/rc_lowpass.prb "$work/model/"
  # Fresh settings: no screen layout of an earlier session and no hints.
  HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/runtime \
    "$build/utils/morvex-settings" set 'Software\QOR\vexdesk\Layout\DoNotShow' ShowHints dword:0 >/dev/null
  HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/runtime \
    MORVEX_PICTURE_INNER=1 MORVEX_PICTURE_WORK=$work LC_ALL=C.UTF-8 \
    xvfb-run -a -s "-screen 0 1200x800x24 -nocursor -fbdir $work/screen" bash "$0" "$build" "$output"
  python3 - "$work/shot.xwd" "$output" <<'EOF'
import struct, sys, zlib
# An XWD file of the Xvfb frame buffer (ZPixmap, 32 bits a pixel) to an RGB
# PNG, cut to the main window: the screen around it stays black.
data = open(sys.argv[1], 'rb').read()
fields = struct.unpack('>25I', data[:100])
header_size, width, height = fields[0], fields[4], fields[5]
byte_order, bits_per_pixel, bytes_per_line, ncolors = fields[7], fields[11], fields[12], fields[19]
if bits_per_pixel != 32:
    sys.exit('unexpected frame buffer depth %d' % bits_per_pixel)
pixels = header_size + ncolors * 12
rows = []
for y in range(height):
    line = data[pixels + y * bytes_per_line: pixels + y * bytes_per_line + width * 4]
    rgb = bytearray(width * 3)
    if byte_order == 0:  # least significant byte first: B G R x
        rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
    else:                # x R G B
        rgb[0::3], rgb[1::3], rgb[2::3] = line[1::4], line[2::4], line[3::4]
    rows.append(b'\0' + bytes(rgb))
black = bytes(1 + width * 3)
while height > 1 and rows[height - 1] == black:
    height -= 1
rows = rows[:height]
right = max(max((i for i in range(1, len(r)) if r[i]), default=0) for r in rows)
width = right // 3 + 1 if right else width
rows = [r[:1 + width * 3] for r in rows]
def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff)
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
png += chunk(b'IDAT', zlib.compress(b''.join(rows), 9)) + chunk(b'IEND', b'')
open(sys.argv[2], 'wb').write(png)
EOF
  echo "Wrote $output"
  exit 0
fi

# Inside the virtual display: start vexdesk on the problem and drive it.
work=$MORVEX_PICTURE_WORK
coproc desk { cd "$work/model" && VEXDESK_TEST_HOOKS=1 exec "$build/vexdesk/vexdesk" rc_lowpass.prb; }
ask() {
  echo "$1" >&"${desk[1]}"
  local answer
  IFS= read -r answer <&"${desk[0]}"
  printf '%s' "$answer"
}
# Asks until the answer holds the text; the solver and the plot's reading
# run beside the window, so they are waited for.
ask_until() {
  local verb=$1 text=$2 answer
  for _ in $(seq 600); do
    answer=$(ask "$verb")
    [[ $answer == *"$text"* ]] && return 0
    sleep 0.1
  done
  echo "vexdesk never showed $text; last answer: $answer" >&2
  return 1
}

ask_until state '"rc_lowpass.prb"'
ask "cmd 6156" >/dev/null                       # Run Analysis: the listing
ask_until state '"rc_lowpass.o"'
ask "window rc_lowpass.prb" >/dev/null
ask "cmd 6157" >/dev/null                       # Run Analysis & Plot
ask_until state '"Plot: rc_lowpass.o"'
ask_until plot '"message":""'
ask "cmd $((0xE133))" >/dev/null               # Window > Tile
ask "window rc_lowpass.o" >/dev/null
ask "find       MAX" >/dev/null                  # the listing shows the end of its result table
ask "window Plot: rc_lowpass.o" >/dev/null
ask_until plot '"message":""'
ask state >/dev/null
sleep 1                                          # the last paint reaches the frame buffer
cp "$work/screen/Xvfb_screen0" "$work/shot.xwd"
ask close >/dev/null || true
wait "$desk_PID" || true
