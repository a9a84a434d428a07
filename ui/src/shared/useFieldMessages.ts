// The form checks speak the page's language: a required field left empty
// gets the dictionary's text, not the browser's bubble in the system's
// language. Listened to on the whole document for as long as the shell lives.
import { useEffect } from 'react';
import { pageLang } from './i18n/pageLang';
import { translator } from './i18n/translator';

type Checked = HTMLInputElement | HTMLSelectElement | HTMLTextAreaElement;

function isChecked(target: EventTarget | null): target is Checked {
  return (
    target instanceof HTMLInputElement || target instanceof HTMLSelectElement || target instanceof HTMLTextAreaElement
  );
}

export function useFieldMessages(): void {
  useEffect(() => {
    // Fired for each field that stops a submission, before the browser shows its message.
    const onInvalid = (event: Event) => {
      if (!isChecked(event.target)) return;
      event.target.setCustomValidity('');
      if (!event.target.validity.valueMissing) return;
      event.target.setCustomValidity(translator(pageLang(event.target))('fieldRequired'));
    };
    const onEdit = (event: Event) => {
      if (isChecked(event.target)) event.target.setCustomValidity('');
    };
    // A field filled by the page itself fires no input event: a submit press
    // drops every message first, so a stale one never stops a filled form.
    const onClick = (event: MouseEvent) => {
      const button = event.target instanceof Element ? event.target.closest('button, input[type=submit]') : null;
      if (!(button instanceof HTMLButtonElement || button instanceof HTMLInputElement)) return;
      if (button.type !== 'submit' || !button.form) return;
      for (const field of Array.from(button.form.elements)) if (isChecked(field)) field.setCustomValidity('');
    };
    document.addEventListener('invalid', onInvalid, true);
    document.addEventListener('input', onEdit, true);
    document.addEventListener('change', onEdit, true);
    document.addEventListener('click', onClick, true);
    return () => {
      document.removeEventListener('invalid', onInvalid, true);
      document.removeEventListener('input', onEdit, true);
      document.removeEventListener('change', onEdit, true);
      document.removeEventListener('click', onClick, true);
    };
  }, []);
}
