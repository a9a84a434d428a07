// @vitest-environment happy-dom
import '@testing-library/jest-dom/vitest';
import { cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { I18nContext } from '../i18n/I18nContext';
import type { Lang } from '../i18n/messages';
import { translator } from '../i18n/translator';
import { Modal } from './Modal';

afterEach(cleanup);

function Opener({ lang, field }: { lang: Lang; field?: boolean }) {
  const [open, setOpen] = useState(false);
  return (
    <I18nContext.Provider value={{ lang, t: translator(lang) }}>
      <button onClick={() => setOpen(true)}>open</button>
      {open ? (
        <Modal title="Zone" onClose={() => setOpen(false)}>
          {field ? <input aria-label="name" autoFocus /> : 'text'}
        </Modal>
      ) : null}
    </I18nContext.Provider>
  );
}

describe('Modal', () => {
  it.each([
    ['fr', 'Fermer'],
    ['ar', 'إغلاق'],
  ] as const)('in %s takes the focus, names its close button %s, and gives the focus back', async (lang, close) => {
    render(<Opener lang={lang} />);
    const opener = screen.getByRole('button', { name: 'open' });
    await userEvent.click(opener);
    expect(screen.getByRole('dialog', { name: 'Zone' })).toHaveFocus();
    const button = screen.getByRole('button', { name: close });
    expect(button).toHaveAttribute('title', close);
    await userEvent.click(button);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(opener).toHaveFocus();
  });

  it('leaves the focus on a field that asked for it, and Escape gives it back', async () => {
    render(<Opener lang="fr" field />);
    await userEvent.click(screen.getByRole('button', { name: 'open' }));
    expect(screen.getByRole('textbox', { name: 'name' })).toHaveFocus();
    await userEvent.keyboard('{Escape}');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.getByRole('button', { name: 'open' })).toHaveFocus();
  });

  it('keeps Tab and Shift+Tab inside the open dialog', async () => {
    render(<Opener lang="fr" field />);
    await userEvent.click(screen.getByRole('button', { name: 'open' }));
    const close = screen.getByRole('button', { name: 'Fermer' });
    const field = screen.getByRole('textbox', { name: 'name' });
    expect(field).toHaveFocus();
    await userEvent.tab();
    expect(close).toHaveFocus();
    await userEvent.tab();
    expect(field).toHaveFocus();
    await userEvent.tab({ shift: true });
    expect(close).toHaveFocus();
    await userEvent.tab({ shift: true });
    expect(field).toHaveFocus();
  });
});
