// An income other than a sale: wool, milk, manure or other.
import { incomeCategories } from '../data/rules';
import { useApp } from '../shared/AppContext';
import { useI18n } from '../shared/i18n/I18nContext';
import { MoneyEntryDialog, prefixedLabel } from '../shared/widgets';

export function IncomeDialog({ onClose }: { onClose: () => void }) {
  const { repo } = useApp();
  const { t } = useI18n();
  return (
    <MoneyEntryDialog
      title={t('otherIncome')}
      category="wool"
      options={incomeCategories.map((c) => (
        <option key={c} value={c}>
          {prefixedLabel(t, 'i_', c)}
        </option>
      ))}
      save={(entry) => repo.addIncome(entry)}
      onClose={onClose}
    />
  );
}
