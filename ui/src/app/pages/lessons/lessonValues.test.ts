import { describe, expect, it } from 'vitest';
import { settingsDefaults } from '../../../data/rules';
import { translator } from '../../../shared/i18n/translator';
import { builtInLessons } from './builtInLessons';
import { daysWritten, fillLessonText, lessonValues } from './lessonValues';
import { builtInShown, bodyPoint, iconShown } from './shownLesson';

const values = (targetEwes: number, more: Partial<typeof settingsDefaults> = {}) =>
  lessonValues({ ...settingsDefaults, targetEwes, ...more });

describe('lessonValues', () => {
  it.each([
    [1, '1', '3'],
    [35, '1', '88'],
    [36, '2', '90'],
    [1000, '29', '2\u00a0500'],
    [12345, '353', '30\u00a0863'],
    [100000, '2\u00a0858', '250\u00a0000'],
  ])('a target of %i gives %s rams and %s m²', (target, rams, area) => {
    expect(values(target)).toMatchObject({ rams, area });
  });

  it('writes the target with French grouping and falls back to 21 days of alert', () => {
    expect(values(1000, { lambAlertDays: 0, gestationDays: 148, adultAgeMonths: 9 })).toEqual({
      gest: '148',
      adult: '9',
      alert: '21',
      goal: '1\u00a0000',
      rams: '29',
      area: '2\u00a0500',
    });
  });
});

describe('fillLessonText', () => {
  it('replaces every occurrence of each placeholder and leaves the rest as typed', () => {
    expect(fillLessonText('{alert} puis {alert}, {rams}/{rams}; {other} $& {goal', values(36))).toBe('21 puis 21, 2/2; {other} $& {goal');
  });

  it('fills the built-in lessons with the farm figures', () => {
    const t = translator('fr');
    const male = builtInShown(builtInLessons[0]!, 'fr', values(1000), t);
    const ram = male.slides.find((s) => s.title === 'Le bélier : la lutte')!;
    expect(ram.body).toContain('Pour 1\u00a0000 brebis : environ 29 béliers.');
    const house = builtInShown(builtInLessons[5]!, 'fr', values(1000), t);
    expect(house.slides[0]!.body).toContain('Pour 1\u00a0000 brebis avec agneaux : environ 2\u00a0500 m² de bergerie.');
    // The viewer adds the sources slide: eight slides and the sources.
    expect(male.slides).toHaveLength(9);
    expect(male.slides[8]).toMatchObject({ title: 'Sources', art: 'note', body: [t('sourcesHint')] });
    const shown = JSON.stringify(builtInLessons.map((l) => builtInShown(l, 'ar', values(35), translator('ar'))));
    expect(shown).not.toMatch(/\{(gest|adult|alert|goal|rams|area)\}/);
  });
});

describe('counts in the lessons', () => {
  const ramLine = (lang: 'ar' | 'fr', target: number) =>
    builtInShown(builtInLessons[0]!, lang, values(target), translator(lang)).slides[6]!.body[1];

  it.each([
    ['fr', 35, 'Pour 35 brebis : environ 1 bélier.'],
    ['fr', 70, 'Pour 70 brebis : environ 2 béliers.'],
    ['ar', 35, 'لـ 35 نعجة: تقريبا فحل واحد.'],
    ['ar', 70, 'لـ 70 نعجة: تقريبا فحلين.'],
    ['ar', 300, 'لـ 300 نعجة: تقريبا 9 فحول.'],
    ['ar', 1000, 'لـ 1\u00a0000 نعجة: تقريبا 29 فحل.'],
    ['fr', 100000, 'Pour 100\u00a0000 brebis : environ 2\u00a0858 béliers.'],
    ['ar', 100000, 'لـ 100\u00a0000 نعجة: تقريبا 2\u00a0858 فحل.'],
    ['ar', 5, 'لـ 5 نعاج: تقريبا فحل واحد.'],
    // A count written as a word alone takes the prefix joined.
    ['ar', 2, 'لنعجتين: تقريبا فحل واحد.'],
    ['ar', 1, 'لنعجة وحدة: تقريبا فحل واحد.'],
  ] as const)('%s, a target of %i: %s', (lang, target, line) => {
    expect(ramLine(lang, target)).toBe(line);
  });

  it('agrees the days, and leaves a figure without a counted noun as it is', () => {
    const lesson = builtInShown(builtInLessons[0]!, 'ar', values(1000, { lambAlertDays: 2 }), translator('ar'));
    expect(lesson.slides[1]).toMatchObject({ stage: 'النهار 2', title: 'تنبيه يومين' });
    expect(lesson.slides[1]!.body[0]).toBe('فيومين، البرنامج كيفكرك بكل خروف.');
    expect(fillLessonText('{area} m² et {alert} jours', values(1), 'fr')).toBe('3 m² et 21 jours');
  });
});

// A copied lesson keeps its alert age in its texts only: its lamb drawing reads it there.
describe('daysWritten', () => {
  it.each<[readonly (string | undefined)[], string | undefined]>([
    [['Alerte 14 jours', 'Jour 14'], '14'],
    [['Vacciner les jeunes agneaux', '01 · Vaccins', 'Vers 30 jours, le programme vous rappelle les agneaux.'], '30'],
    [['Alerte 1 jour'], '1'],
    [['تنبيه 14 يوم', 'النهار 14'], '14'],
    [['تنبيه 5 أيام'], '5'],
    [['تلقيح الخرفان الصغار', undefined, 'تقريبا فيومين، البرنامج كيفكرك بالخرفان.'], '2'],
    [['تنبيه يوم واحد'], '1'],
    // No count of days: a stage number, another day, a journey.
    [['Bien utiliser un vaccin', 'Médicaments · Vaccins', 'un flacon entamé un autre jour sans avis', 'pendant 8 journées de marche'], undefined],
    [['كيفاش تستعمل التلقيح مزيان', 'قرعة محلولة من نهار آخر', '14 يوما'], undefined],
  ])('%j gives %s', (texts, days) => {
    expect(daysWritten(texts)).toBe(days);
  });
});

describe('iconShown', () => {
  it.each([
    ['🛡', '🛡\uFE0F'],
    ['🛡\uFE0F', '🛡\uFE0F'],
    ['🐑', '🐑'],
    ['✋', '✋'],
    ['📘', '📘'],
  ])('%s', (icon, shown) => {
    expect(iconShown(icon)).toBe(shown);
  });
});

describe('bodyPoint', () => {
  it.each([
    ['• Nombril', { sub: true, text: 'Nombril' }],
    ['•   eau', { sub: true, text: 'eau' }],
    ['Point', { sub: false, text: 'Point' }],
  ])('%s', (line, point) => {
    expect(bodyPoint(line)).toEqual(point);
  });
});
