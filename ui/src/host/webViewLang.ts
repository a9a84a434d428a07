// Tells the desktop program's web view the page's language, so that what the
// engine draws itself (date fields) can follow it. Outside the program (a
// browser, the tests' devhost) there is no one to tell.
interface WebKitWindow {
  webkit?: { messageHandlers?: { pageLang?: { postMessage(value: string): void } } };
}

export function tellWebViewLang(lang: string): void {
  (window as unknown as WebKitWindow).webkit?.messageHandlers?.pageLang?.postMessage(lang);
}
