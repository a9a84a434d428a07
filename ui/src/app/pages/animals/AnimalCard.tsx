// The card of one animal: who it is and what happened to it, printable, and
// every change of one animal: birth, breeder flag, edit, move, exits, return,
// weight.
import { useState, type FormEvent } from 'react';
import type { AnimalCard as CardData } from '../../../data/animals';
import { today as localToday } from '../../../data/dates';
import { useApp } from '../../../shared/AppContext';
import { confirmDialog } from '../../../shared/confirmDialog';
import { BirthDialog, DeathDialog, ExitDialog, SaleDialog } from '../../../events';
import { fieldReader } from '../../../shared/formFields';
import { formatDate, formatMoney } from '../../../shared/i18n/format';
import { useI18n } from '../../../shared/i18n/I18nContext';
import { safePhoto } from '../../../shared/photo';
import { useLoad } from '../../../shared/useLoad';
import { useRun } from '../../../shared/useRun';
import type { PageProps } from '../../../shared/navigation';
import {
  AnimalText,
  Card,
  CutText,
  DecimalInput,
  Empty,
  Ltr,
  Pending,
  StatusBadge,
  ZoneSelect,
  ageText,
  breedText,
  formatQty,
  prefixedLabel,
  printPage,
  sexSign,
  PageHead,
  DateInput,
  ToastSlot,
} from '../../../shared/widgets';
import { AnimalForm } from './AnimalForm';

type Open = 'edit' | 'exit' | 'birth' | 'sale' | 'death' | null;

interface TreatmentLine {
  id: number;
  date: string;
  dose: string | null;
  next_date: string | null;
  type_name: string;
  kind: string;
}
interface LambingLine {
  id: number;
  date: string;
  born_alive: number;
  stillborn: number;
  sire_code: string | null;
}
interface Child {
  id: number;
  code: string;
  sex: string;
}

