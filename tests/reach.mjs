// What floats over the page (the toasts, the back button) against what a
// farmer clicks, checked in the page itself: shared by the browser and the
// window tests, which run these functions as page scripts.

/**
 * In the page: the open dialog's buttons (its close button, those of its
 * foot) whose centre answers with something else than the button, each as
 * [its text, what answers there], and the number of toasts on screen as
 * they were looked at; null while no dialog is open.
 */
export function dialogButtonsCovered() {
  const dialog = [...document.querySelectorAll('.modal')].at(-1);
  if (!dialog) return null;
  const buttons = [...dialog.querySelectorAll('.modal-head button, .form-actions button')];
  const covered = [];
  for (const button of buttons) {
    const box = button.getBoundingClientRect();
    const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    if (!button.contains(hit)) covered.push([button.textContent.trim(), hit ? `${hit.className}: ${hit.textContent.trim().slice(0, 60)}` : 'nothing']);
  }
  return { covered, toasts: document.querySelectorAll('.toasts .toast').length };
}

/**
 * In the page: the elements of `selector` that the back button stands beside,
 * each as [its text, the line across it]: on some line across the element,
 * part of it answers a click while the back button (or what holds it)
 * answers for another part. What scrolls under the back button must be
 * hidden whole on that line, never drawn beside it.
 */
export function besideBackButton(selector) {
  const found = [];
  const view = { width: window.innerWidth, height: window.innerHeight };
  for (const element of document.querySelectorAll(selector)) {
    if (element.closest('.back-bar, .back-btn')) continue;
    const box = element.getBoundingClientRect();
    if (box.width === 0 || box.height === 0) continue;
    const left = Math.max(0, box.left + 3);
    const right = Math.min(view.width - 1, box.right - 3);
    const steps = Math.max(2, Math.ceil((right - left) / 16));
    for (const y of [box.top + 3, box.top + box.height / 2, box.bottom - 3]) {
      if (y < 0 || y >= view.height || right <= left) continue;
      let mine = false;
      let back = false;
      for (let i = 0; i <= steps; i++) {
        const hit = document.elementFromPoint(left + ((right - left) * i) / steps, y);
        if (element.contains(hit)) mine = true;
        else if (hit?.closest('.back-bar, .back-btn')) back = true;
      }
      if (mine && back) {
        found.push([element.textContent.trim().slice(0, 40), Math.round(y)]);
        break;
      }
    }
  }
  return found;
}

/**
 * In the page: the controls and titles a toast stands over or takes the
 * click of, each as [its name, how], looked at in the newest dialog, or on
 * the whole page while none is open; with the number of toasts on screen.
 * Only what shows is looked at: a control's centre inside the window and
 * inside every box that clips it.
 */
export function toastsOverControls() {
  const boxes = [...document.querySelectorAll('.toast')].map((toast) => toast.getBoundingClientRect());
  const dialog = [...document.querySelectorAll('.modal')].at(-1);
  const root = dialog ?? document.body;
  const shows = (element, x, y) => {
    if (x < 0 || y < 0 || x >= window.innerWidth || y >= window.innerHeight) return false;
    for (let up = element.parentElement; up && up !== document.body; up = up.parentElement) {
      const style = getComputedStyle(up);
      if (style.overflowX === 'visible' && style.overflowY === 'visible') continue;
      const clip = up.getBoundingClientRect();
      if (x < clip.left || x > clip.right || y < clip.top || y > clip.bottom) return false;
    }
    return true;
  };
  const over = [];
  for (const control of root.querySelectorAll('button, input, select, textarea, a[href], h1, h2, h3, label')) {
    if (control.closest('.toasts')) continue;
    const box = control.getBoundingClientRect();
    if (box.width === 0 || box.height === 0) continue;
    const x = box.left + box.width / 2;
    const y = box.top + box.height / 2;
    if (!shows(control, x, y)) continue;
    const name = (control.getAttribute('aria-label') || control.textContent || control.getAttribute('name') || control.tagName).trim().slice(0, 40);
    if (boxes.some((r) => x >= r.left && x <= r.right && y >= r.top && y <= r.bottom)) over.push([name, 'under a toast']);
    else if (document.elementFromPoint(x, y)?.closest('.toast')) over.push([name, 'its click goes to a toast']);
  }
  return { over, toasts: boxes.length };
}
