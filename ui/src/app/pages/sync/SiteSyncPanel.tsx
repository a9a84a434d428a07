// The account panel of the sync page: sign-in and sign-up on the site, then
// linking this farm to a site farm (or putting it there), syncing, unlinking
// and signing out. Every action but sign-out runs through one wrapper that
// shows its failure in the error line and reads the account again (a 401
// signs the user out during the request). A running request can be cancelled.
// The site sync itself is the installation's one (`siteSyncRun`): it outlives
// this panel, and a panel opened while it runs shows it running.
import { useCallback, useEffect, useRef, useState, type FormEvent } from 'react';
import { useApp } from '../../../shared/AppContext';
import { useI18n } from '../../../shared/i18n/I18nContext';
import { Card, Field } from '../../../shared/widgets';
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
import { siteErrorDetails, siteErrorText } from '../../../sync/siteErrorText';
import { lastSiteSync, linkedSiteFarmId, unlinkSiteFarm } from '../../../sync/siteLink';
import { cancelSiteSync, startSiteSync, useSiteSyncRun } from '../../../sync/siteSyncRun';
import { siteTexts } from '../../../sync/siteTexts';
import type { TokenPlace } from '../../../sync/tokenStore';

interface PanelError {
  text: string;
  details: string | null;
}

export function SiteSyncPanel() {
  const { farmId, settings, toast, changed, reloadSettings } = useApp();
  const { lang } = useI18n();
  const s = siteTexts(lang);
  const [account, setAccount] = useState<Account | null>(null);
  const [place, setPlace] = useState<TokenPlace>('keyring');
  const [linked, setLinked] = useState<number | null | undefined>(undefined);
  const [lastText, setLastText] = useState<string | null>(null);
  const [farms, setFarms] = useState<SiteFarm[] | undefined>(undefined);
  const [formOpen, setFormOpen] = useState(false);
  const [phone, setPhone] = useState('');
  const [password, setPassword] = useState('');
  const [site, setSite] = useState(siteUrl);
  const [showSite, setShowSite] = useState(() => siteUrl() === '');
  const [working, setWorking] = useState(false);
  const run = useSiteSyncRun();
  const busy = working || run !== null;
  const [signup, setSignup] = useState(false);
  const [name, setName] = useState('');
  const [city, setCity] = useState('');
  const [error, setError] = useState<PanelError | null>(null);
  const running = useRef(false);
  const request = useRef<AbortController | null>(null);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  const failed = useCallback(
    (failure: unknown): PanelError => ({ text: siteErrorText(failure, lang), details: siteErrorDetails(failure) }),
    [lang],
  );

  const readAccount = useCallback(async () => {
    const current = await loadAccount().catch(() => null);
    setAccount(current);
    if (current) setPlace(await tokenPlace().catch((): TokenPlace => 'memory'));
    return current;
  }, []);

  const readLink = useCallback(async () => {
    setLinked(await linkedSiteFarmId().catch(() => null));
    setLastText(await lastSiteSync().catch(() => null));
  }, []);

  useEffect(() => {
    void readAccount().then((current) => {
      if (current) setPhone(current.phone);
    });
    void readLink();
  }, [readAccount, readLink]);

  // A site sync that ran on past an earlier panel: read the link again when it ends.
  const wasRunning = useRef(run !== null);
  useEffect(() => {
    if (wasRunning.current && run === null) void readLink();
    wasRunning.current = run !== null;
  }, [run, readLink]);

  // The site farms to choose from, while signed in and not linked.
  useEffect(() => {
    if (!account || linked !== null) return;
    const stop = new AbortController();
    listSiteFarms(stop.signal).then(
      (list) => !stop.signal.aborted && setFarms(list),
      async (failure: unknown) => {
        if (stop.signal.aborted) return;
        console.error(failure);
        setError(failed(failure));
        await readAccount();
      },
    );
    return () => stop.abort();
  }, [account, linked, failed, readAccount]);

  const wrapped = async (action: (signal: AbortSignal) => Promise<void>) => {
    if (running.current) return;
    running.current = true;
    const controller = new AbortController();
    request.current = controller;
    setWorking(true);
    setError(null);
    try {
      await action(controller.signal);
    } catch (failure) {
      console.error(failure);
      // The sync may end after the user left the page: the message comes as a toast then.
      if (mounted.current) setError(failed(failure));
      else toast(siteErrorText(failure, lang), 'err');
      if (mounted.current) await readAccount();
    } finally {
      running.current = false;
      request.current = null;
      if (mounted.current) setWorking(false);
    }
  };

  /** Cancels the request or the site sync that runs. */
  const cancel = () => {
    request.current?.abort();
    cancelSiteSync();
  };

  const syncWith = (pickId?: (signal: AbortSignal) => Promise<number>) =>
    wrapped(async () => {
      const result = await startSiteSync(farmId, pickId);
      await reloadSettings();
      changed();
      if (mounted.current) await readLink();
      const sum = (side: { added: number; updated: number }) => side.added + side.updated;
      toast(s('done', { a: sum(result.toSite), b: sum(result.toApp) }), 'ok');
    });

  const submit = (event: FormEvent) => {
    event.preventDefault();
    void wrapped(async (signal) => {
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
              <ul className="farm-list">
                {(farms ?? []).map((farm) => (
                  <li key={farm.id} className="farm-item">
                    <div className="farm-item-body">
                      <b>{farm.name || '—'}</b>
                      <span className="muted">{` ${siteFarmAnimals(farm)} ${s('heads')}`}</span>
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
              <p className="small muted">{lastText ? s('last', { d: lastText }) : s('never')}</p>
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
                  wrapped(async () => {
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
      {error ? (
        <div role="alert">
          <p className="farm-err">{error.text}</p>
          {error.details ? <p className="small muted err-details">{error.details}</p> : null}
        </div>
      ) : null}
    </Card>
  );
}
