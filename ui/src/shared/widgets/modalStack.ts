// The open dialogs, newest last: Escape closes only the newest, and
// Backspace never navigates while any is open.

const stack: symbol[] = [];

export function pushModal(token: symbol): void {
  stack.push(token);
}

export function removeModal(token: symbol): void {
  const at = stack.lastIndexOf(token);
  if (at >= 0) stack.splice(at, 1);
}

export function isTopModal(token: symbol): boolean {
  return stack[stack.length - 1] === token;
}

export function isModalOpen(): boolean {
  return stack.length > 0;
}
