// The sync page in both languages against the devhost and the site's
// stand-in: file export and import (with the other-farm warning and the
// result), then the account panel (sign-up, sign-out, a wrong password,
// sign-in, the account's farms, a 401 mid-session) and the ad banner (shown,
// its link never followed inside the app, hidden for the day, gone on sign-out).
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { startSite } from '../site/server.mjs';
import { appForFile, hostSql, newFarm, pickerInLanguage, switchFarm } from './steps.mjs';
import { eventually } from '../settle.mjs';

const words = {
  ar: {
    nav: 'المزامنة (الحاسوب ↔ الهاتف)',
    title: '🔄 المزامنة بين الحاسوب والهاتف',
    export: '📤 تصدير ملف المزامنة',
    import: '📥 استيراد ملف المزامنة',
    exported: 'تم حفظ الملف',
    otherFarm: '⚠️ هذا الملف من ضيعة أخرى! إذا تابعت، ستختلط معطيات الضيعتين.',
    done: '✅ تمت المزامنة',
    added: 'مضافة',
    cancel: 'إلغاء',
    connect: '🌐 الربط بحسابي على الموقع',
    site: 'عنوان الموقع',
    noAcc: 'ليس لديك حساب؟ أنشئ حسابا',
    name: 'الاسم الكامل',
    phone: 'الهاتف أو البريد الإلكتروني',
    password: 'كلمة المرور',
    city: 'المدينة',
    create: 'إنشاء الحساب',
    login: 'دخول',
    who: 'الحساب: ',
    logout: 'تسجيل الخروج',
    badLogin: 'الهاتف أو كلمة المرور غير صحيحة.',
    relogin: 'أعد تسجيل الدخول إلى حسابك.',
    heads: 'رأس',
    noHeads: '0 رأس',
    putNew: '⬆️ وضعها على الموقع كضيعة جديدة',
    memoryOnly: '🔓 لا توجد خزنة كلمات سر في النظام: يبقى الاتصال محفوظا حتى إغلاق البرنامج فقط.',
  },
  fr: {
    nav: 'Synchronisation (PC ↔ téléphone)',
    title: '🔄 Synchronisation PC ↔ téléphone',
    export: '📤 Exporter le fichier de synchronisation',
    import: '📥 Importer un fichier de synchronisation',
    exported: 'Fichier enregistré',
    otherFarm:
      "⚠️ Ce fichier vient d'une AUTRE ferme ! Si vous continuez, les données des deux fermes seront mélangées.",
    done: '✅ Synchronisation terminée',
    added: 'ajoutés',
    cancel: 'Annuler',
    connect: '🌐 Relier à mon compte du site',
    site: 'Adresse du site',
    noAcc: 'Pas encore de compte ? Créez-en un',
    name: 'Nom complet',
    phone: 'Téléphone ou e-mail',
    password: 'Mot de passe',
    city: 'Ville',
    create: 'Créer le compte',
    login: 'Connexion',
    who: 'Compte : ',
    logout: 'Se déconnecter',
    badLogin: 'Téléphone ou mot de passe incorrect.',
    relogin: 'Reconnectez-vous à votre compte.',
    heads: 'têtes',
    noHeads: '0 tête',
    putNew: '⬆️ La mettre sur le site comme nouvelle ferme',
    memoryOnly:
      '🔓 Pas de trousseau de clés sur ce système : la connexion est gardée seulement jusqu’à la fermeture du programme.',
  },
};

const files = mkdtempSync(join(tmpdir(), 'harvel-site-'));
after(() => rmSync(files, { recursive: true, force: true }));
const site = await startSite();
after(() => site.stop());
const app = await appForFile();
const { page } = app;

before(async () => {
  // A farm of another origin, exported to a file for the imports below.
  await pickerInLanguage(page, 'fr');
  await newFarm(page, 'fr', 'Ferme Source');
  await addEwe('S1');
  await hostSql(app.host, 'sync_export', { path: join(files, 'source.morvasync') });
});

/** An ewe in the open farm, so that it is no longer empty. */
function addEwe(code) {
  return hostSql(app.host, 'db_batch', {
    stmts: [
      {
        sql: "INSERT INTO animals (code, ear_tag, sex, birth_date, origin, entry_date) VALUES (?, ?, 'F', '2020-01-01', 'initial', '2024-01-01')",
        params: [code, `T-${code}`],
      },
    ],
  });
}

const panel = () => page.locator('.site-panel');
const errorLine = () => panel().locator('.farm-err');
const storage = (key) => page.evaluate((k) => localStorage.getItem(k), key);

async function newFarmOnSyncPage(lang, name) {
  // The farm open before is in the other language.
  await switchFarm(page, lang === 'ar' ? 'fr' : 'ar');
  await pickerInLanguage(page, lang);
  await newFarm(page, lang, name);
  await page.locator('nav.nav').getByRole('button', { name: words[lang].nav }).click();
  await page.getByRole('heading', { level: 1, name: words[lang].title }).waitFor();
}

