// Both languages hold the same lessons, slide for slide.
import { describe, expect, it } from 'vitest';
import { ar } from './content.ar';
import { fr } from './content.fr';
import { lessonArtNames } from './LessonArt';
import type { BuiltInSlide } from './lessonTypes';

const placeholders = (texts: readonly (string | undefined)[]) =>
  texts
    .flatMap((text) => text?.match(/\{\w+\}/g) ?? [])
    .sort()
    .join(' ');

const shape = (slide: BuiltInSlide) => ({
  art: slide.art,
  stage: slide.stage !== undefined,
  tip: slide.tip !== undefined,
  lines: slide.body.length,
  subPoints: slide.body.filter((line) => line.startsWith('•')).length,
  placeholders: placeholders([slide.title, slide.stage, slide.tip, ...slide.body]),
});

describe('lesson content', () => {
  it('has the same lessons in both languages', () => {
    expect(Object.keys(ar)).toEqual(Object.keys(fr));
  });

  it.each(Object.keys(fr) as (keyof typeof fr)[])('%s: same slides, drawings, tips, lines, placeholders and sources', (key) => {
    const [a, f] = [ar[key], fr[key]];
    expect(a.slides.map(shape)).toEqual(f.slides.map(shape));
    expect(placeholders([a.title, a.subtitle])).toBe(placeholders([f.title, f.subtitle]));
    expect(a.sources.map((s) => s.url)).toEqual(f.sources.map((s) => s.url));
  });

  it('uses only known drawings and placeholders, and fills every text', () => {
    for (const lang of [ar, fr])
      for (const lesson of Object.values(lang)) {
        expect(lesson.title && lesson.subtitle).toBeTruthy();
        for (const slide of lesson.slides) {
          expect(lessonArtNames).toContain(slide.art);
          expect(slide.title.trim()).not.toBe('');
          expect(slide.body.length).toBeGreaterThan(0);
          expect(placeholders([slide.title, slide.stage, slide.tip, ...slide.body])).toMatch(/^((\{(gest|adult|alert|goal|rams|area)\})( |$))*$/);
        }
        for (const source of lesson.sources) expect(source.url).toMatch(/^https:\/\/[a-z.]+$/);
      }
  });

  // Medicines, doses, dosing intervals and withdrawal times are the veterinarian's to give.
  const texts = [ar, fr].flatMap((lang) =>
    Object.values(lang).flatMap((lesson) => [
      lesson.title,
      lesson.subtitle,
      ...lesson.slides.flatMap((slide) => [slide.title, slide.stage ?? '', slide.tip ?? '', ...slide.body]),
    ]),
  );
  it.each<[string, RegExp]>([
    ['a dose', /\d\s*(mg|ml|cc|cm3|g\/kg|ui)\b|\d\s*(ملغ|مل|سم3)(\s|$)/iu],
    ['a medicine by name', /ivermect|albendaz|fenbendaz|oxfendaz|levamis|closantel|moxidect|doramect|triclabend|oxytetracycl|oxytétracycl|pénicill|penicill|amprol|toltrazur|florfenic|tylosin|إيفرمكتين|ألبندازول|بنسلين/iu],
    ['a dosing interval', /tou(te)?s les \d|كل \d/iu],
    ['a withdrawal time', /attente[^.;:]*\d|تسنى[^.؛:]*\d/iu],
  ])('name no %s', (_what, pattern) => {
    expect(texts.filter((text) => pattern.test(text))).toEqual([]);
  });

  it('gives the slide counts and sources of the nine lessons', () => {
    expect(Object.values(fr).map((l) => [l.slides.length, l.sources.length])).toEqual([
      [8, 4],
      [8, 4],
      [8, 4],
      [7, 3],
      [5, 2],
      [6, 2],
      [8, 3],
      [6, 2],
      [23, 11],
    ]);
  });
});
