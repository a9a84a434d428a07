// A Yes/No question in a native message box.
import { askDialog } from './host';
import { brandName } from './i18n/brand';

export function confirmDialog(question: string): Promise<boolean> {
  return askDialog(question, { title: brandName, kind: 'warning' });
}
