// A start the program refuses before any page exists: what its window says,
// read from the program's own report of it once the dialog is on screen.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { eventually } from '../settle.mjs';
import { appBinary } from './window.mjs';

/**
 * Starts `command` (the program unless given; a wrapper must end by executing it,
 * keeping its process) and waits for its refusal dialog; gives its sentence and
 * the details under it (null when none), then ends it.
 */
export async function refusedStart({ env = process.env, command = appBinary, args = [] } = {}) {
  const child = spawn(command, args, { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (chunk) => (stderr += chunk));
  const exited = new Promise((r) => child.once('exit', r));
  const line = (name) => {
    const found = new RegExp(`^harvel: ${name}: (".*")$`, 'm').exec(stderr);
    return found ? JSON.parse(found[1]) : null;
  };
  try {
    await eventually(() => assert.ok(line('the window says') !== null, `no refusal; stderr: ${stderr}`));
    await eventually(() => {
      let shown = '';
      try {
        shown = execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(child.pid)], {
          encoding: 'utf8',
          stdio: ['ignore', 'pipe', 'ignore'],
        });
      } catch {
        // xdotool ends with 1 while it finds no window
      }
      assert.ok(shown.trim(), `no dialog on screen; stderr: ${stderr}`);
    });
    // Both lines are written before the dialog is shown.
    return { says: line('the window says'), details: line('its details') };
  } finally {
    child.kill('SIGTERM');
    await exited;
  }
}
