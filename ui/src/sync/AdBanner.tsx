// One of the site's ads above the page while the user is signed in: a picture,
// a text and a button, the whole banner opening the ad's link in a new window
// (the shell hands http(s) to the system browser). Closing hides it for the day.
import { useEffect, useState, type KeyboardEvent, type MouseEvent } from 'react';
import type { Lang } from '../shared/i18n/messages';
import { onAccountChange } from './account';
import { adText, chooseAd, hideAd, httpUrl } from './adChoice';
import { fetchAds, type Ad } from './siteApi';

/**
 * Opens the address in a new window the way a link with a target does: the
 * desktop shell hands such a navigation to the system browser (a bare
 * `window.open` would get no window at all there).
 */
function openInNewWindow(url: string): void {
  const anchor = document.createElement('a');
  anchor.href = url;
  anchor.target = '_blank';
  anchor.rel = 'noopener noreferrer';
  anchor.click();
}

export function AdBanner({ lang }: { lang: Lang }) {
  const [ad, setAd] = useState<Ad | null>(null);
  // Bumped on every sign-in and sign-out: the banner shows only while signed in.
  const [account, setAccount] = useState(0);

  useEffect(() => onAccountChange(() => setAccount((n) => n + 1)), []);

  useEffect(() => {
    let live = true;
    setAd(null);
    void fetchAds(lang).then((ads) => {
      if (live) setAd(chooseAd(ads, new Date()));
    });
    return () => {
      live = false;
    };
  }, [lang, account]);

  if (!ad) return null;
  const link = httpUrl(ad.link);
  const image = httpUrl(ad.image);
  const text = adText(ad.text);
  const btn = adText(ad.btn);
  const open = () => {
    if (link) openInNewWindow(link);
  };
  const close = (event: MouseEvent) => {
    event.stopPropagation();
    hideAd(ad.id, new Date());
    setAd(null);
  };
  const onKey = (event: KeyboardEvent) => {
    if (event.key === 'Enter' && event.target === event.currentTarget) open();
  };

  return (
    <div
      className={link ? 'ad-banner link' : 'ad-banner'}
      role={link ? 'link' : undefined}
      tabIndex={link ? 0 : undefined}
      onClick={open}
      onKeyDown={onKey}
    >
      {image ? <img className={text ? 'ad-img' : 'ad-img wide'} src={image} alt="" /> : null}
      {text ? (
        <div className="ad-text" dir="auto">
          {text}
        </div>
      ) : null}
      {link && btn ? <span className="ad-btn">{btn}</span> : null}
      <button type="button" className="ad-close" title="✕" aria-label="✕" onClick={close}>
        ✕
      </button>
    </div>
  );
}
