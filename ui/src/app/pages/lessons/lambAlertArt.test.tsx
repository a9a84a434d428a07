// @vitest-environment happy-dom
// The lamb drawing writes the farm's own alert age where the slide speaks of
// the alert, and no figure beside the vaccine slides' texts; a copy to edit
// keeps the figure its built-in lesson showed.
import { cleanup, fireEvent, screen, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { farmPerTest, renderInFarm } from '../../../test/renderInFarm';
import { translator } from '../../../shared/i18n/translator';
import { LessonViewer } from './LessonViewer';
import { fr } from './content.fr';

const state = farmPerTest();

/** The shown slide's drawing name and the text drawn in it. */
async function drawingAt(id: number, slide: number, lang: 'ar' | 'fr', lambAlertDays = 30) {
  renderInFarm(<LessonViewer id={id} />, state.farm, undefined, { lang, settings: { lambAlertDays } });
  fireEvent.click(await screen.findByRole('button', { name: String(slide) }));
  await screen.findByText(`${slide} / `, { exact: false });
  const svg = document.querySelector('.tr-slide svg')!;
  return [svg.getAttribute('data-art'), svg.textContent!.replace(/\p{Extended_Pictographic}|\uFE0F/gu, '')];
}

/** Copies built-in lesson k with the alert at 30 days; the copy's id. */
async function copyOf(lesson: number, lang: 'ar' | 'fr') {
  renderInFarm(<LessonViewer id={-lesson} />, state.farm, undefined, { lang, settings: { lambAlertDays: 30 } });
  fireEvent.click(await screen.findByRole('button', { name: '📝 ' + translator(lang)('copyToEdit') }));
  let id = 0;
  await waitFor(async () => {
    const [copy] = await state.farm.repo.listLessons();
    expect(copy).toBeDefined();
    id = Number(copy!.id);
  });
  cleanup();
  return id;
}

/** The position, from 1, of a slide of the field lesson by its French title. */
const fieldSlide = (title: string) => fr.field.slides.findIndex((slide) => slide.title === title) + 1;

const cases = [
  ['lesson 1, the alert', 1, 2, '30'],
  ['lesson 9, vaccinating young lambs', 9, 2, '30'],
  ['lesson 4, the farm’s vaccines', 4, 3, ''],
  ['lesson 9, using a vaccine well', 9, fieldSlide('Bien utiliser un vaccin'), ''],
] as const;

describe.each(['ar', 'fr'] as const)('%s: the lamb drawing', (lang) => {
  it.each(cases)('%s (lesson %i, slide %i) draws «%s»', async (_what, lesson, slide, figure) => {
    expect(await drawingAt(-lesson, slide, lang)).toEqual(['lamb21', figure]);
  });

  // The setting changed to 14 after the copy: the copy still says 30, in its texts and its drawing.
  it.each(cases)('copied, %s (lesson %i, slide %i) still draws «%s»', async (_what, lesson, slide, figure) => {
    expect(await drawingAt(await copyOf(lesson, lang), slide, lang, 14)).toEqual(['lamb21', figure]);
  });
});
