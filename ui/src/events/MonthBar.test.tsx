// @vitest-environment happy-dom
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, expect, it } from 'vitest';
import { I18nContext } from '../shared/i18n/I18nContext';
import type { Lang } from '../shared/i18n/messages';
import { translator } from '../shared/i18n/translator';
import { MonthBar } from './MonthBar';

afterEach(cleanup);

const bar = (lang: Lang) => (
  <I18nContext.Provider value={{ lang, t: translator(lang) }}>
    <MonthBar month="2026-12" onMonth={() => undefined} />
  </I18nContext.Provider>
);

// The engine words a month box ("déc. 2026") in the language it was made in:
// a change of language makes it anew, so that it speaks the page's language at once.
it('makes its month box anew in the page\'s new language, keeping the month', () => {
  const { container, rerender } = render(bar('fr'));
  const before = container.querySelector('input[type=month]');
  rerender(bar('ar'));
  const after = container.querySelector<HTMLInputElement>('input[type=month]');
  expect(after).not.toBe(before);
  expect(after?.value).toBe('2026-12');
  // Made before the page's own language has changed: it carries the new one itself.
  expect(after?.lang).toBe('ar');
  rerender(bar('ar'));
  expect(container.querySelector('input[type=month]')).toBe(after);
});

it('makes its month box anew once the web view takes the new languages', () => {
  const { container } = render(bar('ar'));
  const before = container.querySelector('input[type=month]');
  act(() => {
    window.dispatchEvent(new Event('languagechange'));
  });
  const after = container.querySelector<HTMLInputElement>('input[type=month]');
  expect(after).not.toBe(before);
  expect(after?.value).toBe('2026-12');
});
