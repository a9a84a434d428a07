// A Yes/No question in a native message box.
import { ask } from '../host/dialog';
import { brandName } from './i18n/brand';

export function confirmDialog(question: string): Promise<boolean> {
  return ask(question, { title: brandName, kind: 'warning' });
}
