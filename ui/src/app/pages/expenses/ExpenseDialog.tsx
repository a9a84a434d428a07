// A new expense: day, category in its two groups, amount, notes and receipt.
import { useState } from 'react';
import { capitalCategories, operatingCategories } from '../../../data/rules';
import { useApp } from '../../../shared/AppContext';
import { useI18n } from '../../../shared/i18n/I18nContext';
import { MoneyEntryDialog, PhotoInput, prefixedLabel } from '../../../shared/widgets';

export function ExpenseDialog({ onClose }: { onClose: () => void }) {
  const { repo } = useApp();
  const { t } = useI18n();
  const [receipt, setReceipt] = useState<string | null>(null);

  const group = (label: string, categories: readonly string[]) => (
    <optgroup label={t(label)}>
      {categories.map((c) => (
        <option key={c} value={c}>
          {prefixedLabel(t, 'e_', c)}
        </option>
      ))}
    </optgroup>
  );

  return (
    <MoneyEntryDialog
      title={t('newExpense')}
      category="feed"
      options={
        <>
          {group('operating', operatingCategories)}
          {group('capital', capitalCategories)}
        </>
      }
      save={(entry) => repo.addExpense({ ...entry, receipt })}
      onClose={onClose}
    >
      <div className="field">
        <span className="field-label">{t('receipt')}</span>
        <PhotoInput value={receipt} onChange={setReceipt} />
      </div>
    </MoneyEntryDialog>
  );
}
