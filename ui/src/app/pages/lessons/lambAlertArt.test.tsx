// @vitest-environment happy-dom
// The lamb drawing writes the farm's own alert age where the slide speaks of
// the alert, and no figure beside the vaccine slides' texts.
import { fireEvent, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { farmPerTest, renderInFarm } from '../../../test/renderInFarm';
import { LessonViewer } from './LessonViewer';

const state = farmPerTest();

/** The shown slide's drawing name and the text drawn in it. */
async function drawingAt(lesson: number, slide: number, lang: 'ar' | 'fr') {
  renderInFarm(<LessonViewer id={-lesson} />, state.farm, undefined, { lang, settings: { lambAlertDays: 30 } });
  fireEvent.click(await screen.findByRole('button', { name: String(slide) }));
  await screen.findByText(`${slide} / `, { exact: false });
  const svg = document.querySelector('.tr-slide svg')!;
  return [svg.getAttribute('data-art'), svg.textContent!.replace(/\p{Extended_Pictographic}|\uFE0F/gu, '')];
}

describe.each(['ar', 'fr'] as const)('%s: the lamb drawing', (lang) => {
  it.each([
    ['lesson 1, the alert', 1, 2, '30'],
    ['lesson 9, vaccinating young lambs', 9, 2, '30'],
    ['lesson 4, the farm’s vaccines', 4, 3, ''],
    ['lesson 9, using a vaccine well', 9, 20, ''],
  ])('%s (lesson %i, slide %i) draws «%s»', async (_what, lesson, slide, figure) => {
    expect(await drawingAt(lesson as number, slide as number, lang)).toEqual(['lamb21', figure]);
  });
});
