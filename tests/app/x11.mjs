// Reads and changes the program's top-level window through the X server and
// its window manager (xprop, xwininfo, wmctrl), and clicks in it (xdotool),
// as a user's desktop would.
import { execFileSync } from 'node:child_process';

const run = (cmd, args) => execFileSync(cmd, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });

/** The window's state atoms, e.g. ["_NET_WM_STATE_MAXIMIZED_VERT", …]. */
export function windowState(title) {
  const out = run('xprop', ['-name', title, '_NET_WM_STATE']);
  return (out.split('=')[1] ?? '').split(',').map((s) => s.trim()).filter(Boolean).sort();
}

/** The client area's size in pixels. */
export function windowSize(title) {
  const out = run('xwininfo', ['-name', title]);
  return {
    width: Number(/Width: (\d+)/.exec(out)?.[1]),
    height: Number(/Height: (\d+)/.exec(out)?.[1]),
  };
}

export function restore(title) {
  run('wmctrl', ['-r', title, '-b', 'remove,maximized_vert,maximized_horz']);
}

export function resize(title, width, height) {
  run('wmctrl', ['-r', title, '-e', `0,0,0,${width},${height}`]);
}

/** Moves the pointer to (x, y) inside the window's client area and clicks X button `button` there. */
export function clickAt(title, x, y, button) {
  const id = /Window id: (0x[0-9a-f]+)/.exec(run('xwininfo', ['-name', title]))?.[1];
  if (!id) throw new Error(`no window named ${title}`);
  run('xdotool', ['mousemove', '--window', id, String(Math.round(x)), String(Math.round(y))]);
  run('xdotool', ['click', String(button)]);
}