/** Opens the farm again from the picker after a reload: the main layout mounts anew. */
async function reopen(name) {
  await page.reload();
  await page.locator('.farm-picker .farm-item', { hasText: name }).click();
  await page.locator('aside.sidebar').waitFor();
}

async function signIn(w, phone, password) {
  await panel().getByRole('button', { name: w.connect }).click();
  await panel().getByLabel(w.phone).fill(phone);
  await panel().getByLabel(w.password).fill(password);
  await panel().getByRole('button', { name: w.login, exact: true }).click();
}

for (const [lang, phone] of [
  ['ar', '0611111111'],
  ['fr', '0622222222'],
]) {
  const w = words[lang];
  const farmName = lang === 'ar' ? 'ضيعة الموقع' : 'Ferme du Site';

  test(`${lang}: export; a file of another farm warns, imports with force and shows its result; an own file does not warn`, async () => {
    await newFarmOnSyncPage(lang, farmName);
    await addEwe(`L-${lang}`);
    await eventually(async () => assert.equal(await page.locator('.sync-last').textContent(), lang === 'ar' ? 'آخر مزامنة (💻) : أبدا' : 'Dernière synchronisation (💻) : jamais'));

    const own = join(files, `${lang}.morvasync`);
    await app.host.queueDialogAnswers([own]);
    await page.getByRole('button', { name: w.export }).click();
    await page.locator('.toast', { hasText: w.exported }).waitFor();
    // The same readable date as after an import, left to right inside its isolate on an Arabic line.
    await eventually(async () => assert.match(await page.locator('.sync-last').textContent(), / ↑ \d{4}-\d\d-\d\d \d\d:\d\d$/));
    assert.equal(await page.locator('.sync-last bdi').getAttribute('dir'), 'ltr');
    await app.host.queueDialogAnswers([join(files, 'source.morvasync')]);
    await page.getByRole('button', { name: w.import }).click();
    const dialog = page.getByRole('dialog');
    await dialog.locator('.warn-box').waitFor();
    await eventually(async () => assert.equal(await dialog.locator('.warn-box').textContent(), w.otherFarm));
    const confirm = dialog.locator('.form-actions').getByRole('button', { name: w.import });
    await eventually(async () => assert.equal(await confirm.getAttribute('class'), 'btn danger'));
    await confirm.click();
    await page.getByRole('dialog', { name: w.done }).waitFor();
    await eventually(async () => assert.match(await page.getByRole('dialog').locator('li').first().textContent(), new RegExp(`^➕ [1-9]\\d* ${w.added}$`)));
    await page.getByRole('dialog').getByRole('button', { name: 'OK' }).click();
    await eventually(async () => assert.match(await page.locator('.sync-last').textContent(), / ↓ \d{4}-\d\d-\d\d \d\d:\d\d \(.+\)$/));

    await app.host.queueDialogAnswers([own]);
    await page.getByRole('button', { name: w.import }).click();
    await page.getByRole('dialog').locator('.kv').waitFor();
    await eventually(async () => assert.equal(await page.getByRole('dialog').locator('.warn-box').count(), 0));
    await eventually(async () => assert.equal(
      await page.getByRole('dialog').locator('.form-actions').getByRole('button', { name: w.import }).getAttribute('class'),
      'btn primary',
    ));
    await page.getByRole('dialog').getByRole('button', { name: w.cancel }).click();
    await eventually(async () => assert.equal(await page.getByRole('dialog').count(), 0));
  });

  test(`${lang}: sign up, sign out, a wrong password, sign in and the account's farms`, async () => {
    site.reset();
    await panel().getByRole('button', { name: w.connect }).click();
    const address = panel().getByRole('textbox', { name: w.site });
    if (lang === 'ar') {
      // No default address in this build: the field shows from the start.
      await address.fill(site.base + '/');
    } else {
      // The address typed earlier is kept; the ⚙️ button shows it.
      await eventually(async () => assert.equal(await address.count(), 0));
      await panel().getByRole('button', { name: w.site }).click();
      await eventually(async () => assert.equal(await address.inputValue(), site.base));
    }
    await panel().getByRole('button', { name: w.noAcc }).click();
    await panel().getByLabel(w.name).fill('Samir');
    await panel().getByLabel(w.phone).fill(phone);
    await panel().getByLabel(w.password).fill('secret1');
    await panel().getByLabel(w.city).fill('Settat');
    await panel().getByRole('button', { name: w.create, exact: true }).click();
    await panel().getByText(w.who + 'Samir').waitFor();
    // The devhost keeps the token in memory, and the panel says so.
    await panel().getByText(w.memoryOnly).waitFor();
    await eventually(async () => assert.equal(await storage('harvel.site'), site.base));
    await eventually(async () => assert.deepEqual(JSON.parse(await storage('harvel.account')), { name: 'Samir', phone }));
    await eventually(() => {
      const signup = site.log.find((r) => r.path === '/api/app/signup');
      assert.deepEqual(signup?.body, { name: 'Samir', phone, city: 'Settat', password: 'secret1' });
      assert.equal(signup.origin, new URL(app.host.base).origin);
      assert.equal(signup.authorization, null);
    });
    await eventually(async () => assert.equal((await hostSql(app.host, 'token_get', {})).token.length > 0, true));

    await panel().getByRole('button', { name: w.logout }).click();
    await panel().getByRole('button', { name: w.connect }).waitFor();
    await eventually(async () => assert.equal(await storage('harvel.account'), null));
    await eventually(async () => assert.deepEqual(await hostSql(app.host, 'token_get', {}), { token: null, place: 'memory' }));

    site.addFarm(phone, 'Bergerie Nord', { stats: { animals: 12 } });
    site.addFarm(phone, '');
    await signIn(w, phone, 'wrong-password');
    await errorLine().waitFor();
    await eventually(async () => assert.equal(await errorLine().textContent(), w.badLogin));
    await panel().getByLabel(w.password).fill('secret1');
    await panel().getByRole('button', { name: w.login, exact: true }).click();
    await panel().locator('.farm-item').nth(1).waitFor();
    await eventually(async () => assert.equal(await errorLine().count(), 0));
    await eventually(async () => assert.deepEqual(
      await panel().locator('.farm-item-body').allTextContents(),
      [`Bergerie Nord 12 ${w.heads}`, `— ${w.noHeads}`],
    ));
    await eventually(() => assert.match(site.log.filter((r) => r.path === '/api/farms').at(-1)?.authorization ?? '', /^Bearer [0-9a-f]{32}$/));
  });

  test(`${lang}: the ad banner shows, its link opens outside the app, and closing hides it for the day`, async () => {
    site.setAds(lang, [{ id: `ad-${lang}`, text: lang === 'ar' ? 'علف ممتاز' : 'Aliment du mois', link: 'https://ads.example/promo', btn: 'Voir' }]);
    await reopen(farmName);
    const banner = page.locator('.ad-banner');
    await banner.waitFor();
    await eventually(async () => assert.equal(await banner.locator('.ad-text').textContent(), lang === 'ar' ? 'علف ممتاز' : 'Aliment du mois'));
    await eventually(() => assert.deepEqual(site.log.at(-1).query, { lang }));

    // The link goes to a new window; the app's own view stays where it is.
    const appUrl = page.url();
    await page.context().route('https://ads.example/**', (route) => route.fulfill({ body: 'ad' }));
    const [popup] = await Promise.all([page.context().waitForEvent('page'), banner.click()]);
    await popup.waitForURL('https://ads.example/promo');
    await popup.close();
    await eventually(() => assert.equal(page.url(), appUrl));
    await page.locator('aside.sidebar').waitFor();

    await banner.getByRole('button', { name: '✕' }).click();
    await banner.waitFor({ state: 'detached' });
    const today = new Date().toISOString().slice(0, 10);
    await eventually(async () => assert.deepEqual(JSON.parse(await storage('harvel.adHidden')), {
      ...(lang === 'fr' ? { 'ad-ar': today } : {}),
      [`ad-${lang}`]: today,
    }));
    const asked = site.log.filter((r) => r.path === '/api/ads').length;
    await reopen(farmName);
    await eventually(() => assert.equal(site.log.filter((r) => r.path === '/api/ads').length, asked + 1));
    await page.locator('nav.nav').getByRole('button', { name: w.nav }).click();
    await panel().locator('.farm-item').first().waitFor();
    await eventually(async () => assert.equal(await banner.count(), 0));
  });

  test(`${lang}: a 401 in the middle of a session signs out with the sign-in line, and the ad banner goes`, async () => {
    site.setAds(lang, [{ id: `ad-${lang}-401`, text: lang === 'ar' ? 'تبن جديد' : 'Paille nouvelle' }]);
    await reopen(farmName);
    await page.locator('.ad-banner').waitFor();
    await page.locator('nav.nav').getByRole('button', { name: w.nav }).click();
    await panel().locator('.farm-item').first().waitFor();
    site.knobs = { unauthorizedAt: site.authorised + 1 };
    await panel().getByRole('button', { name: w.putNew }).click();
    await errorLine().waitFor();
    await eventually(async () => assert.equal(await errorLine().textContent(), w.relogin));
    await panel().getByRole('button', { name: w.connect }).waitFor();
    await eventually(async () => assert.equal(await storage('harvel.account'), null));
    await eventually(async () => assert.deepEqual(await hostSql(app.host, 'token_get', {}), { token: null, place: 'memory' }));
    await eventually(() => assert.deepEqual([site.log.at(-1).path, site.log.at(-1).method], ['/api/farms', 'POST']));
    // The banner shows only while signed in: the cached ad does not stay.
    await page.locator('.ad-banner').waitFor({ state: 'detached' });
    site.reset();
  });
}
