// @vitest-environment happy-dom
// The ad choice, the hiding for the UTC day, and what the banner draws of an ad.
import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const site = vi.hoisted(() => ({ fetchAds: vi.fn() }));
vi.mock('./siteApi', () => site);

import { clearAccount } from './account';
import { AdBanner } from './AdBanner';
import { adKey, chooseAd, hideAd, httpUrl, readHidden, utcDay } from './adChoice';

beforeEach(() => localStorage.clear());
afterEach(() => {
  cleanup();
  vi.resetAllMocks();
  vi.restoreAllMocks();
});

const ads = [{ id: 1, text: 'a' }, { id: 'b', text: 'b' }, { id: { x: 1 }, text: 'c' }];
// 23:30 in Casablanca or Paris may already be the next UTC day: the day is UTC.
const evening = new Date('2025-03-01T23:30:00Z');
const nextMorning = new Date('2025-03-02T00:10:00Z');

describe('chooseAd', () => {
  it.each([
    [0, 1],
    [0.34, 'b'],
    [0.999, { x: 1 }],
  ])('random %d picks %j', (random, id) => {
    expect(chooseAd(ads, evening, () => random)?.id).toEqual(id);
  });

  it('skips ads closed today and shows them again the next UTC day', () => {
    hideAd(1, evening);
    hideAd('b', evening);
    expect(readHidden()).toEqual({ '1': '2025-03-01', b: '2025-03-01' });
    expect(chooseAd(ads, evening, () => 0)?.id).toEqual({ x: 1 });
    hideAd({ x: 1 }, evening);
    expect(chooseAd(ads, evening, () => 0)).toBeNull();
    expect(chooseAd(ads, nextMorning, () => 0)?.id).toBe(1);
  });

  it('an unreadable hidden-ads entry counts as empty', () => {
    localStorage.setItem('harvel.adHidden', '{broken');
    expect(chooseAd(ads, evening, () => 0)?.id).toBe(1);
    hideAd(1, evening);
    expect(readHidden()).toEqual({ '1': '2025-03-01' });
  });

  it('keys and days', () => {
    expect([adKey(7), adKey('7x'), adKey({ a: 1 })]).toEqual(['7', '7x', '{"a":1}']);
    expect(utcDay(evening)).toBe('2025-03-01');
  });
});

describe('httpUrl', () => {
  it.each([
    ['https://site.example/promo?x=1', 'https://site.example/promo?x=1'],
    ['http://10.0.0.1/a.png', 'http://10.0.0.1/a.png'],
    ['javascript:alert(1)', null],
    ['data:image/png;base64,AAAA', null],
    ['harvel://localhost/ipc/db_select', null],
    ['file:///etc/passwd', null],
    ['/relative', null],
    [42, null],
  ])('%j → %j', (value, url) => {
    expect(httpUrl(value)).toBe(url);
  });
});

describe('AdBanner', () => {
  it.each([
    [
      'picture without text: wide',
      { id: 1, image: 'https://x.example/a.png' },
      { imgClass: 'ad-img wide', text: null, btn: null, link: false },
    ],
    [
      'a button without a link is not drawn',
      { id: 2, text: 'Texte', btn: 'Voir' },
      { imgClass: null, text: 'Texte', btn: null, link: false },
    ],
    [
      'text, picture, link and button',
      { id: 3, text: 'عرض', image: 'https://x.example/a.png', link: 'https://x.example', btn: 'Voir' },
      { imgClass: 'ad-img', text: 'عرض', btn: 'Voir', link: true },
    ],
    [
      'a script link and a script picture are dropped, markup stays text',
      { id: 4, text: '<b>gras</b>', image: 'javascript:1', link: 'javascript:alert(1)', btn: 'Voir' },
      { imgClass: null, text: '<b>gras</b>', btn: null, link: false },
    ],
  ])('%s', async (_name, ad, want) => {
    site.fetchAds.mockResolvedValue([ad]);
    const { container } = render(<AdBanner lang="fr" />);
    const close = await screen.findByRole('button', { name: '✕' });
    const banner = container.querySelector('.ad-banner');
    expect(container.querySelector('img')?.className ?? null).toBe(want.imgClass);
    expect(container.querySelector('.ad-text')?.textContent ?? null).toBe(want.text);
    expect(container.querySelector('.ad-text b')).toBeNull();
    expect(container.querySelector('.ad-btn')?.textContent ?? null).toBe(want.btn);
    expect(banner?.getAttribute('role') === 'link').toBe(want.link);
    expect(close.title).toBe('✕');
  });

  it.each([
    ['nothing at all', { id: 5 }],
    ['only a link', { id: 6, link: 'https://x.example' }],
    ['a button without a link', { id: 7, btn: 'Voir' }],
    ['a picture that is no http address and an empty text', { id: 8, image: 'javascript:1', text: '' }],
  ])('an ad with %s shows no banner', async (_name, ad) => {
    const load = Promise.resolve([ad]);
    site.fetchAds.mockReturnValue(load);
    const { container } = render(<AdBanner lang="fr" />);
    // The banner's own handler of the load runs first; act then applies what it set.
    await act(() => load);
    expect(site.fetchAds).toHaveBeenCalledOnce();
    expect(container.querySelector('.ad-banner')).toBeNull();
  });

  it('goes when the account signs out (a 401 included), and asks again then', async () => {
    site.fetchAds.mockResolvedValueOnce([{ id: 10, text: 'Promo' }]).mockResolvedValue([]);
    const { container } = render(<AdBanner lang="fr" />);
    await screen.findByText('Promo');
    await clearAccount().catch(() => undefined);
    await vi.waitFor(() => expect(container.querySelector('.ad-banner')).toBeNull());
    expect(site.fetchAds).toHaveBeenCalledTimes(2);
  });

  it('an ad with nothing to show leaves the choice to one that has', () => {
    expect(chooseAd([{ id: 1 }, { id: 2, text: 'Promo' }], new Date(), () => 0)?.id).toBe(2);
  });

  it('closing does not open the link and hides the ad for the day', async () => {
    const opened: string[][] = [];
    const open = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      opened.push([this.href, this.target, this.rel]);
    });
    site.fetchAds.mockResolvedValue([{ id: 9, text: 'Promo', link: 'https://x.example/p' }]);
    const { container } = render(<AdBanner lang="ar" />);
    (await screen.findByRole('link')).click();
    expect(opened).toEqual([['https://x.example/p', '_blank', 'noopener noreferrer']]);
    screen.getByRole('button', { name: '✕' }).click();
    await vi.waitFor(() => expect(container.querySelector('.ad-banner')).toBeNull());
    expect(open).toHaveBeenCalledTimes(1);
    expect(readHidden()).toEqual({ '9': utcDay(new Date()) });
    expect(site.fetchAds).toHaveBeenCalledWith('ar');
  });
});
