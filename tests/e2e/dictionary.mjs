// The front end's own dictionaries as plain key → text maps, so the journeys
// look for exactly the texts the pages show: the pages' dictionaries and the
// site panel's own texts.
import { readFileSync } from 'node:fs';

const folder = new URL('../../ui/src/shared/i18n/', import.meta.url);

function dictionary(lang) {
  const source = readFileSync(new URL(`messages.${lang}.ts`, folder), 'utf8');
  const texts = {};
  for (const [, key, quote, body] of source.matchAll(/^\s{2}(\w+):\s*(['"])(.*)\2,\s*$/gm)) {
    texts[key] = body.replaceAll(`\\${quote}`, quote);
  }
  return texts;
}

export const dictionaries = { ar: dictionary('ar'), fr: dictionary('fr') };

/** A count's text as the pages write it: the form Intl.PluralRules picks, else the key's own. */
export function countText(d, lang, key, n) {
  const form = d[`${key}_${new Intl.PluralRules(lang).select(n)}`] ?? d[key];
  return form.replaceAll('{n}', String(n));
}

/** The site panel's texts (`key: { ar: '…', fr: '…' }`, on one line or three). */
function siteTexts() {
  const source = readFileSync(new URL('../../ui/src/sync/siteTexts.ts', import.meta.url), 'utf8');
  const texts = { ar: {}, fr: {} };
  const quoted = `(['"])(.*?)`;
  const entry = new RegExp(`^\\s{2}(\\w+): \\{\\s*ar: ${quoted}\\2,\\s*fr: (['"])(.*?)\\4,?\\s*\\},$`, 'gms');
  for (const [, key, arQuote, ar, frQuote, fr] of source.matchAll(entry)) {
    texts.ar[key] = ar.replaceAll(`\\${arQuote}`, arQuote);
    texts.fr[key] = fr.replaceAll(`\\${frQuote}`, frQuote);
  }
  return texts;
}

export const siteDictionaries = siteTexts();
