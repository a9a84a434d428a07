// The account panel of the sync page: sign-in and sign-up on the site, then
// linking this farm to a site farm (or putting it there), syncing, unlinking
// and signing out. Every action but sign-out runs through `useRun`, which
// shows its failure in the error line, and then reads the account again (a
// 401 signs the user out during the request). A running request can be cancelled.
// The site sync itself is the installation's one (`siteSyncRun`): it outlives
// this panel, and a panel opened while it runs shows it running.
import { useCallback, useEffect, useRef, useState, type FormEvent } from 'react';
import { useApp } from '../../../shared/AppContext';
import { useI18n } from '../../../shared/i18n/I18nContext';
import { countText } from '../../../shared/i18n/plural';
import { useRun } from '../../../shared/useRun';
import { Card, Field, ToastSlot } from '../../../shared/widgets';
import { clearAccount, loadAccount, tokenPlace, type Account } from '../../../sync/account';
import { defaultSite, setSiteUrl, siteUrl } from '../../../sync/siteAddress';
import {
  createSiteFarm,
  listSiteFarms,
  siteFarmAnimals,
  siteLogin,
  siteSignup,
  type SiteFarm,
} from '../../../sync/siteApi';
import { holdsAnimals, lastSiteSync, linkedSiteFarmId, unlinkSiteFarm } from '../../../sync/siteLink';
import { cancelSiteSync, startSiteSync, useSiteSyncRun } from '../../../sync/siteSyncRun';
import { siteTexts } from '../../../sync/siteTexts';
import type { TokenPlace } from '../../../sync/tokenStore';

