// True on a phone or tablet; never in the desktop window.

export function isMobile(userAgent: string = typeof navigator === 'undefined' ? '' : navigator.userAgent): boolean {
  return /android|iphone|ipad|ipod/i.test(userAgent);
}
