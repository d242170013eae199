# window_compare.py SCREEN.png WINDOW.png W H [fps]: the W x H window's
# content must be the screen scaled by the largest whole factor that fits the
# window, nearest neighbour, centred on black.  With "fps" the frame rate's
# box covers the bottom left corner instead: 98 x 22 pixels (twice that in a
# window 720 high or more) of black with white text in it.  Prints "ok", or
# what differs (or the window's size, when it is not W x H yet); fails when
# the screen is too plain for the comparison to mean anything.
import sys
from PIL import Image
mem, win, want = Image.open(sys.argv[1]), Image.open(sys.argv[2]).convert("RGB"), (int(sys.argv[3]), int(sys.argv[4]))
colours = {i for _, i in mem.getcolors()}
if len(colours) < 5:
    sys.exit(f"the picture is too plain to test: colour indices {sorted(colours)}")
if win.size != want:
    print(f"window {win.size[0]}x{win.size[1]}, expected {want[0]}x{want[1]}")
    sys.exit(0)
W, H = mem.size
f = max(1, min(want[0] // W, want[1] // H))
ox, oy = (want[0] - W * f) // 2, (want[1] - H * f) // 2
expected = Image.new("RGB", want)
expected.paste(mem.convert("RGB").resize((W * f, H * f), Image.NEAREST), (ox, oy))
if sys.argv[5:] == ["fps"]:
    s = 2 if want[1] >= 720 else 1
    box = (0, want[1] - 22 * s, 98 * s, want[1])
    shown = win.crop(box)
    counts = {c: n for n, c in shown.getcolors(1 << 16)}
    if set(counts) - {(0, 0, 0), (255, 255, 255)} or counts.get((255, 255, 255), 0) < 100 * s * s:
        print(f"no frame rate's box in the corner: its colours {sorted(counts.items())[:6]}")
        sys.exit(0)
    expected.paste(shown, box)
a, b = expected.tobytes(), win.tobytes()
if a == b:
    print("ok")
    sys.exit(0)
bad = [i // 3 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3]]
x, y = bad[0] % want[0], bad[0] // want[0]
print(f"{len(bad)} window pixels differ (factor {f}); first at ({x}, {y}): {tuple(b[bad[0] * 3:bad[0] * 3 + 3])}, "
      f"expected {tuple(a[bad[0] * 3:bad[0] * 3 + 3])}")
