// The front end's own dictionaries as plain key → text maps, so the journeys
// look for exactly the texts the pages show.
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
