// Arabic script joins its letters: spacing them out breaks the words apart.
const arabicLetters = /[\u0600-\u06FF\u0750-\u077F\u08A0-\u08FF\uFB50-\uFDFF\uFE70-\uFEFF]/;

/** True when `text` holds Arabic letters, which must not be letter-spaced. */
export function hasArabicScript(text: string): boolean {
  return arabicLetters.test(text);
}
