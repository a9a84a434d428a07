import { describe, expect, it } from 'vitest';
import type { DomainErrorCode } from '../../data/domainError';
import { messages } from './messages';
import { errorText } from './errorText';
import { fill, translator } from './translator';
import { DomainError } from '../../data/domainError';

// Every domain error code; the object form makes the compiler reject a missing one.
const domainCodes = Object.keys({
  sex_required: 1,
  bad_count: 1,
  ear_tag_group: 1,
  self_parent: 1,
  future_date: 1,
  not_found: 1,
  gone: 1,
  bad_amount: 1,
  name_required: 1,
  type_required: 1,
  animals_required: 1,
  category_required: 1,
  linked_expense: 1,
  lambs_required: 1,
  not_a_ewe: 1,
  not_active: 1,
  linked_income: 1,
  bad_qty: 1,
  not_enough_stock: 1,
  ear_tag_taken: 1,
  name_taken: 1,
  next_before_date: 1,
  bad_date: 1,
  name_too_long: 1,
} satisfies Record<DomainErrorCode, 1>);

const syncCodes = ['NOT_SYNC_FILE', 'UPDATE_APP', 'UPDATE_OTHER', 'OTHER_FARM'];

describe('dictionaries', () => {
  it('hold the same keys in both languages, none empty', () => {
    const arKeys = Object.keys(messages.ar).sort();
    const frKeys = Object.keys(messages.fr).sort();
    expect(arKeys).toEqual(frKeys);
    expect(frKeys).toHaveLength(594);
    for (const lang of ['ar', 'fr'] as const) {
      const empty = Object.entries(messages[lang]).filter(([, text]) => text.trim() === '');
      expect(empty, lang).toEqual([]);
    }
  });

  it.each(['ar', 'fr'] as const)('give every domain and sync error a text in %s', (lang) => {
    const table = messages[lang] as Record<string, string>;
    const keys = [...domainCodes.map((c) => `err_${c}`), 'err_unknown', ...syncCodes.map((c) => `syncErr_${c}`)];
    expect(keys.filter((key) => !table[key])).toEqual([]);
  });

  it('writes the Arabic texts in Arabic script', () => {
    const latinOnly = Object.entries(messages.ar).filter(
      ([key, text]) => !/[\u0600-\u06ff]/.test(text) && !['none', 'kg'].includes(key),
    );
    expect(latinOnly.map(([key]) => key)).toEqual([]);
  });

  it('keep the same placeholders in both languages', () => {
    // A count form may say its number in the word (the Arabic dual), so "{n}" may be left out there.
    const holes = (key: string, text: string) =>
      (text.match(/\{\w+\}/g) ?? []).filter((hole) => !(/_(one|two|few)$/.test(key) && hole === '{n}')).sort().join();
    const differ = Object.keys(messages.fr).filter(
      (key) =>
        holes(key, (messages.fr as Record<string, string>)[key] ?? '') !==
        holes(key, (messages.ar as Record<string, string>)[key] ?? ''),
    );
    expect(differ).toEqual([]);
  });
});

describe('translator', () => {
  it('gives the key itself for a key in neither language', () => {
    expect(translator('fr')('noSuchKey')).toBe('noSuchKey');
    expect(translator('fr')('appName')).toBe('Ferme');
    expect(translator('ar')('appName')).toBe('ضيعة');
  });

  it('fills every placeholder that has a value and keeps replacement patterns as typed', () => {
    const t = translator('fr');
    expect(fill(t('zoneDelete'), { name: 'Parc $& $1 $$' })).toBe(
      'La zone « Parc $& $1 $$ » sera supprimée. Ses animaux resteront sans zone. Continuer ?',
    );
    expect(fill('{n} et {n}, {other}', { n: 21 })).toBe('21 et 21, {other}');
    expect(fill('{n}/{d}', { n: '{d}', d: null })).toBe('{d}/');
  });
});

describe('errorText', () => {
  const t = translator('fr');
  it.each([
    [new DomainError('ear_tag_taken'), 'Ce numéro de boucle est déjà utilisé'],
    [{ code: 'no_such_code', message: 'no_such_code' }, 'Une erreur est survenue: no_such_code'],
    [new Error('UNIQUE constraint failed'), 'Une erreur est survenue: UNIQUE constraint failed'],
    ['database not open', 'Une erreur est survenue: database not open'],
  ])('%s', (error, text) => {
    expect(errorText(error, t)).toBe(text);
  });
});