export function SiteSyncPanel() {
  const { farmId, settings, toast, changed, reloadSettings } = useApp();
  const { lang } = useI18n();
  const s = siteTexts(lang);
  // A count the site gave is written with its plural; anything else as it came.
  const headsText = (shown: string) => (/^\d+$/.test(shown) ? countText(lang, 'headsN', Number(shown)) : `${shown} ${s('heads')}`);
  const [account, setAccount] = useState<Account | null>(null);
  const [place, setPlace] = useState<TokenPlace>('keyring');
  // Each read is undefined until it answers: a failed read shows its error, never "not linked".
  const [linked, setLinked] = useState<number | null | undefined>(undefined);
  const [lastText, setLastText] = useState<string | null | undefined>(undefined);
  const [empty, setEmpty] = useState(false);
  const [farms, setFarms] = useState<SiteFarm[] | undefined>(undefined);
  const [formOpen, setFormOpen] = useState(false);
  const [phone, setPhone] = useState('');
  const [password, setPassword] = useState('');
  const [site, setSite] = useState(siteUrl);
  const [showSite, setShowSite] = useState(() => siteUrl() === '');
  const run = useSiteSyncRun();
  const [signup, setSignup] = useState(false);
  const [name, setName] = useState('');
  const [city, setCity] = useState('');

  /** The account record again (a request may have signed the user out). */
  const readAccount = useCallback(async () => {
    const current = await loadAccount();
    // The same account stays the same object: the site farms are read again only for another one.
    setAccount((was) =>
      was && current && was.token === current.token && was.name === current.name && was.phone === current.phone ? was : current,
    );
    if (current) setPlace(await tokenPlace().catch((): TokenPlace => 'memory'));
    return current;
  }, []);

  const runner = useRun({
    failure: 'line',
    changes: false,
    // After a failed action; its own failure is no news beside the one shown.
    afterFailure: () => readAccount().catch((failure: unknown) => console.error(failure)),
  });
  const { run: act, fail } = runner;
  const busy = runner.busy || run !== null;

  const readLink = useCallback(async () => {
    const [id, last, holds] = await Promise.all([linkedSiteFarmId(), lastSiteSync(), holdsAnimals()]);
    setLinked(id);
    setLastText(last);
    setEmpty(!holds);
  }, []);

  useEffect(() => {
    readAccount().then((current) => current && setPhone(current.phone), fail);
    readLink().catch(fail);
  }, [readAccount, readLink, fail]);

  // A site sync that ran on past an earlier panel: read the link again when it ends.
  const wasRunning = useRef(run !== null);
  useEffect(() => {
    if (wasRunning.current && run === null) readLink().catch(fail);
    wasRunning.current = run !== null;
  }, [run, readLink, fail]);

  // The site farms to choose from, while signed in and not linked.
  useEffect(() => {
    if (!account || linked !== null) return;
    const stop = new AbortController();
    listSiteFarms(stop.signal).then(
      (list) => !stop.signal.aborted && setFarms(list),
      (failure: unknown) => (stop.signal.aborted ? undefined : fail(failure)),
    );
    return () => stop.abort();
  }, [account, linked, fail]);

  /** Cancels the request or the site sync that runs. */
  const cancel = () => {
    runner.cancel();
    cancelSiteSync();
  };

  // The sync may end after the user left the page: its end then comes as a toast.
  const syncWith = (pickId?: (signal: AbortSignal) => Promise<number>) =>
    act(async () => {
      const result = await startSiteSync(farmId, pickId);
      await reloadSettings();
      changed();
      await readLink();
      const sum = (side: { added: number; updated: number }) => side.added + side.updated;
      toast(s('done', { a: sum(result.toSite), b: sum(result.toApp) }), 'ok');
    });

  const submit = (event: FormEvent) => {
    event.preventDefault();
    void act(async (signal) => {
      setSiteUrl(site);
      // Blanks copied around a number or a name are no part of it; the password is taken as typed.
      const signed = signup
        ? await siteSignup({ name: name.trim(), phone: phone.trim(), city: city.trim(), password }, signal)
        : await siteLogin(phone.trim(), password, signal);
      setAccount(signed.account);
      setPlace(signed.place);
      setFormOpen(false);
      setPassword('');
      // The next sign-in after a sign-out is no sign-up.
      setSignup(false);
    });
  };

  const logout = async () => {
    await clearAccount().catch((failure: unknown) => console.error(failure));
    setAccount(null);
    setFarms(undefined);
  };

  const linkedFarm = linked != null ? farms?.find((farm) => farm.id === linked) : undefined;
  const cannotSubmit = busy || !phone.trim() || !password || !site.trim() || (signup && !name.trim());

  return (
    <Card title={s('title')} className="site-panel">
      {!account ? (
        <>
          <p>{s('intro')}</p>
          {!formOpen ? (
            <button type="button" className="btn primary" onClick={() => setFormOpen(true)}>
              {'🌐 ' + s('connect')}
            </button>
          ) : (
            <form className="site-form" onSubmit={submit}>
              <div className="site-form-head">
                <b>{signup ? s('create') : s('connect')}</b>
                <button
                  type="button"
                  className="btn small"
                  aria-label={s('showSite')}
                  title={s('showSite')}
                  aria-expanded={showSite}
                  onClick={() => setShowSite((v) => !v)}
                >
                  ⚙️
                </button>
              </div>
              {showSite ? (
                <Field label={s('site')}>
                  <input dir="ltr" value={site} placeholder={defaultSite} onChange={(e) => setSite(e.target.value)} />
                </Field>
              ) : null}
              {signup ? (
                <Field label={s('name')}>
                  <input value={name} autoComplete="name" onChange={(e) => setName(e.target.value)} />
                </Field>
              ) : null}
              <Field label={s('phone')}>
                <input dir="ltr" value={phone} autoComplete="username" onChange={(e) => setPhone(e.target.value)} />
              </Field>
              <Field label={s('password')}>
                <input
                  dir="ltr"
                  type="password"
                  value={password}
                  autoComplete={signup ? 'new-password' : 'current-password'}
                  onChange={(e) => setPassword(e.target.value)}
                />
              </Field>
              {signup ? (
                <Field label={s('city')}>
                  <input value={city} onChange={(e) => setCity(e.target.value)} />
                </Field>
              ) : null}
              <button type="button" className="link-btn" onClick={() => setSignup((v) => !v)}>
                {signup ? s('haveAcc') : s('noAcc')}
              </button>
              <div className="form-actions">
                <button type="submit" className="btn primary" disabled={cannotSubmit}>
                  {busy ? '…' : signup ? s('create') : s('login')}
                </button>
                <button
                  type="button"
                  className="btn"
                  onClick={() => {
                    cancel();
                    setFormOpen(false);
                  }}
                >
                  {s('cancel')}
                </button>
              </div>
              <ToastSlot />
            </form>
          )}
        </>
      ) : (
        <>
          <p className="small muted">{s('who', { n: account.name })}</p>
          {place === 'memory' ? <p className="small muted memory-only">{s('memoryOnly')}</p> : null}
          {linked === null ? (
            <>
              <p>
                <b>{s('choose')}</b>
              </p>
              {empty ? <p className="small muted takes-site">{'ℹ️ ' + s('takesSite')}</p> : null}
              <ul className="farm-list">
                {(farms ?? []).map((farm) => (
                  <li key={farm.id} className="farm-item">
                    <div className="farm-item-body">
                      <b>{farm.name || '—'}</b>
                      <span className="muted"> {headsText(siteFarmAnimals(farm))}</span>
                    </div>
                    <button type="button" className="btn small" disabled={busy} onClick={() => syncWith(async () => farm.id)}>
                      {'🔗 ' + s('link')}
                    </button>
                  </li>
                ))}
              </ul>
              <button
                type="button"
                className="btn primary"
                disabled={busy}
                onClick={() => syncWith((signal) => createSiteFarm(settings.farmName || 'Ferme', signal))}
              >
                {s('putNew')}
              </button>
              <p className="small muted">{'🛟 ' + s('merge')}</p>
            </>
          ) : linked !== undefined ? (
            <>
              {linkedFarm ? <p className="small muted">{s('linkedTo', { n: linkedFarm.name })}</p> : null}
              <button type="button" className="btn primary big" disabled={busy} onClick={() => syncWith()}>
                {busy ? '⏳ …' : s('sync')}
              </button>
              {lastText !== undefined ? (
                <p className="small muted">{lastText ? s('last', { d: lastText }) : s('never')}</p>
              ) : null}
            </>
          ) : null}
          <div className="site-account-actions">
            {busy ? (
              <button type="button" className="btn small" disabled={run !== null && !run.cancellable} onClick={cancel}>
                {s('cancel')}
              </button>
            ) : null}
            {linked != null ? (
              <button
                type="button"
                className="btn small"
                disabled={busy}
                onClick={() =>
                  act(async () => {
                    await unlinkSiteFarm();
                    await readLink();
                  })
                }
              >
                {s('unlink')}
              </button>
            ) : null}
            <button type="button" className="btn small" disabled={busy} onClick={logout}>
              {s('logout')}
            </button>
          </div>
        </>
      )}
      {runner.error ? (
        <div role="alert">
          <p className="farm-err">{runner.error}</p>
          {runner.details ? <p className="small muted err-details">{runner.details}</p> : null}
        </div>
      ) : null}
    </Card>
  );
}
