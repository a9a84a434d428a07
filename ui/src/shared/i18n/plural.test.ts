import { describe, expect, it } from 'vitest';
import { messages } from './messages';
import { countForms, countKeys, countText } from './plural';

describe('countText', () => {
  // French: singular for 0 and 1. Arabic: the dual for 2, the plural for 3 to 10
  // (and 103, 110), the singular from 11 and for the hundreds and thousands.
  it.each([
    ['fr', 'lessonRams', 0, '0 bélier'],
    ['fr', 'lessonRams', 1, '1 bélier'],
    ['fr', 'lessonRams', 2, '2 béliers'],
    ['fr', 'lessonRams', 29, '29 béliers'],
    ['fr', 'lessonDays', 1, '1 jour'],
    ['fr', 'lessonDays', 21, '21 jours'],
    ['fr', 'lessonMonths', 1, '1 mois'],
    ['fr', 'slidesN', 1, '1 diapositive'],
    ['fr', 'slidesN', 24, '24 diapositives'],
    ['fr', 'slidesN', 1000000, '1000000 diapositives'],
    ['ar', 'lessonRams', 0, '0 فحل'],
    ['ar', 'lessonRams', 1, 'فحل واحد'],
    ['ar', 'lessonRams', 2, 'فحلين'],
    ['ar', 'lessonRams', 3, '3 فحول'],
    ['ar', 'lessonRams', 10, '10 فحول'],
    ['ar', 'lessonRams', 11, '11 فحل'],
    ['ar', 'lessonRams', 29, '29 فحل'],
    ['ar', 'lessonRams', 100, '100 فحل'],
    ['ar', 'lessonRams', 103, '103 فحول'],
    ['ar', 'lessonDays', 2, 'يومين'],
    ['ar', 'lessonDays', 7, '7 أيام'],
    ['ar', 'lessonDays', 150, '150 يوم'],
    ['ar', 'lessonMonths', 6, '6 شهور'],
    ['ar', 'lessonMonths', 12, '12 شهر'],
    ['ar', 'lessonEwes', 1000, '1000 نعجة'],
    ['ar', 'slidesN', 9, '9 شرائح'],
    ['ar', 'slidesN', 24, '24 شريحة'],
    ['ar', 'slidesN', 1, 'شريحة وحدة'],
    ['fr', 'headsN', 0, '0 tête'],
    ['fr', 'headsN', 1, '1 tête'],
    ['fr', 'headsN', 12, '12 têtes'],
    ['ar', 'headsN', 2, 'رأسين'],
    ['ar', 'headsN', 5, '5 رؤوس'],
    ['fr', 'yearsN', 1, '1 an'],
    ['fr', 'lambAlertTitle', 1, 'Agneaux à 1 jour : vaccin, puis séparation de la mère au sevrage'],
    ['fr', 'lambAlertTitle', 21, 'Agneaux à 21 jours : vaccin, puis séparation de la mère au sevrage'],
    ['ar', 'lambAlertTitle', 21, 'خرفان عندهم 21 يوم: التلقيح، ومن بعد التفريق على الأم فالفطام'],
    ['ar', 'lambAlertTitle', 1, 'خرفان عندهم يوم واحد: التلقيح، ومن بعد التفريق على الأم فالفطام'],
    ['ar', 'lambAlertTitle', 2, 'خرفان عندهم يومين: التلقيح، ومن بعد التفريق على الأم فالفطام'],
    ['ar', 'lambAlertTitle', 5, 'خرفان عندهم 5 أيام: التلقيح، ومن بعد التفريق على الأم فالفطام'],
  ] as const)('%s %s %i: %s', (lang, key, n, text) => {
    expect(countText(lang, key, n)).toBe(text);
  });

  it('writes the number as it is shown', () => {
    expect(countText('fr', 'lessonEwes', 1000, '1\u00a0000')).toBe('1\u00a0000 brebis');
  });

  it('has every form of every count in both dictionaries', () => {
    for (const lang of ['ar', 'fr'] as const)
      for (const key of countKeys)
        for (const name of [key, ...countForms.map((form) => `${key}_${form}`)])
          expect((messages[lang] as Record<string, string>)[name], `${lang} ${name}`).toBeTruthy();
  });
});
