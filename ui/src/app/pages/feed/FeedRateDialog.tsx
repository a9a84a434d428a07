// The automatic consumption of one feed type: an average quantity per day or
// per week, deducted from the stock by itself every day.
import { useState, type FormEvent } from 'react';
import { today as localToday } from '../../../data/dates';
import { QTY_EPSILON, type FeedTypeRow } from '../../../data/feed';
import { useApp } from '../../../shared/AppContext';
import { useI18n } from '../../../shared/i18n/I18nContext';
import { countText } from '../../../shared/i18n/plural';
import { useRun } from '../../../shared/useRun';
import { DecimalInput, editText, Field, FormActions, Segmented, formatQtyOf, readDecimal, unitLabel, DateInput } from '../../../shared/widgets';
import { fieldReader } from '../../../shared/formFields';

type Period = 'day' | 'week';

export function FeedRateDialog({ type, onClose }: { type: FeedTypeRow; onClose: () => void }) {
  const { repo } = useApp();
  const { t, lang } = useI18n();
  const { run, busy } = useRun();
  const today = localToday();
  const [qty, setQty] = useState(type.rate_qty ? editText(type.rate_qty) : '');
  const [period, setPeriod] = useState<Period>(type.rate_period === 'week' ? 'week' : 'day');
  const [since, setSince] = useState(today);
  const unit = unitLabel(t, type.unit);
  const amount = readDecimal(qty);
  const daily = amount > 0 ? (period === 'week' ? amount / 7 : amount) : 0;

  const save = async (rate: () => number | null, start: () => string) => {
    if (await run(() => repo.setFeedRate({ type_id: type.id, qty: rate(), period, since: start() }))) onClose();
  };
  const submit = (event: FormEvent) => {
    event.preventDefault();
    const read = fieldReader(event.currentTarget);
    void save(
      () => read.decimal(qty, { name: 'rateQty', label: t('avgUse'), required: true, stored: type.rate_qty }),
      // The start is asked only before the first rate.
      () => (type.rate_qty ? since : read.date(since, { name: 'since', label: t('rateSince'), latest: today })!),
    );
  };

  return (
    <form noValidate onSubmit={submit}>
      <p className="muted small">{t('rateHint')}</p>
      <div className="form-grid">
        <Field label={`${t('avgUse')} (${unit})`}>
          <DecimalInput name="rateQty" required autoFocus value={qty} onChange={(e) => setQty(e.target.value)} />
        </Field>
        <div className="field">
          <span className="field-label">&nbsp;</span>
          <Segmented<Period>
            value={period}
            onChange={setPeriod}
            options={[
              { value: 'day', label: t('perDayShort') },
              { value: 'week', label: t('perWeek') },
            ]}
          />
        </div>
      </div>
      {type.rate_qty ? null : (
        <Field label={t('rateSince')} hint={t('rateSinceHint')}>
          <DateInput name="since" max={today} value={since} onChange={(e) => setSince(e.target.value)} />
        </Field>
      )}
      {daily > 0 ? (
        <p className="rate-line">
          {`≈ ${formatQtyOf(t, lang, daily, type.unit)} / ${t('perDayShort')} · ${formatQtyOf(t, lang, daily * 30, type.unit)} / ${t('perMonth')}`}
          {type.stock > 0 ? ` · ${t('daysLeft')} ${countText(lang, 'lessonDays', Math.floor(type.stock / daily + QTY_EPSILON))}` : ''}
        </p>
      ) : null}
      <div className="form-actions">
        {type.rate_qty ? (
          <button type="button" className="btn ghost" disabled={busy} onClick={() => void save(() => null, () => since)}>
            {'⏹ ' + t('stopAuto')}
          </button>
        ) : null}
      </div>
      <FormActions onCancel={onClose} disabled={busy || !(amount > 0)} />
    </form>
  );
}