export function AnimalCard({ id }: PageProps) {
  const { repo, go } = useApp();
  const { t, lang } = useI18n();
  const { run, busy } = useRun();
  const today = localToday();
  const [open, setOpen] = useState<Open>(null);
  const [day, setDay] = useState(today);
  const [kg, setKg] = useState('');
  const [card, reload, error] = useLoad<CardData | null>(() => (id == null ? Promise.resolve(null) : repo.getAnimal(id)), [id]);

  if (card === undefined) return <div className="page"><Pending error={error} onRetry={reload} /></div>;
  if (card === null) {
    return (
      <div className="page">
        <PageHead title={t('animalCard')} />
        <p className="load-error" role="alert">{t('err_not_found')}</p>
      </div>
    );
  }

  const a = card.animal;
  const active = a.status === 'active';
  const female = a.sex === 'F';
  const photo = safePhoto(a.photo);
  const weights = [...card.weights].reverse() as unknown as { id: number; date: string; kg: number }[];
  const treatments = card.treatments as unknown as TreatmentLine[];
  const lambings = card.lambings as unknown as LambingLine[];
  const offspring = card.offspring as unknown as Child[];
  const purchase = card.purchase as { total_price: number; source: string | null } | null;
  const sale = card.sale as { price: number; buyer: string | null } | null;

  const addWeight = async (event: FormEvent) => {
    event.preventDefault();
    const read = fieldReader(event.currentTarget);
    const ok = await run(() =>
      repo.addWeight(
        a.id,
        read.date(day, { name: 'day', label: t('date'), latest: today })!,
        read.decimal(kg, { name: 'kg', label: t('weight'), required: true, min: 0.1 })!,
      ),
    );
    if (ok) setKg('');
  };
  const reactivate = async () => {
    if (await confirmDialog(`${t('reactivate')}?`)) await run(() => repo.reactivateAnimal(a.id));
  };
  const parent = (pid: number | null, code: string | null) =>
    pid != null && code ? (
      <a href="#" onClick={(e) => { e.preventDefault(); go('animal', pid); }}>
        <Ltr>{code}</Ltr>
      </a>
    ) : (
      '—'
    );

  return (
    <div className="page animal-card">
      <PageHead
        load={[card, reload, error]}
        title={
          <>
            {`${t('animalCard')}: `}
            <AnimalText animal={a} />
          </>
        }
      >
        <button type="button" className="btn" onClick={printPage}>
          {'🖨 ' + t('print')}
        </button>
        {active && female ? (
          <button type="button" className="btn primary" onClick={() => setOpen('birth')}>
            {'🍼 ' + t('newBirth')}
          </button>
        ) : null}
        {active && !female ? (
          <button type="button" className="btn" disabled={busy} onClick={() => void run(() => repo.setBreeder(a.id, !a.is_breeder))}>
            {'🐏 ' + t(a.is_breeder ? 'makeHawli' : 'makeRam')}
          </button>
        ) : null}
        <button type="button" className="btn" onClick={() => setOpen('edit')}>
          {'✏️ ' + t('edit')}
        </button>
        {active ? (
          <>
            <button type="button" className="btn" onClick={() => setOpen('sale')}>
              {'💵 ' + t('sell')}
            </button>
            <button type="button" className="btn danger" onClick={() => setOpen('death')}>
              {'✝ ' + t('markDead')}
            </button>
            <button type="button" className="btn ghost" onClick={() => setOpen('exit')}>
              {'⛔ ' + t('cull')}
            </button>
          </>
        ) : (
          <button type="button" className="btn" disabled={busy} onClick={() => void reactivate()}>
            {t('reactivate')}
          </button>
        )}
      </PageHead>
      <div className="grid2">
        <Card>
          <div className="id-card">
            {photo ? <img className="id-photo" src={photo} alt="" /> : <div className="id-photo ph">{female ? '🐑' : '🐏'}</div>}
            <dl className="terms">
              <dt>{t('code')}</dt>
              <dd>
                <b>{a.code}</b>
              </dd>
              <dt>{t('earTag')}</dt>
              <dd>{a.ear_tag || '—'}</dd>
              <dt>{t('category')}</dt>
              <dd>{`${sexSign(a.sex)} ${prefixedLabel(t, 'c_', a.category)}`}</dd>
              <dt>{t('breed')}</dt>
              <dd>{breedText(a.breed, lang)}</dd>
              <dt>{t('zone')}</dt>
              <dd>
                {active ? (
                  <ZoneSelect value={a.zone_id} onChange={(zone) => void run(() => repo.moveAnimals([a.id], zone), t('moved'))} />
                ) : (
                  a.zone_name || '—'
                )}
              </dd>
              <dt>{t('birthDate')}</dt>
              <dd>{formatDate(a.birth_date) + (a.birth_date && a.birth_date_estimated ? ` (${t('estimated')})` : '')}</dd>
              <dt>{t('age')}</dt>
              <dd>{ageText(a.age_months, t, lang)}</dd>
              <dt>{t('dam')}</dt>
              <dd>{parent(a.dam_id, a.dam_code)}</dd>
              <dt>{t('sire')}</dt>
              <dd>{parent(a.sire_id, a.sire_code)}</dd>
              <dt>{t('origin')}</dt>
              <dd>{`${prefixedLabel(t, 'o_', a.origin)} · ${formatDate(a.entry_date)}`}</dd>
              {purchase ? (
                <>
                  <dt>{t('purchase')}</dt>
                  <dd>{formatMoney(a.purchase_price ?? purchase.total_price) + (purchase.source ? ` · ${purchase.source}` : '')}</dd>
                </>
              ) : null}
              {a.birth_weight ? (
                <>
                  <dt>{t('birthWeight')}</dt>
                  <dd>{formatQty(a.birth_weight, t('kg'))}</dd>
                </>
              ) : null}
              {a.separated_date ? (
                <>
                  <dt>{t('separated')}</dt>
                  <dd>{formatDate(a.separated_date)}</dd>
                </>
              ) : null}
              <dt>{t('status')}</dt>
              <dd>
                <StatusBadge status={a.status} t={t} />
                {a.status_date ? ` ${formatDate(a.status_date)}` : ''}
                {a.status_reason ? ` ${a.status_reason}` : ''}
              </dd>
              {sale ? (
                <>
                  <dt>{t('price')}</dt>
                  <dd>{formatMoney(sale.price) + (sale.buyer ? ` · ${sale.buyer}` : '')}</dd>
                </>
              ) : null}
            </dl>
          </div>
          {a.notes ? <div className="notes-box">{a.notes}</div> : null}
        </Card>
        <Card title={t('weights')}>
          <form className="row weight-form" noValidate onSubmit={(event) => void addWeight(event)}>
            <DateInput name="day" aria-label={t('date')} max={today} value={day} onChange={(e) => setDay(e.target.value)} />
            <DecimalInput
              name="kg"
              aria-label={t('kg')}
              required
              placeholder={t('kg')}
              value={kg}
              onChange={(e) => setKg(e.target.value)}
            />
            <button type="submit" className="btn small" disabled={busy}>
              {t('addWeight')}
            </button>
            <ToastSlot />
          </form>
          {weights.length === 0 ? (
            <Empty>—</Empty>
          ) : (
            <table className="table">
              <tbody>
                {weights.map((w) => (
                  <tr key={w.id}>
                    <td className="nowrap">{formatDate(w.date)}</td>
                    <td className="nowrap">{formatQty(w.kg, t('kg'))}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
        </Card>
      </div>
      <div className="grid2">
        <Card title={'💉 ' + t('treatments')}>
          {treatments.length === 0 ? (
            <Empty>—</Empty>
          ) : (
            <table className="table">
              <tbody>
                {treatments.map((tr) => (
                  <tr key={tr.id}>
                    <td className="nowrap">{formatDate(tr.date)}</td>
                    <td>
                      <b>{tr.type_name}</b> <span className="muted">{prefixedLabel(t, 'k_', tr.kind)}</span>
                    </td>
                    <td className="nowrap">{tr.dose ? <CutText text={tr.dose} /> : null}</td>
                    <td className="nowrap">{tr.next_date ? '→ ' + formatDate(tr.next_date) : ''}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
        </Card>
        <Card title={`🍼 ${t('births')} / ${t('offspring')}`}>
          {lambings.length === 0 && offspring.length === 0 ? (
            <Empty>—</Empty>
          ) : (
            <>
              {lambings.length ? (
                <table className="table">
                  <tbody>
                    {lambings.map((l) => (
                      <tr key={l.id}>
                        <td className="nowrap">{formatDate(l.date)}</td>
                        <td>{`${t('bornAlive')}: ${l.born_alive}`}</td>
                        <td>{`${t('stillborn')}: ${l.stillborn}`}</td>
                        <td className="nowrap">{l.sire_code ? <Ltr>{l.sire_code}</Ltr> : '—'}</td>
                      </tr>
                    ))}
                  </tbody>
                </table>
              ) : null}
              {offspring.length ? (
                <div className="chips">
                  {offspring.map((c) => (
                    <button key={c.id} type="button" className="chip" onClick={() => go('animal', c.id)}>
                      {`${sexSign(c.sex)} ${c.code}`}
                    </button>
                  ))}
                </div>
              ) : null}
            </>
          )}
        </Card>
      </div>
      {open === 'edit' ? <AnimalForm animal={a} onClose={() => setOpen(null)} /> : null}
      {open === 'exit' ? <ExitDialog animal={a} onClose={() => setOpen(null)} /> : null}
      {open === 'birth' ? <BirthDialog eweId={a.id} onClose={() => setOpen(null)} /> : null}
      {open === 'sale' ? <SaleDialog animalId={a.id} onClose={() => setOpen(null)} /> : null}
      {open === 'death' ? <DeathDialog animalId={a.id} onClose={() => setOpen(null)} /> : null}
    </div>
  );
}
