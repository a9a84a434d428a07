import { describe, expect, it } from 'vitest';
import type { EweReason } from '../../../data/eweAssessment';
import { translator } from '../../../shared/i18n/translator';
import { reasonText } from './reasonText';

// Years and months are counted with the plural forms the rest of the page uses.
describe('a ewe reason', () => {
  it.each([
    ['ar', { code: 'r_old', value: 13 }, 'كبيرة في السن (13 سنة)'],
    ['ar', { code: 'r_too_old', value: 2 }, 'كبيرة جدا في السن (سنتين)'],
    ['ar', { code: 'r_too_old', value: 9 }, 'كبيرة جدا في السن (9 سنين)'],
    ['ar', { code: 'r_never', value: 14 }, 'لم تلد أبدا في الضيعة (14 شهر)'],
    ['ar', { code: 'r_open', value: 3 }, 'لم تلد منذ 3 شهور'],
    ['ar', { code: 'r_open_long', value: 1 }, 'لم تلد منذ شهر واحد (مدة طويلة)'],
    ['ar', { code: 'r_twins', value: '1.8' }, 'تلد التوائم (المعدل 1,8)'],
    ['fr', { code: 'r_old', value: 13 }, 'Âgée (13 ans)'],
    ['fr', { code: 'r_never', value: 14 }, "N'a jamais agnelé à la ferme (14 mois)"],
    ['fr', { code: 'r_open_long', value: 21 }, "Pas d'agnelage depuis 21 mois (trop)"],
    ['fr', { code: 'r_new', value: 200 }, 'Pas encore un an adulte à la ferme (200 j)'],
  ] as const)('in %s, %o reads %j', (lang, reason, text) => {
    expect(reasonText(reason as EweReason, translator(lang), lang)).toBe(text);
  });
});
