// The language a part of the page is shown in: that of its nearest element
// with a lang attribute (the picker and the setup form carry their own), else
// the document's. For what runs outside React's tree: form checks, native boxes.
import { toLang, type Lang } from './messages';

export function pageLang(node: Element = document.documentElement): Lang {
  return toLang(node.closest('[lang]')?.getAttribute('lang'));
}
